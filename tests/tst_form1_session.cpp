// A player who never stops: a seeded random session on the real window. It clicks every choice
// and "Roll" (also during rolls, from inside their event pumps and from timers that fire there,
// so rolls nest), types and pastes texts from a grammar of numbers, blanks, signs, exponents,
// "d" prefixes, control characters, other scripts' digits and very long runs, and dismisses
// message boxes as they come. After every event it checks the window against the selection
// rules, modelled here on their own:
//   - the count text (Label1) and the sides text (Label2) are what the rules make of the events so
//     far, and exactly the choices the model expects are down;
//   - Result changes only when a frame writes it, and then holds a total that the selection in
//     force can give; a throw that cannot go on shows a message instead and leaves Result alone;
//   - no window exists but Form1 and its message box.
//
//   tst_form1_session [--seconds S] [--seed N] [QtTest options]
//
// The seed is printed at the start; the same seed replays the same session.

#include "dice/Roll.h"
#include "platform/Conversions.h"
#include "support/FindWidget.h"
#include "support/LayoutRows.h"
#include "support/QuietServices.h"
#include "window/Form1.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <random>

namespace {

double g_seconds = 10;
std::optional<std::uint64_t> g_seed;

// Said in every failure: the seed replays the session up to the fault.
QString replayNote()
{
    return QStringLiteral("session seed %1: replay with --seed %1").arg(*g_seed);
}

// --- The rules, written from the program's documented behaviour, not from its code ---

// A number as the program reads it. The reading is the program's own (platform/Conversions,
// which tst_conversions and the fuzzer check against strtod): what is modelled here is what the
// selection and the roll do with it.
std::optional<double> readNumber(const QString &text)
{
    const TextNumber number = conversions::textToNumber(text);
    return number.ok() ? std::optional(number.value) : std::nullopt;
}

// What the next frame of a roll does with a selection.
struct Frame
{
    enum class Kind { Total, CountRefused, SidesRefused };
    Kind kind = Kind::Total;
    double lowest = 0; // range of the total
    double highest = 0;
    bool mayOverflow = false; // the total may leave the double range and be refused
};

Frame nextFrame(const QString &countText, const QString &sidesText)
{
    constexpr double mostDice = 1'000'000;
    Frame frame;
    const std::optional<double> count = readNumber(countText);
    if (!count || std::floor(*count) > mostDice) {
        frame.kind = Frame::Kind::CountRefused;
        return frame;
    }
    const double dice = std::floor(*count) >= 1 ? std::floor(*count) : 0;
    if (dice == 0)
        return frame; // no die thrown: the sides text is not even read
    const std::optional<double> sides = readNumber(sidesText);
    if (!sides) {
        frame.kind = Frame::Kind::SidesRefused;
        return frame;
    }
    // A die shows floor(sides x r) + 1 for 0 <= r < 1: 1 to sides for whole sides of 1 or more,
    // one more value for sides between whole numbers, values of 1 and below for negative sides.
    const double s = *sides;
    const bool whole = std::floor(s) == s;
    const double low = s >= 0 ? 1 : (whole ? s + 1 : std::floor(s) + 1);
    const double high = s >= 0 ? (whole && s >= 1 ? s : std::floor(s) + 1) : 1;
    frame.lowest = dice * low;
    frame.highest = dice * high;
    frame.mayOverflow = !std::isfinite(frame.lowest) || !std::isfinite(frame.highest)
        || std::max(std::abs(frame.lowest), std::abs(frame.highest))
            > std::numeric_limits<double>::max() / 2;
    return frame;
}

// A total as Result shows it: plain digits up to 2^53, 15 significant digits beyond.
std::optional<double> readTotal(const QString &text)
{
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9]+")));
    static const QRegularExpression scientific(
        QRegularExpression::anchoredPattern(QStringLiteral("-?[0-9](\\.[0-9]+)?E[+-][0-9]+")));
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    if (!ok)
        return std::nullopt;
    if (plain.match(text).hasMatch() && std::abs(value) <= 0x1p53 && text != u"-0")
        return value;
    if (scientific.match(text).hasMatch() && std::abs(value) > 0x1p53)
        return value;
    return std::nullopt;
}

