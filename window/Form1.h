#pragma once

#include "dice/Controls.h"
#include "dice/Roll.h"
#include "dice/Selection.h"

#include <QWidget>

#include <string_view>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class Services;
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
    // Each builds its part of the window from the layout table in Form1.cpp.
    void setUpWindow();
    void createRollAndResult();
    void createDieGroup();
    void createCountGroup();
    QLineEdit *createGroup(std::u16string_view name, QButtonGroup *choices);
    void createHiddenLabels();
    void setTabOrder();
    void connectEvents();
    void roll();

    void putBackWhenForced();
    void fitResultFont();

    QPushButton *m_command1;
    QButtonGroup *m_kez;
    QButtonGroup *m_tip;
    QLineEdit *m_text1;
    QLineEdit *m_text2;
    QLabel *m_label1;
    QLabel *m_label2;
    TotalLabel *m_result;
    bool m_closed = false;
    bool m_activationAsked = false;
    int m_rollsRunning = 0; // more than one while a roll runs in another's event pump
    int m_clientTop = 0; // the height of the window's own title bar, where it has one
    Selection m_selection;
    Roll m_roll;
};
