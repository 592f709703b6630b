#include "support/WindowUnderTest.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QButtonGroup>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace {

// What the window told assistive technologies of its total, in order: the name the total had at
// each event, and how many frames the rolls had shown by then.
struct Told
{
    QAccessible::Event type;
    QString name;
    qsizetype frames;
};
QList<Told> told;
const WindowUnderTest *watched = nullptr;

// What the window told of its choices, in order: the event, the choice's name, and whether the
// choice was selected as the event went out, which is what a screen reader that asks then hears.
struct ToldOfChoice
{
    QAccessible::Event type;
    QString choice;
    bool checked;
    bool checkedChanged; // a state change of the selection
};
QList<ToldOfChoice> toldOfChoices;

void heardOfChoice(QAccessibleEvent *event)
{
    const QString name = event->object() ? event->object()->objectName() : QString();
    if (!name.startsWith(u"KEz(") && !name.startsWith(u"Tip("))
        return;
    QAccessibleInterface *choice = event->accessibleInterface();
    const bool checkedChanged = event->type() == QAccessible::StateChanged
        && static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().checked;
    toldOfChoices << ToldOfChoice {
        event->type(), name, choice && choice->state().checked, checkedChanged};
}

void heard(QAccessibleEvent *event)
{
    heardOfChoice(event);
    if (!watched || event->object() != watched->find("Result"))
        return;
    QAccessibleInterface *total = event->accessibleInterface();
    told << Told {
        event->type(), total ? total->text(QAccessible::Name) : QString(), watched->frames.size()};
}

qsizetype announcements()
{
    return std::count_if(told.cbegin(), told.cend(),
        [](const Told &event) { return event.type == QAccessible::ObjectShow; });
}

// How a test brings a field into the state a row checks.
enum class Reached { AtStart, TabbedInto, Typed, AllSelected, Home, SelectedToStart };

} // namespace

Q_DECLARE_METATYPE(Reached)

class tst_Form1Accessibility : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void fieldText_data();
    void fieldText();
    void fieldCharacters_data();
    void fieldCharacters();
    void editedByAssistiveTechnology_data();
    void editedByAssistiveTechnology();
    void announcement_data();
    void announcement();
    void windowIsAFrame();
    void arrowSelectsBeforeFocus_data();
    void arrowSelectsBeforeFocus();

private:
    QLineEdit *field(const QString &name) const { return m_window->find<QLineEdit>(name); }
    void reach(QLineEdit *field, Reached state, const QString &typed);

    std::unique_ptr<WindowUnderTest> m_window;
};

void tst_Form1Accessibility::initTestCase()
{
    // As a screen reader on the accessibility bus does, from before the window is made: the
    // events go to this test instead of the bus.
    QAccessible::installUpdateHandler(heard);
    QPlatformAccessibility *platform
        = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(platform);
    platform->setActive(true);
    QVERIFY(QAccessible::isActive());
}

void tst_Form1Accessibility::init()
{
    m_window = std::make_unique<WindowUnderTest>(WindowUnderTest::Wait::Active);
    QVERIFY(m_window->shown);
    watched = m_window.get();
    told.clear();
    toldOfChoices.clear();
}

void tst_Form1Accessibility::cleanup()
{
    watched = nullptr;
    m_window.reset();
}

void tst_Form1Accessibility::reach(QLineEdit *field, Reached state, const QString &typed)
{
    const auto tabInto = [field] {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Backtab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    };
    switch (state) {
    case Reached::AtStart:
        return;
    case Reached::TabbedInto:
        tabInto();
        break;
    case Reached::Typed:
        tabInto();
        QTest::keyClicks(field, typed);
        break;
    case Reached::AllSelected:
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        break;
    case Reached::Home:
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Home);
        break;
    case Reached::SelectedToStart:
        tabInto();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Home, Qt::ShiftModifier);
        break;
    }
    QCOMPARE(QApplication::focusWidget(), field);
}