// The selection: the two texts and the choice that is down in each array.
struct Rules
{
    QString count = QStringLiteral("1");
    QString sides = QStringLiteral("6");
    int countChoice = 1;
    int dieChoice = 6;
    static constexpr int otherCount = 8;
    static constexpr int otherDie = 0;

    // A click on a choice that is not down selects it and writes its text; "Other" copies its
    // field, empty or not. A click on the choice already down changes nothing.
    void countClicked(int index, const QString &field)
    {
        if (index == countChoice)
            return;
        countChoice = index;
        count = index == otherCount ? field : QString::number(index);
    }
    void dieClicked(int index, const QString &field)
    {
        if (index == dieChoice)
            return;
        dieChoice = index;
        sides = index == otherDie ? field : QString::number(index);
    }
    // Every change of a field's text: copied while its "Other" is down, unless it is empty.
    void countFieldChanged(const QString &field)
    {
        if (countChoice == otherCount && !field.isEmpty())
            count = field;
    }
    void dieFieldChanged(const QString &field)
    {
        if (dieChoice == otherDie && !field.isEmpty())
            sides = field;
    }
    // Once per roll, before its frames: one leading lowercase "d" goes.
    void rollStarted()
    {
        if (sides.startsWith(u'd'))
            sides = sides.mid(1);
    }
};

// A text for the report of a fault: control characters made visible, long texts cut.
QString describe(const QString &text)
{
    QString shown;
    for (QChar c : text.left(40))
        shown += c.isPrint() && c != u'\\'
            ? QString(c)
            : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    return QStringLiteral("\"%1\"%2 (%3 characters)")
        .arg(shown, text.size() > 40 ? QStringLiteral("...") : QString())
        .arg(text.size());
}

// Key by key, as a keyboard sends them: printable ASCII, tab, return (CR), backspace and escape as
// their keys (a tab moves the focus), anything else as the text of a key press, as a keyboard
// layout or a control combination delivers it.
void type(QWidget *widget, const QString &text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x20 && u < 0x7f) || u == u'\t' || u == u'\r' || u == u'\b' || u == u'\x1b')
            QTest::keyClick(widget, char(u));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The offscreen platform says at every message box that it cannot pass on size hints, which is
// no fault of the window; everything else goes on to QtTest.
QtMessageHandler g_testLog = nullptr;
void quietLog(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(u"does not support propagateSizeHints"))
        return;
    g_testLog(type, context, message);
}

constexpr int deepest = 40; // rolls nest no deeper than this
// The choices as the window has them, from the table it is built from.
const QList<int> countChoices = layoutrows::indexes(layout::Role::CountChoice);
const QList<int> dieChoices = layoutrows::indexes(layout::Role::DieChoice);

} // namespace

class tst_Form1Session : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void randomSession();

