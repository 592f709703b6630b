#pragma once

#include <QLineEdit>

/// An "Other" field: a one-line box where the player types a number. To assistive technologies
/// it describes its text as it stands, so that a screen reader speaks all of it.
class TextField : public QLineEdit
{
    Q_OBJECT

public:
    TextField(const QString &text, QWidget *parent);
};
