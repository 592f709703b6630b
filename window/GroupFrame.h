#pragma once

#include <QGroupBox>

/// A group box without a caption, drawn as an etched frame. The style's own group box frame is
/// a picture, and reading the first picture loads every image format plugin of Qt, which slows
/// the window's first appearance.
class GroupFrame : public QGroupBox
{
    Q_OBJECT

public:
    explicit GroupFrame(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};