void tst_Form1Accessibility::fieldText_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Reached>("reached");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selectionStart"); // -1: nothing selected
    QTest::addColumn<int>("selectionEnd");

    // The count field has the focus at start, the caret after its text.
    QTest::newRow("count, at start") << "Text2" << Reached::AtStart << ""
                                     << "10" << 2 << -1 << -1;
    QTest::newRow("count, Tab into it") << "Text2" << Reached::TabbedInto << ""
                                        << "10" << 2 << 0 << 2;
    QTest::newRow("count, typed over") << "Text2" << Reached::Typed << "70"
                                       << "70" << 2 << -1 << -1;
    QTest::newRow("count, all selected") << "Text2" << Reached::AllSelected << ""
                                         << "10" << 2 << 0 << 2;
    QTest::newRow("count, Home") << "Text2" << Reached::Home << ""
                                 << "10" << 0 << -1 << -1;
    QTest::newRow("count, typed and selected to the start")
        << "Text2" << Reached::SelectedToStart << "700"
        << "700" << 0 << 0 << 3;
    QTest::newRow("die, at start") << "Text1" << Reached::AtStart << ""
                                   << "d25" << 3 << -1 << -1;
    QTest::newRow("die, Tab into it") << "Text1" << Reached::TabbedInto << ""
                                      << "d25" << 3 << 0 << 3;
    QTest::newRow("die, typed over") << "Text1" << Reached::Typed << "12"
                                     << "12" << 2 << -1 << -1;
    QTest::newRow("die, all selected") << "Text1" << Reached::AllSelected << ""
                                       << "d25" << 3 << 0 << 3;
    QTest::newRow("die, Home") << "Text1" << Reached::Home << ""
                               << "d25" << 0 << -1 << -1;
    QTest::newRow("die, typed and selected to the start")
        << "Text1" << Reached::SelectedToStart << "d7"
        << "d7" << 0 << 0 << 2;
}

// What a screen reader asks a field when it gets the focus or its caret moves: the text, the
// caret, the selection, and the character, word and line there. Every text here is one word.
void tst_Form1Accessibility::fieldText()
{
    QFETCH(QString, name);
    QFETCH(Reached, reached);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionEnd);
    reach(field(name), reached, typed);

    QAccessibleInterface *described = QAccessible::queryAccessibleInterface(field(name));
    QVERIFY(described);
    QCOMPARE(described->role(), QAccessible::EditableText);
    QVERIFY(described->state().editable);
    QCOMPARE(described->text(QAccessible::Value), text);
    QAccessibleTextInterface *answers = described->textInterface();
    QVERIFY(answers);
    const int length = int(text.size());
    QCOMPARE(answers->characterCount(), length);
    QCOMPARE(answers->text(0, length), text);
    QCOMPARE(answers->cursorPosition(), caret);
    int start = -1;
    int end = -1;
    QCOMPARE(answers->selectionCount(), selectionStart < 0 ? 0 : 1);
    if (selectionStart >= 0) {
        answers->selection(0, &start, &end);
        QCOMPARE(start, selectionStart);
        QCOMPARE(end, selectionEnd);
        QCOMPARE(answers->text(start, end), text.mid(start, end - start));
    }

    // Orca reads the line's stretches of one language from the attribute runs; each must reach
    // the end of the text, or the last character is never spoken.
    for (int offset = 0; offset < length; ++offset) {
        answers->attributes(offset, &start, &end);
        QVERIFY2(start == 0 && end == length,
            qPrintable(QStringLiteral("run at %1: %2-%3").arg(offset).arg(start).arg(end)));
    }

    // At the caret (-2), at the end (-1 and the length) and at the last character: the end is
    // where the caret stands after typing or a selection made to the right. Orca asks for the
    // word or the sentence there as the caret moves by one; at the end, Qt's own answer never
    // returns, and the watchdog names the function that hangs.
    const int lastCharacter = length - 1;
    for (int offset : {caret, -2, -1, length, lastCharacter}) {
        const QString where = QStringLiteral("at %1").arg(offset);
        for (auto boundary :
            {QAccessible::LineBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary}) {
            QCOMPARE(answers->textAtOffset(offset, boundary, &start, &end), text);
            QVERIFY2(start == 0 && end == length, qPrintable(where));
        }
        const int at = offset == -2 ? caret : offset == -1 ? length : offset;
        const QString character
            = answers->textAtOffset(offset, QAccessible::CharBoundary, &start, &end);
        QCOMPARE(character, text.mid(at, 1));
        if (at < length)
            QVERIFY2(start == at && end == at + 1, qPrintable(where));
    }
}

