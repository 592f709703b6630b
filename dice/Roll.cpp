#include "dice/Roll.h"

#include "dice/Controls.h"
#include "dice/Services.h"

#include <cmath>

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

QString notConverted(const QString &what, const QString &text, TextNumber::Status status)
{
    if (status == TextNumber::Status::OutOfRange)
        return QStringLiteral("The %1 %2 is too large to be a number.").arg(what, quoted(text));
    return QStringLiteral("The %1 %2 is not a number.").arg(what, quoted(text));
}

} // namespace

Roll::Roll(Controls &controls, Services &services)
    : m_controls(controls)
    , m_services(services)
{ }

void Roll::run()
{
    const std::weak_ptr<char> alive = m_lifetime;

    // The cue blocks until it has ended; a missing or unplayable file does not stop the throw.
    m_services.playSoundCue(QString::fromUtf16(soundCue));

    // Only one "d" goes, and only once per roll: a "d" typed during the roll stays and is reported.
    const QString sidesText = m_controls.sidesText();
    if (sidesText.startsWith(prefix))
        m_controls.setSidesText(sidesText.mid(1));

    for (int frame = 1; frame <= frames; ++frame) {
        // The count is read afresh every frame, so a choice made during the roll counts from the
        // next frame on.
        const QString countText = m_controls.countText();
        const TextNumber count = m_services.textToNumber(countText);
        if (!count.ok()) {
            m_controls.reportRollFailure(
                notConverted(QStringLiteral("number of dice"), countText, count.status));
            return;
        }
        const double wholeCount = std::floor(count.value);
        if (wholeCount > double(maxDice)) {
            m_controls.reportRollFailure(
                QStringLiteral("The number of dice %1 is more than the limit of 1,000,000.")
                    .arg(quoted(countText)));
            return;
        }
        const std::int64_t dice = wholeCount >= 1 ? std::int64_t(wholeCount) : 0;

        double total = 0;
        if (dice >= 1) {
            m_services.reseed();
            const QString text = m_controls.sidesText();
            const double r = m_services.draw();
            const TextNumber sides = m_services.textToNumber(text);
            if (!sides.ok()) {
                m_controls.reportRollFailure(
                    notConverted(QStringLiteral("number of faces"), text, sides.status));
                return;
            }
            // No event is processed inside a frame, so the sides text cannot change before the
            // pump: the first die's conversion holds for the whole frame.
            total = m_services.throwDice(dieValue(sides.value, r), dice - 1, sides.value);
        }
        if (!std::isfinite(total)) {
            m_controls.reportRollFailure(QStringLiteral("The total is too large to be shown."));
            return;
        }

        m_controls.setResultText(m_services.numberToText(total));
        m_services.pause(pauseMs);
        // The pump repaints Result and runs whatever the player did meanwhile: a changed choice,
        // typing, a further press of "Roll" (a whole nested roll runs here), or a close.
        m_services.pumpEvents();
        if (alive.expired() || m_controls.isClosed())
            return;
    }
}
