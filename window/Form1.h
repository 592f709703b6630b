#pragma once

#include "dice/Controls.h"
#include "dice/Roll.h"
#include "dice/Selection.h"
#include "window/StateKeeper.h"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class Services;
class TitleBar;
class TotalLabel;

/// The program's one window: two groups of choices with their "Other" fields, the "Roll" button
/// and the total. The selection is held in the captions of two hidden labels.
class Form1 : public QWidget, public Controls
{
    Q_OBJECT

public:
    explicit Form1(Services &services, QWidget *parent = nullptr);

    QString countText() const override;
    void setCountText(const QString &text) override;
    QString sidesText() const override;
    void setSidesText(const QString &text) override;
    void setResultText(const QString &text) override;
    QString customDieText() const override;
    QString customCountText() const override;
    bool isOtherDieSelected() const override;
    bool isOtherCountSelected() const override;
    bool isClosed() const override;
    void reportRollFailure(const QString &message) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void connectEvents();
    void roll();
    void fitTotalFont();

    QPushButton *m_rollButton;
    QButtonGroup *m_countChoices;
    QButtonGroup *m_dieChoices;
    QLineEdit *m_dieField; // an "Other" die's faces
    QLineEdit *m_countField; // an "Other" number of dice
    QLabel *m_countLabel; // hidden: the number of dice chosen
    QLabel *m_sidesLabel; // hidden: the die chosen
    TotalLabel *m_total;
    TitleBar *m_titleBar; // null where the window system draws the title bar
    bool m_closed = false;
    StateKeeper m_stateKeeper {*this, m_closed};
    int m_rollsRunning = 0; // more than one while a roll runs in another's event pump
    Selection m_selection;
    Roll m_roll;
};
