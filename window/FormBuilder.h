#pragma once

#include "window/Layout.h"

#include <QList>

#include <utility>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;
class TitleBar;
class TotalLabel;

/// Builds the window's controls from the layout table: their places, object names, looks,
/// captions, the choices selected when the window opens and the Tab order. Nothing is connected
/// yet, so the designed state runs no operation.
class FormBuilder
{
public:
    /// The controls the window's behaviour uses, each named for its role.
    struct Widgets
    {
        QPushButton *rollButton;
        QButtonGroup *dieChoices;
        QLineEdit *dieField;
        QButtonGroup *countChoices;
        QLineEdit *countField;
        QLabel *sidesLabel;
        QLabel *countLabel;
        TotalLabel *total;
        TitleBar *titleBar; // the window's own, where the window system draws none; else null
    };

    /// Builds every control into `window` and gives the window its title, icon, size and frame.
    static Widgets build(QWidget &window);

private:
    explicit FormBuilder(QWidget &window);

    void setUpWindow();
    void createRollAndTotal();
    struct Group
    {
        QButtonGroup *choices;
        QLineEdit *field;
    };
    /// A group box with the choices and the field the table puts in it.
    Group createGroup(const layout::Control &groupRow);
    void createHiddenLabels();
    void setTabOrder();

    /// Gives the widget the row's place, object name, accessible name and look.
    void lay(QWidget &widget, const layout::Control &row);
    /// Keeps the widget with its row, for the Tab order.
    template<typename W>
    W *keep(W *widget, const layout::Control &row)
    {
        m_built.append({&row, widget});
        return widget;
    }

    QWidget &m_window;
    int m_clientTop = 0; // the height of the window's own title bar, where it has one
    Widgets m_widgets {};
    QList<std::pair<const layout::Control *, QWidget *>> m_built;
};
