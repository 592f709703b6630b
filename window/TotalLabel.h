#pragma once

#include <QLabel>

/// The total on show. To assistive technologies it is a notification whose name is the total,
/// spoken when announce() says that the total has settled; the totals before it are not.
class TotalLabel : public QLabel
{
    Q_OBJECT

public:
    explicit TotalLabel(QWidget *parent);

    /// Tells assistive technologies that the total on show is the result: a screen reader
    /// speaks it once, wherever the keyboard focus is.
    void announce();
};