private:
    using Rng = std::mt19937_64;

    // One action of the player, chosen at random.
    void act(int depth);
    void clickChoice(const char *array, int index);
    void pressRoll();
    void typeInto(const char *field);
    void dismissMessage(QMessageBox *box);

    QString randomText(bool die);
    int below(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_rng)); }
    bool chance(double p) { return std::bernoulli_distribution(p)(m_rng); }

    // Checks after each event; the first fault stops the session.
    void check(const QString &event);
    void fault(const QString &what);
    void onPump();
    void onCue();
    void pollMessage();

    template<typename T = QWidget>
    T *find(const QString &name) const
    {
        return findWidget<T>(*m_form, name);
    }
    QString label(const char *name) const { return find<QLabel>(QLatin1String(name))->text(); }
    QLineEdit *field(const char *name) const { return find<QLineEdit>(QLatin1String(name)); }
    bool stopping() const { return !m_fault.isEmpty() || m_clock.elapsed() > m_milliseconds; }

    std::unique_ptr<QuietServices> m_services;
    std::unique_ptr<Form1> m_form;
    Rng m_rng;
    Rules m_model;
    QString m_result = QStringLiteral("0"); // what Result showed after the last checked event
    QString m_fault;
    std::deque<QString> m_recent; // the last events, for the report of a fault
    QElapsedTimer m_clock;
    qint64 m_milliseconds = 0;
    QTimer m_poll;

    // A roll in progress, innermost last.
    struct RollRun
    {
        int frames = 0;
        int messages = 0;
        int cues = 0;
    };
    std::vector<RollRun> m_rolls;
    int m_burstDepth = 0; // while deeper than the current depth, every pump presses "Roll"
    int m_cues = 0;

    // Figures of the session.
    qint64 m_events = 0;
    qint64 m_rollsPressed = 0;
    qint64 m_rollsStopped = 0;
    qint64 m_framesSeen = 0;
    qint64 m_countMessages = 0; // rolls stopped by the count
    qint64 m_facesMessages = 0; // by the number of faces
    qint64 m_totalMessages = 0; // by a total too large
    int m_deepest = 0;
};

void tst_Form1Session::init()
{
    g_testLog = qInstallMessageHandler(quietLog);
    m_services = std::make_unique<QuietServices>();
    m_services->pauseMs = 0;
    m_services->onPump = [this] { onPump(); };
    m_services->onCue = [this] { onCue(); };
    m_form = std::make_unique<Form1>(*m_services);
    m_form->show();
    QVERIFY2(QTest::qWaitForWindowExposed(m_form.get()), qPrintable(replayNote()));
    // Connected after the window's own handlers, so this sees each change after the window has
    // handled it.
    connect(field("Text2"), &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model.countFieldChanged(text);
        check(QStringLiteral("Text2 changed to %1 characters").arg(text.size()));
    });
    connect(field("Text1"), &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model.dieFieldChanged(text);
        check(QStringLiteral("Text1 changed to %1 characters").arg(text.size()));
    });
    // A message box runs its own event loop; this timer fires inside it.
    m_poll.setInterval(0);
    connect(&m_poll, &QTimer::timeout, this, [this] { pollMessage(); });
    m_poll.start();
}

void tst_Form1Session::cleanup()
{
    m_poll.stop();
    m_form.reset();
    m_services.reset();
    qInstallMessageHandler(g_testLog);
}

void tst_Form1Session::randomSession()
{
    const std::uint64_t seed = *g_seed;
    m_rng.seed(seed);
    m_milliseconds = qint64(g_seconds * 1000);
    m_clock.start();
    check(QStringLiteral("start"));
    while (!stopping()) {
        act(0);
        // The window's own event loop between the player's actions: repaints, deferred deletes.
        QCoreApplication::processEvents();
    }
    std::printf(
        "session seed %llu: %lld events, %lld rolls (%lld stopped with a message: %lld by the "
        "count, %lld by the faces, %lld by the total), %lld frames, nested depth %d, %s in %.1f "
        "s\n",
        (unsigned long long)seed, m_events, m_rollsPressed, m_rollsStopped, m_countMessages,
        m_facesMessages, m_totalMessages, m_framesSeen, m_deepest,
        m_fault.isEmpty() ? "0 faults" : "1 fault", m_clock.elapsed() / 1000.0);
    std::fflush(stdout);
    if (!m_fault.isEmpty()) {
        QString report = m_fault + QStringLiteral("\n%1; the last events:").arg(replayNote());
        for (const QString &event : m_recent)
            report += QStringLiteral("\n  ") + event;
        QFAIL(qPrintable(report));
    }
    QVERIFY2(m_form->isVisible(), qPrintable(QStringLiteral("the window closed; ") + replayNote()));
    QVERIFY2(m_cues == m_rollsPressed,
        qPrintable(QStringLiteral("%1 cues for %2 presses of Roll; %3")
                       .arg(m_cues)
                       .arg(m_rollsPressed)
                       .arg(replayNote())));
    QVERIFY2(m_rolls.empty(), qPrintable(QStringLiteral("a roll never ended; ") + replayNote()));
}

