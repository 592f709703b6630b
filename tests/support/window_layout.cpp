// Prints where the real window puts its controls, for the tests and benchmarks that look at the
// window from outside (its pixels, clicks into it): built from the same table as the program,
// on the offscreen platform, so that no number is typed twice.
//
//   window_layout [--header] [-platform offscreen]
//
// Without --header, lines a shell sources:
//   dice_version=1.0.0
//   window_size=(553 290)                        the client area, in window pixels
//   rect_Command1=(248 88 97 97)                 left top width height, in the client area
//   rect_Tip_4=(...)                             an option array's member: Tip(4)
// With --header, the same as C++ constants in namespace window_layout.
#include "support/QuietServices.h"
#include "window/Form1.h"

#include <QApplication>
#include <QRegularExpression>
#include <QWidget>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    const bool header = argc > 1 && std::strcmp(argv[1], "--header") == 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QuietServices services;
    Form1 form(services);
    form.show();
    QApplication::processEvents();

    const QSize size = form.size();
    if (header) {
        std::printf("#pragma once\nnamespace window_layout {\n");
        std::printf(
            "constexpr int windowWidth = %d, windowHeight = %d;\n", size.width(), size.height());
    } else {
        std::printf("dice_version=%s\n", DICE_VERSION);
        std::printf("window_size=(%d %d)\n", size.width(), size.height());
    }
    static const QRegularExpression notAName(QStringLiteral("[^A-Za-z0-9]+"));
    for (const QWidget *widget : form.findChildren<QWidget *>()) {
        QString name = widget->objectName();
        if (name.isEmpty() || name.startsWith(u"qt_"))
            continue;
        name.replace(notAName, QStringLiteral("_"));
        while (name.endsWith(u'_'))
            name.chop(1);
        const QRect rect(widget->mapTo(&form, QPoint()), widget->size());
        const QByteArray key = name.toLatin1();
        if (header)
            std::printf("constexpr int %sLeft = %d, %sTop = %d, %sWidth = %d, %sHeight = %d;\n",
                key.constData(), rect.x(), key.constData(), rect.y(), key.constData(), rect.width(),
                key.constData(), rect.height());
        else
            std::printf("rect_%s=(%d %d %d %d)\n", key.constData(), rect.x(), rect.y(),
                rect.width(), rect.height());
    }
    if (header)
        std::printf("} // namespace window_layout\n");
    return 0;
}
