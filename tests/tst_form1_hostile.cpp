// What a hostile player can do to the real window: type anything, click at any moment, close
// whenever. The program must stay alive, keep the selection as designed, and never touch freed
// memory (this suite also runs under AddressSanitizer).

#include "Form1.h"
#include "QuietServices.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <limits>

class tst_Form1Hostile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void typedInput_data();
    void typedInput();
    void rollsNested100Deep();
    void choiceDuringRollCountsFromNextFrame();
    void typingDuringRollCountsFromNextFrame();
    void closeDuringNestedRoll();
    void closeDuringCue();

private:
    QWidget *find(const QString &name) const
    {
        QWidget *widget = m_form->findChild<QWidget *>(name);
        if (!widget)
            qFatal("no widget called %s", qPrintable(name));
        return widget;
    }
    QString label(const char *name) const
    {
        return static_cast<QLabel *>(find(QLatin1String(name)))->text();
    }
    void click(const QString &name) { QTest::mouseClick(find(name), Qt::LeftButton); }
    /// Presses "Roll"; dismisses any message box it shows and returns its text.
    QString roll();

    std::unique_ptr<QuietServices> m_services;
    std::unique_ptr<Form1> m_form;
    QStringList m_frames;
};

void tst_Form1Hostile::init()
{
    m_services = std::make_unique<QuietServices>();
    m_form = std::make_unique<Form1>(*m_services);
    m_frames.clear();
    m_services->onPump = [this] { m_frames << label("Result"); };
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void tst_Form1Hostile::cleanup()
{
    m_form.reset();
    m_services.reset();
}

QString tst_Form1Hostile::roll()
{
    QString message;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            message = box->text();
            box->button(QMessageBox::Ok)->click();
        }
    });
    poll.start(10);
    m_frames.clear();
    click("Command1");
    return message;
}

