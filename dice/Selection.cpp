#include "dice/Selection.h"

#include "dice/Controls.h"
#include "dice/Services.h"

Selection::Selection(Controls &controls, const Services &services)
    : m_controls(controls)
    , m_services(services)
{ }

void Selection::countChosen(std::int16_t index)
{
    m_controls.setCountText(m_services.integerToText(index));
    // "Other" copies its field even when the field is empty; the roll then reports the empty count.
    if (index == otherCount)
        m_controls.setCountText(m_controls.customCountText());
}

void Selection::dieChosen(std::int16_t index)
{
    m_controls.setSidesText(m_services.integerToText(index));
    if (index == otherDie)
        m_controls.setSidesText(m_controls.customDieText());
}

void Selection::customCountEdited()
{
    // An emptied field keeps the last count, so clearing it to type a new one loses nothing.
    const QString text = m_controls.customCountText();
    if (m_controls.isOtherCountSelected() && !text.isEmpty())
        m_controls.setCountText(text);
}

void Selection::customDieEdited()
{
    const QString text = m_controls.customDieText();
    if (m_controls.isOtherDieSelected() && !text.isEmpty())
        m_controls.setSidesText(text);
}
