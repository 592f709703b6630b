// What a hostile player can do to the real window: type anything, click at any moment, close
// whenever. The program must stay alive, keep the selection as designed, and never touch freed
// memory (this suite also runs under AddressSanitizer).

#include "dice/Roll.h"
#include "support/WindowUnderTest.h"

#include <QLabel>
#include <QLineEdit>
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
    std::unique_ptr<WindowUnderTest> m_window;
};

void tst_Form1Hostile::init()
{
    m_window = std::make_unique<WindowUnderTest>();
    QVERIFY(m_window->shown);
}

void tst_Form1Hostile::cleanup()
{
    m_window.reset();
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
    auto beyondLimit = [](const QString &shown) {
        return QString("The number of dice \"%1\" is more than the limit of 1,000,000.").arg(shown);
    };
    const QString fffd = QString(QChar::ReplacementCharacter);
    const QString digits(10000, u'7');
    const QString digitsShown = QString(40, u'7') + QChar(0x2026);
    const QString arabicIndic3 = QString::fromUtf16(u"\u0663");
    const QString withNul = QString::fromUtf16(u"6\u0000", 2);
    const QString withControls = QString::fromUtf16(u"\u001b[6\u0007");

    struct Row
    {
        const char *name;
        QString field;
        QString text;
        double lowest;
        double highest;
        QString message;
        QString label;
    };
    const Row rows[] = {
        // The count, with one d6.
        {"count empty", "Text2", "", none, none, notNumber("dice", ""), ""},
        {"count blanks", "Text2", "   ", none, none, notNumber("dice", "   "), "   "},
        {"count abc", "Text2", "abc", none, none, notNumber("dice", "abc"), "abc"},
        {"count nan", "Text2", "nan", none, none, notNumber("dice", "nan"), "nan"},
        {"count inf", "Text2", "inf", none, none, notNumber("dice", "inf"), "inf"},
        {"count 0x10", "Text2", "0x10", none, none, notNumber("dice", "0x10"), "0x10"},
        {"count 1,5", "Text2", "1,5", none, none, notNumber("dice", "1,5"), "1,5"},
        {"count 1e400", "Text2", "1e400", none, none, tooLarge("dice", "1e400"), "1e400"},
        {"count -1e400", "Text2", "-1e400", none, none, tooLarge("dice", "-1e400"), "-1e400"},
        {"count 2.5 throws 2", "Text2", "2.5", 2.0, 12.0, "", "2.5"},
        {"count -2 throws none", "Text2", "-2", 0.0, 0.0, "", "-2"},
        {"count 0 throws none", "Text2", "0", 0.0, 0.0, "", "0"},
        {"count 1e6", "Text2", "1e6", 1e6, 6e6, "", "1e6"},
        {"count 1000001", "Text2", "1000001", none, none, beyondLimit("1000001"), "1000001"},
        {"count of 10000 digits", "Text2", digits, none, none, tooLarge("dice", digitsShown),
            digits},
        {"count in Arabic-Indic digits", "Text2", arabicIndic3, none, none,
            notNumber("dice", arabicIndic3), arabicIndic3},
        {"count with a NUL", "Text2", withNul, none, none, notNumber("dice", "6" + fffd), withNul},
        {"count with control characters", "Text2", withControls, none, none,
            notNumber("dice", fffd + "[6" + fffd), withControls},
        {"1e300 dice of 1e300 faces", "both", "1e300", none, none, beyondLimit("1e300"), "1e300"},
        {"count \" 6 \"", "Text2", " 6 ", 6.0, 36.0, "", " 6 "},
        {"count +6", "Text2", "+6", 6.0, 36.0, "", "+6"},

        // The die, with one die.
        {"die d", "Text1", "d", none, none, notNumber("faces", ""), ""},
        {"die dd6", "Text1", "dd6", none, none, notNumber("faces", "d6"), "d6"},
        {"die D25", "Text1", "D25", none, none, notNumber("faces", "D25"), "D25"},
        {"die empty", "Text1", "", none, none, notNumber("faces", ""), ""},
        {"die abc", "Text1", "abc", none, none, notNumber("faces", "abc"), "abc"},
        {"die 1e400", "Text1", "1e400", none, none, tooLarge("faces", "1e400"), "1e400"},
        {"die \" 6 \"", "Text1", " 6 ", 1.0, 6.0, "", " 6 "},
        {"die +6", "Text1", "+6", 1.0, 6.0, "", "+6"},
        {"die d2.5", "Text1", "d2.5", 1.0, 3.0, "", "2.5"},
        {"die 0", "Text1", "0", 1.0, 1.0, "", "0"},
        {"die -2", "Text1", "-2", -1.0, 1.0, "", "-2"},
        {"die 1e300", "Text1", "1e300", 1.0, 1e300, "", "1e300"},
    };
    for (const Row &row : rows) {
        QTest::newRow(row.name) << row.field << row.text << row.lowest << row.highest << row.message
                                << row.label;
    }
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
        auto *edit = static_cast<QLineEdit *>(m_window->find(name));
        edit->setText(text);
        QCOMPARE(edit->text(), text);
        m_window->click(name == "Text2" ? "KEz(8)" : "Tip(0)");
    }

    const QString shown = m_window->rollDismissingMessage().text;

    QCOMPARE(shown, message);
    if (message.isEmpty()) {
        QCOMPARE(m_window->frames.size(), Roll::frames);
        for (const QString &total : m_window->frames) {
            bool ok = false;
            const double value = QLocale::c().toDouble(total, &ok);
            QVERIFY2(ok && value >= lowest && value <= highest, qPrintable(total));
        }
    } else {
        QVERIFY(m_window->frames.isEmpty());
        QCOMPARE(m_window->label("Result"), "0"); // a stopped throw leaves the total as it was
    }
    for (const QString &name : fields)
        QTEST(m_window->label(name == "Text2" ? "Label1" : "Label2"), "label");
    QVERIFY(m_window->form->isVisible());
    QCOMPARE(m_window->services->cues, 1);
}