void tst_Form1Accessibility::fieldCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("count") << "Text2"
                           << "10";
    QTest::newRow("die") << "Text1"
                         << "d25";
    // Wider than the field: the text scrolls to show the caret.
    QTest::newRow("die, scrolled") << "Text1"
                                   << "d1234567890123456789";
}

// How an assistive technology changes a field's text: a screen reader's edit, an on-screen
// keyboard, a speech input.
enum class Edit { ValueSet, Inserted, Replaced, Deleted };
Q_DECLARE_METATYPE(Edit)

void tst_Form1Accessibility::editedByAssistiveTechnology_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("array"); // of the field's "Other" option
    QTest::addColumn<int>("other");
    QTest::addColumn<QString>("label"); // that the roll reads
    QTest::addColumn<Edit>("edit");
    for (const auto &[field, array, other, label] :
        {std::tuple {"count", "KEz", 8, "Label1"}, std::tuple {"die", "Tip", 0, "Label2"}}) {
        const QString name = QLatin1String(field) == QLatin1String("count") ? "Text2" : "Text1";
        QTest::addRow("%s, value set", field) << name << array << other << label << Edit::ValueSet;
        QTest::addRow("%s, text inserted", field)
            << name << array << other << label << Edit::Inserted;
        QTest::addRow("%s, text replaced", field)
            << name << array << other << label << Edit::Replaced;
        QTest::addRow("%s, text deleted", field)
            << name << array << other << label << Edit::Deleted;
    }
}

// A field changed through its accessible interface is a field the player changed: with its
// "Other" option down, the roll uses the new text, as it does for typed text.
void tst_Form1Accessibility::editedByAssistiveTechnology()
{
    QFETCH(QString, name);
    QFETCH(QString, array);
    QFETCH(int, other);
    QFETCH(QString, label);
    QFETCH(Edit, edit);
    m_window->click(m_window->option(qPrintable(array), other));
    QLineEdit *edited = field(name);
    const QString before = edited->text();
    QVERIFY(before.size() >= 2);
    QCOMPARE(m_window->label(label), before);

    QAccessibleInterface *described = QAccessible::queryAccessibleInterface(edited);
    QVERIFY(described);
    QAccessibleEditableTextInterface *editable = described->editableTextInterface();
    QVERIFY(editable);
    QString after = before;
    switch (edit) {
    case Edit::ValueSet:
        after = QStringLiteral("42");
        described->setText(QAccessible::Value, after);
        break;
    case Edit::Inserted:
        after.insert(1, u'7');
        editable->insertText(1, QStringLiteral("7"));
        break;
    case Edit::Replaced:
        after = QStringLiteral("64");
        editable->replaceText(0, int(before.size()), after);
        break;
    case Edit::Deleted:
        after.remove(0, 1);
        editable->deleteText(0, 1);
        break;
    }
    QCOMPARE(edited->text(), after);
    QCOMPARE(m_window->label(label), after);
}