void tst_Form1Session::act(int depth)
{
    if (stopping())
        return;
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        // A box is up: the window takes no input until the player dismisses it.
        if (box->property("seen").toBool())
            dismissMessage(box);
        else
            pollMessage();
        return;
    }
    const int roll = depth == 0 ? 12 : 3; // in a hundred
    const int pick = below(100);
    if (pick < roll && depth < deepest)
        pressRoll();
    else if (pick < 40)
        clickChoice("KEz", countChoices[below(int(countChoices.size()))]);
    else if (pick < 70)
        clickChoice("Tip", dieChoices[below(int(dieChoices.size()))]);
    else if (chance(0.5))
        typeInto("Text1");
    else
        typeInto("Text2");
}

void tst_Form1Session::clickChoice(const char *array, int index)
{
    // "Other" more often than its share, as that is where the fields come in.
    if (chance(0.1))
        index = QLatin1String(array) == u"KEz" ? Rules::otherCount : Rules::otherDie;
    const QString name = QStringLiteral("%1(%2)").arg(QLatin1String(array)).arg(index);
    if (QLatin1String(array) == u"KEz")
        m_model.countClicked(index, field("Text2")->text());
    else
        m_model.dieClicked(index, field("Text1")->text());
    QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton);
    check(QStringLiteral("click ") + name);
}

void tst_Form1Session::pressRoll()
{
    ++m_rollsPressed;
    m_rolls.push_back({});
    m_deepest = std::max(m_deepest, int(m_rolls.size()));
    QTest::mouseClick(find<QPushButton>(QStringLiteral("Command1")), Qt::LeftButton);
    const RollRun run = m_rolls.back();
    m_rolls.pop_back();
    if (run.cues != 1)
        fault(QStringLiteral("a press of Roll played %1 cues").arg(run.cues));
    // A roll runs its ten frames, or stops at the frame that cannot be thrown, with a message.
    if (m_fault.isEmpty() && !(run.frames == Roll::frames && run.messages == 0)
        && !(run.frames < Roll::frames && run.messages == 1))
        fault(QStringLiteral("a roll ended after %1 frames and %2 messages")
                  .arg(run.frames)
                  .arg(run.messages));
    m_rollsStopped += run.messages;
    check(QStringLiteral("roll ended at depth %1").arg(m_rolls.size() + 1));
}

void tst_Form1Session::typeInto(const char *name)
{
    QLineEdit *edit = field(name);
    const QString event = QStringLiteral("into %1: ").arg(QLatin1String(name));
    switch (below(6)) {
    case 0:
    case 1: { // typed key by key; keys a line edit does not take (control characters) are lost
        const QString text = randomText(edit == field("Text1")).left(24);
        m_recent.push_back(event + QStringLiteral("type ") + describe(text));
        type(edit, text);
        break;
    }
    case 2: { // pasted over everything, as any text can be
        const QString text = randomText(edit == field("Text1"));
        m_recent.push_back(event + QStringLiteral("paste ") + describe(text));
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        break;
    }
    case 3: { // backspaces, down to empty now and then
        const int n = chance(0.3) ? edit->text().size() + 1 : 1 + below(3);
        m_recent.push_back(event + QStringLiteral("%1 backspaces").arg(n));
        QTest::keyClick(edit, Qt::Key_End);
        for (int i = 0; i < n && !stopping(); ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
        break;
    }
    case 4: { // typed at the start of the text
        const QString text = randomText(edit == field("Text1")).left(4);
        m_recent.push_back(event + QStringLiteral("type at the start ") + describe(text));
        QTest::keyClick(edit, Qt::Key_Home);
        type(edit, text);
        break;
    }
    default: { // cut all, or undo
        const bool undo = chance(0.5);
        m_recent.push_back(event + (undo ? QStringLiteral("undo") : QStringLiteral("cut all")));
        if (!undo)
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, undo ? Qt::Key_Z : Qt::Key_X, Qt::ControlModifier);
        break;
    }
    }
    check(event + QStringLiteral("done"));
}

