#pragma once

#include "window/Layout.h"

#include <QList>
#include <QString>

#include <algorithm>

/// The layout table's rows as the window tests look at them: a test takes the choices it clicks
/// and checks from the table the window is built from, not from a list of its own, so that a
/// choice added to the table is checked like the others.
namespace layoutrows {

inline QString text(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

/// The object name the window gives the control of `row`: an option array's adds its index.
inline QString objectName(const layout::Control &row)
{
    const QString name = text(row.name);
    return row.index == layout::none ? name : QStringLiteral("%1(%2)").arg(name).arg(row.index);
}

/// The rows of the choices of an option array (Role::CountChoice, Role::DieChoice), top to
/// bottom as the player sees them.
inline QList<const layout::Control *> choices(layout::Role array)
{
    QList<const layout::Control *> rows;
    for (const layout::Control &row : layout::controls)
        if (row.role == array)
            rows << &row;
    std::stable_sort(rows.begin(), rows.end(),
        [](const layout::Control *a, const layout::Control *b) { return a->top < b->top; });
    return rows;
}

/// The indexes of the choices of an option array, top to bottom.
inline QList<int> indexes(layout::Role array)
{
    QList<int> found;
    for (const layout::Control *row : choices(array))
        found << row->index;
    return found;
}

/// The index of the choice of an option array that is selected when the window opens.
inline int selectedAtStart(layout::Role array)
{
    for (const layout::Control *row : choices(array))
        if (row->look.selected)
            return row->index;
    return layout::none;
}

} // namespace layoutrows