// Where each character is drawn, for a screen reader's mouse review and magnifiers: inside the
// field, left to right, and found again at its place.
void tst_Form1Accessibility::fieldCharacters()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QLineEdit *edited = field(name);
    edited->setText(text);
    QAccessibleTextInterface *answers
        = QAccessible::queryAccessibleInterface(edited)->textInterface();
    const QRect shown(
        edited->mapToGlobal(edited->contentsRect().topLeft()), edited->contentsRect().size());
    int left = std::numeric_limits<int>::min();
    int seen = 0;
    for (int offset = 0; offset < text.size(); ++offset) {
        const QRect character = answers->characterRect(offset);
        const QString where = QStringLiteral("%1 at %2: (%3, %4) %5x%6")
                                  .arg(text[offset])
                                  .arg(offset)
                                  .arg(character.x())
                                  .arg(character.y())
                                  .arg(character.width())
                                  .arg(character.height());
        QVERIFY2(!character.isEmpty(), qPrintable(where));
        QVERIFY2(character.left() > left, qPrintable(where));
        left = character.left();
        if (!shown.contains(character))
            continue; // scrolled out of sight
        ++seen;
        QCOMPARE(
            answers->offsetAtPoint(character.center() - QPoint(character.width() / 4, 0)), offset);
    }
    QVERIFY(seen > 0);
    QCOMPARE(answers->characterRect(int(text.size())), QRect());
}

// How a test makes a roll happen, and what the window must tell of it.
enum class Rolled { Once, StoppedAtStart, StoppedDuring, Nested, Closed };
Q_DECLARE_METATYPE(Rolled)

void tst_Form1Accessibility::announcement_data()
{
    QTest::addColumn<Rolled>("rolled");
    QTest::addColumn<int>("frames"); // at the announcement, or -1: none
    QTest::addColumn<QString>("total"); // announced; empty: the last frame's

    QTest::newRow("a roll") << Rolled::Once << 10 << "";
    QTest::newRow("stopped by a message at the first frame") << Rolled::StoppedAtStart << -1 << "";
    QTest::newRow("stopped by a message during the throw") << Rolled::StoppedDuring << -1 << "";
    // The nested roll runs in the outer one's pump; the outer one's frames go on after it.
    QTest::newRow("a roll pressed during a roll") << Rolled::Nested << 20 << "1";
    QTest::newRow("the window closed during a roll") << Rolled::Closed << -1 << "";
}

// A screen reader speaks the total once, when the throw has settled, wherever the focus is.
void tst_Form1Accessibility::announcement()
{
    QFETCH(Rolled, rolled);
    QFETCH(int, frames);
    QFETCH(QString, total);
    QWidget *rollButton = m_window->find("Command1");
    WindowUnderTest::Message message;
    switch (rolled) {
    case Rolled::Once:
        m_window->roll();
        break;
    case Rolled::StoppedAtStart:
        field("Text2")->clear();
        m_window->click(m_window->option("KEz", 8));
        message = m_window->rollDismissingMessage();
        QVERIFY(!message.text.isEmpty());
        QCOMPARE(m_window->frames.size(), 0);
        break;
    case Rolled::StoppedDuring:
        m_window->click(m_window->option("KEz", 8));
        QTimer::singleShot(250, m_window->form.get(), [this] { field("Text2")->setText("x"); });
        message = m_window->rollDismissingMessage();
        QCOMPARE(message.text, "The number of dice \"x\" is not a number.");
        QVERIFY(m_window->frames.size() > 0 && m_window->frames.size() < 10);
        break;
    case Rolled::Nested:
        m_window->click(m_window->option("Tip", 100));
        field("Text1")->setText("1");
        QTimer::singleShot(250, rollButton, [this, rollButton] {
            m_window->click(rollButton); // a whole nested roll of d100 runs here
            m_window->click(m_window->option("Tip", 0)); // then every die shows 1
        });
        m_window->roll();
        QCOMPARE(m_window->services->cues, 2);
        break;
    case Rolled::Closed:
        QTimer::singleShot(250, m_window->form.get(), [this] { m_window->form->close(); });
        m_window->roll();
        QVERIFY(m_window->frames.size() < 10);
        break;
    }

    if (frames < 0) {
        QCOMPARE(announcements(), 0);
        return;
    }
    QCOMPARE(announcements(), 1);
    const Told &announced = told.last();
    QCOMPARE(announced.type, QAccessible::ObjectShow);
    QCOMPARE(announced.frames, frames);
    QCOMPARE(announced.name, total.isEmpty() ? m_window->frames.last() : total);
    QCOMPARE(announced.name, m_window->label("Result"));
    QAccessibleInterface *described
        = QAccessible::queryAccessibleInterface(m_window->find("Result"));
    QCOMPARE(described->role(), QAccessible::Notification);
}