QString tst_Form1Session::randomText(bool die)
{
    static const char16_t *const words[] = {u"nan", u"inf", u"0x10", u"1,5", u"abc", u"e", u"."};
    // Three, five and six in Arabic-Indic, Devanagari, full-width and Thai digits.
    static const char16_t *const otherDigits[] = {u"\u0663", u"\u096B", u"\uFF16", u"\u0E56"};
    static const char16_t *const prefixes[] = {u"d", u"d", u"dd", u"D"};
    static const char16_t controls[] = {
        u'\0', u'\x01', u'\a', u'\x1b', u'\x7f', u'\n', u'\r', u'\t', u'\v', u'\u200b', u'\u00a0'};
    auto digits = [this](int n) {
        QString text;
        for (int i = 0; i < n; ++i)
            text += QChar(u'0' + below(10));
        return text;
    };
    auto shortLength = [this] {
        // Mostly one or two digits, now and then up to twelve.
        return 1 + int(std::min(11.0, std::exponential_distribution<double>(0.9)(m_rng)));
    };
    // Half the time a number a player means, a die often with a "d" before it (and now and then
    // with a "D" or two "d"s); otherwise a mix.
    if (chance(0.5)) {
        QString number = digits(shortLength());
        if (chance(0.1))
            number += u'.' + digits(1 + below(2));
        if (!die)
            return number;
        const int prefix = below(20);
        return (prefix < 6           ? QStringLiteral("d")
                       : prefix == 6 ? QStringLiteral("D")
                       : prefix == 7 ? QStringLiteral("dd")
                                     : QString())
            + number;
    }
    QString text;
    const int pieces = 1 + below(3);
    for (int i = 0; i < pieces; ++i) {
        const int pick = below(100);
        if (pick < 45)
            text += digits(shortLength());
        else if (pick < 52)
            text += digits(shortLength()) + u'.' + digits(below(3));
        else if (pick < 58)
            text += QStringLiteral("e%1%2").arg(chance(0.5) ? "-" : "").arg(below(420));
        else if (pick < 64)
            text += chance(0.5) ? QStringLiteral(" ") : QStringLiteral("  ");
        else if (pick < 70)
            text += chance(0.5) ? QStringLiteral("-") : QStringLiteral("+");
        else if (pick < 78)
            text += QString::fromUtf16(prefixes[below(4)]);
        else if (pick < 84)
            text += QChar(controls[below(int(std::size(controls)))]);
        else if (pick < 89)
            text += QString::fromUtf16(otherDigits[below(4)]);
        else if (pick < 95)
            text += QString::fromUtf16(words[below(int(std::size(words)))]);
        else if (pick < 97)
            text += digits(1000 + below(40'000)); // longer than a line edit holds, at times
        else
            text += QString(1 + below(200), u' ');
    }
    return text;
}

void tst_Form1Session::dismissMessage(QMessageBox *box)
{
    ++m_events;
    switch (below(3)) {
    case 0:
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        break;
    case 1:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    default:
        QTest::keyClick(box, Qt::Key_Return);
        break;
    }
}

void tst_Form1Session::pollMessage()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || box->property("seen").toBool())
        return;
    box->setProperty("seen", true);
    check(QStringLiteral("message \"%1\"").arg(box->text()));
    if (m_rolls.empty()) {
        fault(QStringLiteral("a message outside any roll: ") + box->text());
    } else {
        ++m_rolls.back().messages;
        const Frame frame = nextFrame(m_model.count, m_model.sides);
        const QString text = box->text();
        ++(text.startsWith(u"The number of dice ")         ? m_countMessages
                : text.startsWith(u"The number of faces ") ? m_facesMessages
                                                           : m_totalMessages);
        const bool expected = frame.kind == Frame::Kind::CountRefused
            ? text.startsWith(u"The number of dice ")
            : frame.kind == Frame::Kind::SidesRefused
            ? text.startsWith(u"The number of faces ")
            : frame.mayOverflow && text == u"The total is too large to be shown.";
        if (!expected)
            fault(QStringLiteral("message \"%1\" for count \"%2\" and sides \"%3\"")
                      .arg(text, m_model.count, m_model.sides));
        if (box->windowTitle() != m_form->windowTitle())
            fault(QStringLiteral("a message titled ") + box->windowTitle());
    }
    // Dismissed at once, or after another turn of the box's event loop, in which the timers queued
    // meanwhile run first and find the window blocked.
    if (chance(0.7))
        dismissMessage(box);
    else
        QTimer::singleShot(0, box, [this, box] { dismissMessage(box); });
}