void tst_Form1Hostile::rollsNested100Deep()
{
    // A press of "Roll" during every frame until a hundred rolls wait inside each other's pumps.
    // The pauses are shortened: a thousand frames of 100 ms prove nothing more.
    m_window->services->pauseMs = 2;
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
        m_window->click("Command1"); // returns when the roll it started has ended
        --running;
    };
    QTimer::singleShot(0, this, press);
    m_window->roll();
    QCOMPARE(presses, 100);
    QCOMPARE(deepest, 100); // a hundred rolls inside the first, none of them ended
    QCOMPARE(m_window->services->cues, 101);
    QCOMPARE(m_window->frames.size(), 1010);
    QVERIFY(m_window->form->isVisible());
}

void tst_Form1Hostile::choiceDuringRollCountsFromNextFrame()
{
    // Every die shows 1, so each total is the count of its frame.
    auto *dieField = static_cast<QLineEdit *>(m_window->find("Text1"));
    dieField->setText("1");
    m_window->click("Tip(0)");
    int pumps = 0;
    m_window->services->onPump = [&] {
        m_window->frames << m_window->label("Result");
        if (++pumps == 4)
            m_window->click("KEz(3)");
    };
    m_window->roll();
    QCOMPARE(m_window->frames, QStringList({"1", "1", "1", "1", "3", "3", "3", "3", "3", "3"}));
}

void tst_Form1Hostile::typingDuringRollCountsFromNextFrame()
{
    auto *dieField = static_cast<QLineEdit *>(m_window->find("Text1"));
    dieField->setText("1");
    m_window->click("Tip(0)");
    auto *countField = static_cast<QLineEdit *>(m_window->find("Text2"));
    countField->setText("2");
    m_window->click("KEz(8)");
    int pumps = 0;
    m_window->services->onPump = [&] {
        m_window->frames << m_window->label("Result");
        if (++pumps == 6)
            QTest::keyClicks(countField, "5"); // the count becomes 25
    };
    m_window->roll();
    QCOMPARE(m_window->frames, QStringList({"2", "2", "2", "2", "2", "2", "25", "25", "25", "25"}));
}

void tst_Form1Hostile::closeDuringNestedRoll()
{
    int pumps = 0;
    m_window->services->onPump = [&] {
        m_window->frames << m_window->label("Result");
        ++pumps;
        if (pumps == 2)
            m_window->click("Command1"); // nested
        else if (pumps == 5)
            m_window->form->close(); // inside the nested roll
    };
    m_window->roll();
    QCOMPARE(m_window->services->cues, 2);
    QCOMPARE(pumps, 5); // both rolls stopped at the pump that saw the close
    QVERIFY(!m_window->form->isVisible());
}

void tst_Form1Hostile::closeDuringCue()
{
    // The window manager's close request arrives while the cue plays; it waits in the queue and
    // the roll stops at its first pump.
    m_window->services->onCue = [this] {
        QMetaObject::invokeMethod(m_window->form.get(), &QWidget::close, Qt::QueuedConnection);
    };
    m_window->roll();
    QCOMPARE(m_window->frames.size(), 1);
    QVERIFY(!m_window->form->isVisible());
}

QTEST_MAIN(tst_Form1Hostile)
#include "tst_form1_hostile.moc"
