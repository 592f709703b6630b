#include "window/FormBuilder.h"

#include "assets/dice-32.xpm"
#include "window/ChoiceButton.h"
#include "window/GraphicalButton.h"
#include "window/GroupFrame.h"
#include "window/TextField.h"
#include "window/TitleBar.h"
#include "window/TotalLabel.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>

using layout::Control;
using layout::Role;

namespace {

QString text(std::u16string_view utf16)
{
    return QString(reinterpret_cast<const QChar *>(utf16.data()), qsizetype(utf16.size()));
}

QString nameOf(const Control &row)
{
    if (row.index == layout::none)
        return text(row.name);
    return text(row.name) + u'(' + QString::number(row.index) + u')';
}

} // namespace

FormBuilder::Widgets FormBuilder::build(QWidget &window)
{
    FormBuilder builder(window);
    builder.setUpWindow();
    builder.createRollAndTotal();
    const Group dice = builder.createGroup(layout::row(Role::DieGroup));
    builder.m_widgets.dieChoices = dice.choices;
    builder.m_widgets.dieField = dice.field;
    const Group counts = builder.createGroup(layout::row(Role::CountGroup));
    builder.m_widgets.countChoices = counts.choices;
    builder.m_widgets.countField = counts.field;
    builder.createHiddenLabels();
    builder.setTabOrder();
    return builder.m_widgets;
}

FormBuilder::FormBuilder(QWidget &window)
    : m_window(window)
{ }

void FormBuilder::lay(QWidget &widget, const Control &row)
{
    widget.setObjectName(nameOf(row));
    const int top = row.in == Role::Window ? m_clientTop : 0;
    widget.setGeometry(layout::pixels(row).translated(0, top));
    if (!row.accessibleName.empty())
        widget.setAccessibleName(text(row.accessibleName));
    looks::apply(widget, row.look);
}

void FormBuilder::setUpWindow()
{
    constexpr const Control &row = layout::row(Role::Window);
    m_window.setObjectName(nameOf(row));
    m_window.setWindowTitle(text(row.caption));
    // Compiled in as XPM, which Qt reads itself: a PNG would be offered to every image format
    // plugin first, and loading them costs more than the rest of the window.
    m_window.setWindowIcon(QIcon(QPixmap::fromImage(QImage(dice_32))));
    looks::apply(m_window, row.look);
    m_window.setAutoFillBackground(true);

    // Qt's own title bar on Wayland always offers minimise and maximise; maximising a window of
    // fixed size there ends the connection, and a minimised window cannot be brought back.
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        m_window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_clientTop = layout::toPixels(layout::titleBarHeight);
        auto *bar = new TitleBar(&m_window);
        bar->setObjectName(QStringLiteral("TitleBar"));
        bar->setGeometry(0, 0, layout::pixels(row).width(), m_clientTop);
        looks::applyTitleBar(*bar);
        m_widgets.titleBar = bar;
    }
    m_window.setFixedSize(layout::pixels(row).size() + QSize(0, m_clientTop));
}

void FormBuilder::createRollAndTotal()
{
    constexpr const Control &roll = layout::row(Role::RollButton);
    // A graphical button, as the choices are: its face is its white whatever the style.
    auto *button = keep(new GraphicalButton(Qt::AlignCenter, &m_window), roll);
    button->setText(text(roll.caption));
    lay(*button, roll);
    // Neither the default nor the cancel button: Enter and Escape do not roll.
    button->setAutoDefault(false);
    button->setDefault(false);
    m_widgets.rollButton = button;

    constexpr const Control &totalRow = layout::row(Role::Total);
    auto *total = new TotalLabel(&m_window);
    total->setText(text(totalRow.caption));
    lay(*total, totalRow);
    total->setAlignment(Qt::AlignCenter);
    total->setFrameStyle(QFrame::Box | QFrame::Plain);
    total->setLineWidth(1);
    total->setAutoFillBackground(true);
    m_widgets.total = total;
}

FormBuilder::Group FormBuilder::createGroup(const Control &groupRow)
{
    auto *box = new GroupFrame(&m_window);
    lay(*box, groupRow);
    Group group {new QButtonGroup(&m_window), nullptr};
    for (const Control &row : layout::controls) {
        if (row.in != groupRow.role)
            continue;
        if (row.look.kind == looks::Kind::Choice) {
            // The option array has its choices' name, less their index.
            group.choices->setObjectName(text(row.name));
            auto *button = keep(new ChoiceButton(text(row.caption), box), row);
            lay(*button, row);
            group.choices->addButton(button, row.index);
            // The designed state; set before anything is connected, so it runs no operation.
            if (row.look.selected)
                button->setChecked(true);
            button->keepTabStopOnSelected();
        } else if (row.look.kind == looks::Kind::Field) {
            group.field = keep(new TextField(text(row.caption), box), row);
            lay(*group.field, row);
            group.field->setAlignment(Qt::AlignCenter);
        }
    }
    return group;
}

void FormBuilder::createHiddenLabels()
{
    const auto hidden = [this](const Control &row) {
        auto *label = new QLabel(text(row.caption), &m_window);
        lay(*label, row);
        label->hide();
        return label;
    };
    m_widgets.sidesLabel = hidden(layout::row(Role::SidesLabel));
    m_widgets.countLabel = hidden(layout::row(Role::CountLabel));
}

void FormBuilder::setTabOrder()
{
    // Group boxes and labels take no focus, so they have no place in the Tab order.
    auto stops = m_built;
    stops.removeIf([](const auto &built) { return built.first->tab == layout::none; });
    std::sort(stops.begin(), stops.end(),
        [](const auto &a, const auto &b) { return a.first->tab < b.first->tab; });
    QWidget *previous = nullptr;
    for (const auto &[row, widget] : stops) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        else
            widget->setFocus(); // the first that can take the focus has it when the window opens
        previous = widget;
    }
}