// A screen reader reads a frame's name as the window's title bar, and finds the frame above every
// control; a window described as a plain client area has no title bar to read.
void tst_Form1Accessibility::windowIsAFrame()
{
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(m_window->form.get());
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), m_window->form->windowTitle());
    QVERIFY(window->state().active);
    QVERIFY(!window->state().invisible);
    QVERIFY(window->parent());
    QCOMPARE(window->parent()->role(), QAccessible::Application);
    // Every choice and field, and Roll, stand in it.
    for (const char *name : {"KEz(1)", "Tip(0)", "Text1", "Text2", "Command1"}) {
        QAccessibleInterface *control = QAccessible::queryAccessibleInterface(m_window->find(name));
        while (control && control->parent() && control->parent()->role() != QAccessible::Window)
            control = control->parent();
        QVERIFY2(control && control->parent(), name);
        QCOMPARE(control->parent()->object(), m_window->form.get());
    }
    // The window's events are a window's: activation goes with the active state.
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(!window->state().active);
    m_window->form->activateWindow();
    QTRY_VERIFY(window->state().active);
}

void tst_Form1Accessibility::arrowSelectsBeforeFocus_data()
{
    QTest::addColumn<QString>("from"); // has the focus; the designed choices are selected
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("to");

    QTest::newRow("count: Down from 1, selected") << "KEz(1)" << int(Qt::Key_Down) << "KEz(2)";
    QTest::newRow("count: Up from 3, not selected") << "KEz(3)" << int(Qt::Key_Up) << "KEz(2)";
    QTest::newRow("die: Up from d4, not selected, round to Other")
        << "Tip(4)" << int(Qt::Key_Up) << "Tip(0)";
    QTest::newRow("die: Right from d6, selected") << "Tip(6)" << int(Qt::Key_Right) << "Tip(8)";
}

// Orca hears a choice that the arrows reach as it is when the focus comes: selected. The choice
// left behind is told it is no longer selected, the new one that it is, and then the focus.
void tst_Form1Accessibility::arrowSelectsBeforeFocus()
{
    QFETCH(QString, from);
    QFETCH(int, key);
    QFETCH(QString, to);
    auto *start = m_window->find<QAbstractButton>(from);
    start->setFocus(Qt::OtherFocusReason);
    const QString before = start->group()->checkedButton()->objectName();
    toldOfChoices.clear();

    QTest::keyClick(start, Qt::Key(key));

    QCOMPARE(QApplication::focusWidget()->objectName(), to);
    QStringList focused;
    qsizetype focusAt = -1;
    for (qsizetype i = 0; i < toldOfChoices.size(); ++i) {
        if (toldOfChoices[i].type == QAccessible::Focus) {
            focused << toldOfChoices[i].choice;
            focusAt = i;
        }
    }
    QCOMPARE(focused, QStringList {to}); // no stop on the way
    QVERIFY2(toldOfChoices[focusAt].checked, "the focus came to a choice not yet selected");
    QStringList selectionChanges; // before the focus
    for (qsizetype i = 0; i < focusAt; ++i) {
        if (toldOfChoices[i].checkedChanged)
            selectionChanges << toldOfChoices[i].choice;
    }
    QCOMPARE(selectionChanges, (QStringList {before, to}));
    QVERIFY(QAccessible::queryAccessibleInterface(m_window->find(to))->state().checked);
}

QTEST_MAIN(tst_Form1Accessibility)
#include "tst_form1_accessibility.moc"