void tst_Form1Session::onCue()
{
    ++m_cues;
    if (!m_rolls.empty())
        ++m_rolls.back().cues;
    check(QStringLiteral("cue"));
    m_model.rollStarted();
}

void tst_Form1Session::onPump()
{
    // A frame has just written its total.
    ++m_framesSeen;
    if (m_rolls.empty()) {
        fault(QStringLiteral("a frame outside any roll"));
        return;
    }
    ++m_rolls.back().frames;
    const QString shown = label("Result");
    const Frame frame = nextFrame(m_model.count, m_model.sides);
    const std::optional<double> total = readTotal(shown);
    if (frame.kind != Frame::Kind::Total) {
        fault(QStringLiteral("frame shows %1 for count \"%2\" and sides \"%3\", which cannot be "
                             "thrown")
                  .arg(shown, m_model.count, m_model.sides));
    } else if (!total) {
        fault(QStringLiteral("frame shows ") + shown + QStringLiteral(", which is not a total"));
    } else {
        // Large totals are sums rounded to double: a relative slack of 1e-9 covers that.
        const double slack = 1e-9 * std::max(std::abs(frame.lowest), std::abs(frame.highest));
        if (*total < frame.lowest - slack || *total > frame.highest + slack)
            fault(QStringLiteral("frame shows %1 for count \"%2\" and sides \"%3\", outside %4 "
                                 "to %5")
                      .arg(shown, m_model.count, m_model.sides)
                      .arg(frame.lowest)
                      .arg(frame.highest));
    }
    m_result = shown;
    check(QStringLiteral("frame %1 at depth %2 shows %3")
              .arg(m_rolls.back().frames)
              .arg(m_rolls.size())
              .arg(shown));
    if (stopping())
        return;

    // What the player does during this frame: acted on here, or queued on timers that fire in
    // this pump, or both; now and then a run of presses of "Roll", one in each frame, so that
    // rolls nest deep.
    const int depth = int(m_rolls.size());
    if (depth == 1 && m_burstDepth == 0 && chance(0.02))
        m_burstDepth = 2 + below(deepest - 1);
    if (m_burstDepth > depth) {
        pressRoll();
        return;
    }
    if (depth >= m_burstDepth)
        m_burstDepth = 0;
    if (chance(0.3)) {
        for (int n = 1 + below(2); n > 0; --n)
            act(depth);
    }
    if (chance(0.2)) {
        for (int n = 1 + below(2); n > 0; --n) {
            QTimer::singleShot(0, this, [this, depth] {
                if (!m_rolls.empty() && int(m_rolls.size()) < deepest)
                    act(depth);
            });
        }
    }
}

