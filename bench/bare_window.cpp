// The yardstick for start-up: a bare Qt Widgets window with one button and one label.
#include "window_layout.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    using namespace window_layout; // where the program's window puts Roll and the total
    window.resize(windowWidth, windowHeight);
    auto *button = new QPushButton(QStringLiteral("Roll"), &window);
    button->setGeometry(Command1Left, Command1Top, Command1Width, Command1Height);
    auto *label = new QLabel(QStringLiteral("0"), &window);
    label->setGeometry(ResultLeft, ResultTop, ResultWidth, ResultHeight);
    window.show();
    return application.exec();
}
