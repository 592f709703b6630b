#include "dice/Roll.h"

#include "dice/Controls.h"
#include "dice/Services.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <span>

namespace {

constexpr QChar prefix = u'd';

// A text as it appears inside a message: quoted, cut short when long, control characters shown
// as a replacement mark so that the message box stays readable whatever was typed.
QString quoted(const QString &text)
{
    constexpr qsizetype maxShown = 40;
    QString shown = text.left(maxShown);
    for (QChar &c : shown) {
        if (!c.isPrint() && c != u' ')
            c = QChar::ReplacementCharacter;
    }
    if (text.size() > maxShown)
        shown += u'\u2026';
    return u'"' + shown + u'"';
}

// Adds the dice of one batch to `total`, one after the other. Kept out of line: inlined into
// the frame's loop, the total and the faces would live in memory across the services' call, and
// every addition would wait for a store and a load.
[[gnu::noinline]] double addDice(double total, double sides, std::span<const double> draws)
{
    for (const double r : draws)
        total += Roll::dieValue(sides, r);
    return total;
}

} // namespace

Roll::Roll(Controls &controls, Services &services)
    : m_controls(controls)
    , m_services(services)
{ }

bool Roll::run()
{
    // The cue blocks until it has ended; a missing or unplayable file does not stop the throw.
    m_services.playSoundCue(QString::fromUtf16(soundCue));
    removePrefix();

    for (int frame = 1; frame <= frames; ++frame) {
        const std::optional<double> total = throwFrame();
        if (!total)
            return false;
        m_controls.setResultText(m_services.numberToText(*total));
        m_services.pause(pauseMs);
        // The pump repaints Result and runs whatever the player did meanwhile: a changed choice,
        // typing, a further press of "Roll" (a whole nested roll runs here), or a close. The
        // window outlives every roll (the program ends only once the event loop is back), but
        // after a close there is nothing left to show the rest of the throw to.
        m_services.pumpEvents();
        if (m_controls.isClosed())
            return false;
    }
    return true;
}

void Roll::removePrefix()
{
    // Only one "d" goes, and only once per roll: a "d" typed during the roll stays and is reported.
    const QString sidesText = m_controls.sidesText();
    if (sidesText.startsWith(prefix))
        m_controls.setSidesText(sidesText.mid(1));
}

// All the dice of one frame, added up; nothing when the count, the faces or the total cannot be
// used, after the player has been told why.
std::optional<double> Roll::throwFrame()
{
    // The count is read afresh every frame, so a choice made during the roll counts from the
    // next frame on.
    const std::optional<std::int64_t> dice = readCount();
    if (!dice)
        return {};
    if (*dice == 0)
        return 0.0;

    m_services.reseed();
    const QString sidesText = m_controls.sidesText();
    const double firstDraw = m_services.draw();
    const std::optional<double> sides = readNumber(QStringLiteral("number of faces"), sidesText);
    if (!sides)
        return {};
    double total = dieValue(*sides, firstDraw);

    // No event is processed inside a frame, so the sides text cannot change before the pump: the
    // first die's reading holds for the rest, whose reseeds and draws come in batches.
    std::array<double, drawsPerBatch> batch;
    for (std::int64_t left = *dice - 1; left > 0;) {
        const std::span<double> draws(batch.data(), std::size_t(std::min(left, drawsPerBatch)));
        m_services.reseededDraws(draws);
        total = addDice(total, *sides, draws);
        left -= std::int64_t(draws.size());
    }
    if (!std::isfinite(total)) {
        m_controls.reportRollFailure(QStringLiteral("The total is too large to be shown."));
        return {};
    }
    return total;
}

// The number of dice the count text asks for: floor(count), none for 0 or less.
std::optional<std::int64_t> Roll::readCount()
{
    const QString countText = m_controls.countText();
    const std::optional<double> count = readNumber(QStringLiteral("number of dice"), countText);
    if (!count)
        return {};
    const double whole = std::floor(*count);
    if (whole > double(maxDice)) {
        m_controls.reportRollFailure(
            QStringLiteral("The number of dice %1 is more than the limit of %2.")
                .arg(quoted(countText), QLocale(QLocale::English).toString(maxDice)));
        return {};
    }
    return whole >= 1 ? std::int64_t(whole) : 0;
}

// Reads `text` as a number, or tells the player why the `what` it holds is not one.
std::optional<double> Roll::readNumber(const QString &what, const QString &text)
{
    const TextNumber number = m_services.textToNumber(text);
    switch (number.status) {
    case TextNumber::Status::Ok:
        return number.value;
    case TextNumber::Status::OutOfRange:
        m_controls.reportRollFailure(
            QStringLiteral("The %1 %2 is too large to be a number.").arg(what, quoted(text)));
        return {};
    case TextNumber::Status::NotANumber:
        break;
    }
    m_controls.reportRollFailure(
        QStringLiteral("The %1 %2 is not a number.").arg(what, quoted(text)));
    return {};
}