void tst_Form1Session::check(const QString &event)
{
    ++m_events;
    m_recent.push_back(event);
    if (m_recent.size() > 24)
        m_recent.pop_front();
    if (!m_fault.isEmpty())
        return;
    if (label("Label1") != m_model.count)
        fault(QStringLiteral("count text \"%1\", expected \"%2\"")
                  .arg(label("Label1"), m_model.count));
    if (label("Label2") != m_model.sides)
        fault(QStringLiteral("sides text \"%1\", expected \"%2\"")
                  .arg(label("Label2"), m_model.sides));
    for (int index : countChoices) {
        const QString name = QStringLiteral("KEz(%1)").arg(index);
        if (find<QAbstractButton>(name)->isChecked() != (index == m_model.countChoice))
            fault(name + QStringLiteral(" is ")
                + (index == m_model.countChoice ? QStringLiteral("up") : QStringLiteral("down")));
    }
    for (int index : dieChoices) {
        const QString name = QStringLiteral("Tip(%1)").arg(index);
        if (find<QAbstractButton>(name)->isChecked() != (index == m_model.dieChoice))
            fault(name + QStringLiteral(" is ")
                + (index == m_model.dieChoice ? QStringLiteral("up") : QStringLiteral("down")));
    }
    // Only a frame writes Result (and onPump takes note before checking).
    if (label("Result") != m_result)
        fault(QStringLiteral("Result changed from %1 to %2 outside a frame")
                  .arg(m_result, label("Result")));
    int boxes = 0;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window == m_form.get())
            continue;
        auto *box = qobject_cast<QMessageBox *>(window);
        if (box && box->parentWidget() == m_form.get() && ++boxes == 1)
            continue;
        fault(QStringLiteral("a window besides Form1 and its message box: %1 \"%2\" (%3)")
                  .arg(QLatin1String(window->metaObject()->className()), window->windowTitle(),
                      window->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden")));
    }
    if (!m_form->isVisible())
        fault(QStringLiteral("Form1 is gone"));
}

void tst_Form1Session::fault(const QString &what)
{
    if (m_fault.isEmpty())
        m_fault = QStringLiteral("after event %1 (%2): %3")
                      .arg(m_events)
                      .arg(m_recent.empty() ? QString() : m_recent.back(), what);
}

// QTEST_MAIN with two options of its own, taken out before QtTest sees the arguments.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    // fontconfig's fonts lack OpenType tables for some of the scripts typed here; Qt says so for
    // every font it tries, which is no fault of the window.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.fonts.warning=false"));
    QStringList arguments = application.arguments();
    for (qsizetype i = 1; i + 1 < arguments.size();) {
        bool ok = false;
        if (arguments[i] == u"--seconds") {
            g_seconds = arguments[i + 1].toDouble(&ok);
        } else if (arguments[i] == u"--seed") {
            g_seed = arguments[i + 1].toULongLong(&ok);
        } else {
            ++i;
            continue;
        }
        if (!ok)
            qFatal("%s wants a number, not %s", qPrintable(arguments[i]),
                qPrintable(arguments[i + 1]));
        arguments.remove(i, 2);
    }
    // The seed comes first in the output, so that even a crash can be replayed. Printed, not
    // logged through QtTest, which stops logging after 2000 messages.
    if (!g_seed)
        g_seed = std::random_device {}();
    std::printf("session seed %llu, %g s: replay with --seed %llu\n", (unsigned long long)*g_seed,
        g_seconds, (unsigned long long)*g_seed);
    std::fflush(stdout);
    // QtTest stops a test function after 5 minutes unless told otherwise.
    if (qEnvironmentVariableIsEmpty("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(qint64(g_seconds * 1000) + 300'000));
    tst_Form1Session test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, arguments);
}

#include "tst_form1_session.moc"
