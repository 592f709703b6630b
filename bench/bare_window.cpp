// The yardstick for start-up: a bare Qt Widgets window with one button and one label.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(553, 290);
    auto *button = new QPushButton(QStringLiteral("Roll"), &window);
    button->setGeometry(248, 88, 97, 97);
    auto *label = new QLabel(QStringLiteral("0"), &window);
    label->setGeometry(384, 88, 153, 97);
    window.show();
    return application.exec();
}