void tst_Form1Hostile::typedInput_data()
{
    QTest::addColumn<QString>("field"); // "Text2", the count, "Text1", the die, or "both"
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("lowest"); // range of every total, when the throw goes through
    QTest::addColumn<double>("highest");
    QTest::addColumn<QString>("message"); // or the message the throw stops with
    QTest::addColumn<QString>("label"); // the hidden label's text after the throw

    const double none = std::numeric_limits<double>::quiet_NaN();
    auto notNumber = [](const char *what, const QString &shown) {
        return QString("The number of %1 \"%2\" is not a number.").arg(what, shown);
    };
    auto tooLarge = [](const char *what, const QString &shown) {
        return QString("The number of %1 \"%2\" is too large to be a number.").arg(what, shown);
    };
    const QString fffd = QString(QChar::ReplacementCharacter);

    // The count, with one d6.
    QTest::addRow("count empty") << "Text2"
                                 << "" << none << none << notNumber("dice", "") << "";
    QTest::addRow("count blanks") << "Text2"
                                  << "   " << none << none << notNumber("dice", "   ") << "   ";
    for (const char *text : {"abc", "nan", "inf", "0x10", "1,5"})
        QTest::addRow("count %s", text)
            << "Text2" << text << none << none << notNumber("dice", text) << text;
    QTest::addRow("count 1e400") << "Text2"
                                 << "1e400" << none << none << tooLarge("dice", "1e400") << "1e400";
    QTest::addRow("count -1e400") << "Text2"
                                  << "-1e400" << none << none << tooLarge("dice", "-1e400")
                                  << "-1e400";
    QTest::addRow("count 2.5 throws 2") << "Text2"
                                        << "2.5" << 2.0 << 12.0 << ""
                                        << "2.5";
    QTest::addRow("count -2 throws none") << "Text2"
                                          << "-2" << 0.0 << 0.0 << ""
                                          << "-2";
    QTest::addRow("count 0 throws none") << "Text2"
                                         << "0" << 0.0 << 0.0 << ""
                                         << "0";
    QTest::addRow("count 1e6") << "Text2"
                               << "1e6" << 1e6 << 6e6 << ""
                               << "1e6";
    QTest::addRow("count 1000001")
        << "Text2"
        << "1000001" << none << none
        << "The number of dice \"1000001\" is more than the limit of 1,000,000."
        << "1000001";
    QTest::addRow("count of 10000 digits")
        << "Text2" << QString(10000, u'7') << none << none
        << tooLarge("dice", QString(40, u'7') + QChar(0x2026)) << QString(10000, u'7');
    QTest::addRow("count in Arabic-Indic digits")
        << "Text2" << QString::fromUtf16(u"\u0663") << none << none
        << notNumber("dice", QString::fromUtf16(u"\u0663")) << QString::fromUtf16(u"\u0663");
    QTest::addRow("count with a NUL")
        << "Text2" << QString::fromUtf16(u"6\u0000", 2) << none << none
        << notNumber("dice", "6" + fffd) << QString::fromUtf16(u"6\u0000", 2);
    QTest::addRow("count with control characters")
        << "Text2" << QString::fromUtf16(u"\u001b[6\u0007") << none << none
        << notNumber("dice", fffd + "[6" + fffd) << QString::fromUtf16(u"\u001b[6\u0007");
    QTest::addRow("1e300 dice of 1e300 faces")
        << "both"
        << "1e300" << none << none
        << "The number of dice \"1e300\" is more than the limit of 1,000,000."
        << "1e300";
    QTest::addRow("count \" 6 \"") << "Text2"
                                   << " 6 " << 6.0 << 36.0 << ""
                                   << " 6 ";
    QTest::addRow("count +6") << "Text2"
                              << "+6" << 6.0 << 36.0 << ""
                              << "+6";

    // The die, with one die.
    QTest::addRow("die d") << "Text1"
                           << "d" << none << none << notNumber("faces", "") << "";
    QTest::addRow("die dd6") << "Text1"
                             << "dd6" << none << none << notNumber("faces", "d6") << "d6";
    QTest::addRow("die D25") << "Text1"
                             << "D25" << none << none << notNumber("faces", "D25") << "D25";
    QTest::addRow("die empty") << "Text1"
                               << "" << none << none << notNumber("faces", "") << "";
    QTest::addRow("die abc") << "Text1"
                             << "abc" << none << none << notNumber("faces", "abc") << "abc";
    QTest::addRow("die 1e400") << "Text1"
                               << "1e400" << none << none << tooLarge("faces", "1e400") << "1e400";
    QTest::addRow("die \" 6 \"") << "Text1"
                                 << " 6 " << 1.0 << 6.0 << ""
                                 << " 6 ";
    QTest::addRow("die +6") << "Text1"
                            << "+6" << 1.0 << 6.0 << ""
                            << "+6";
    QTest::addRow("die d2.5") << "Text1"
                              << "d2.5" << 1.0 << 3.0 << ""
                              << "2.5";
    QTest::addRow("die 0") << "Text1"
                           << "0" << 1.0 << 1.0 << ""
                           << "0";
    QTest::addRow("die -2") << "Text1"
                            << "-2" << -1.0 << 1.0 << ""
                            << "-2";
    QTest::addRow("die 1e300") << "Text1"
                               << "1e300" << 1.0 << 1e300 << ""
                               << "1e300";
}

void tst_Form1Hostile::typedInput()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(double, lowest);
    QFETCH(double, highest);
    QFETCH(QString, message);

    // Put the text in the field as a paste would (it may hold what no key types), then choose
    // "Other", which copies the field whatever it holds.
    const QStringList fields
        = field == "both" ? QStringList {"Text2", "Text1"} : QStringList {field};
    for (const QString &name : fields) {
        auto *edit = static_cast<QLineEdit *>(find(name));
        edit->setText(text);
        QCOMPARE(edit->text(), text);
        click(name == "Text2" ? "KEz(8)" : "Tip(0)");
    }

    const QString shown = roll();

    QCOMPARE(shown, message);
    if (message.isEmpty()) {
        QCOMPARE(m_frames.size(), 10);
        for (const QString &total : m_frames) {
            bool ok = false;
            const double value = QLocale::c().toDouble(total, &ok);
            QVERIFY2(ok && value >= lowest && value <= highest, qPrintable(total));
        }
    } else {
        QVERIFY(m_frames.isEmpty());
        QCOMPARE(label("Result"), "0"); // a stopped throw leaves the total as it was
    }
    for (const QString &name : fields)
        QTEST(label(name == "Text2" ? "Label1" : "Label2"), "label");
    QVERIFY(m_form->isVisible());
    QCOMPARE(m_services->cues, 1);
}

void tst_Form1Hostile::rollsNested100Deep()
{
    // A press of "Roll" during every frame until a hundred rolls wait inside each other's pumps.
    // The pauses are shortened: a thousand frames of 100 ms prove nothing more.
    m_services->pauseMs = 2;
    // Each press arms the next one on a timer of its own, so that it fires inside the roll the
    // press starts (a timer never fires again while its own handler runs).
    int presses = 0;
    int running = 0; // presses whose roll has not ended yet
    int deepest = 0;
    std::function<void()> press = [&] {
        if (presses == 100)
            return;
        ++presses;
        deepest = std::max(deepest, ++running);
        QTimer::singleShot(0, this, press);
        click("Command1"); // returns when the roll it started has ended
        --running;
    };
    QTimer::singleShot(0, this, press);
    roll();
    QCOMPARE(presses, 100);
    QCOMPARE(deepest, 100); // a hundred rolls inside the first, none of them ended
    QCOMPARE(m_services->cues, 101);
    QCOMPARE(m_frames.size(), 1010);
    QVERIFY(m_form->isVisible());
}

void tst_Form1Hostile::choiceDuringRollCountsFromNextFrame()
{
    // Every die shows 1, so each total is the count of its frame.
    auto *text1 = static_cast<QLineEdit *>(find("Text1"));
    text1->setText("1");
    click("Tip(0)");
    int pumps = 0;
    m_services->onPump = [&] {
        m_frames << label("Result");
        if (++pumps == 4)
            click("KEz(3)");
    };
    roll();
    QCOMPARE(m_frames, QStringList({"1", "1", "1", "1", "3", "3", "3", "3", "3", "3"}));
}

void tst_Form1Hostile::typingDuringRollCountsFromNextFrame()
{
    auto *text1 = static_cast<QLineEdit *>(find("Text1"));
    text1->setText("1");
    click("Tip(0)");
    auto *text2 = static_cast<QLineEdit *>(find("Text2"));
    text2->setText("2");
    click("KEz(8)");
    int pumps = 0;
    m_services->onPump = [&] {
        m_frames << label("Result");
        if (++pumps == 6)
            QTest::keyClicks(text2, "5"); // the count becomes 25
    };
    roll();
    QCOMPARE(m_frames, QStringList({"2", "2", "2", "2", "2", "2", "25", "25", "25", "25"}));
}

void tst_Form1Hostile::closeDuringNestedRoll()
{
    int pumps = 0;
    m_services->onPump = [&] {
        m_frames << label("Result");
        ++pumps;
        if (pumps == 2)
            click("Command1"); // nested
        else if (pumps == 5)
            m_form->close(); // inside the nested roll
    };
    roll();
    QCOMPARE(m_services->cues, 2);
    QCOMPARE(pumps, 5); // both rolls stopped at the pump that saw the close
    QVERIFY(!m_form->isVisible());
}

void tst_Form1Hostile::closeDuringCue()
{
    // The window manager's close request arrives while the cue plays; it waits in the queue and
    // the roll stops at its first pump.
    m_services->onCue = [this] {
        QMetaObject::invokeMethod(m_form.get(), &QWidget::close, Qt::QueuedConnection);
    };
    roll();
    QCOMPARE(m_frames.size(), 1);
    QVERIFY(!m_form->isVisible());
}

QTEST_MAIN(tst_Form1Hostile)
#include "tst_form1_hostile.moc"
