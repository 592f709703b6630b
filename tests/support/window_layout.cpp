// Prints where the real window puts its controls, for the tests and benchmarks that look at the
// window from outside (its pixels, clicks into it): built from the same table as the program,
// on the offscreen platform, so that no number is typed twice.
//
//   window_layout [--header] [-platform offscreen]
//
// Without --header, lines a shell sources:
//   dice_version=1.0.0                            the project's version, and as Windows shows it
//   dice_display_version=1.00
//   window_size=(553 290)                        the client area, in window pixels
//   rect_Command1=(248 88 97 97)                 left top width height, in the client area
//   rect_Tip_4=(...)                             an option array's member: Tip(4)
//   count_choices=(KEz_1 ... KEz_8)              an option array's choices, top to bottom
//   die_choices=(Tip_4 ... Tip_0)
//   start_choices=(KEz_1 Tip_6)                  the choices selected when the window opens
//   roll_frames=10                               the totals a roll shows
// With --header, the same as C++ constants in namespace window_layout.
#include "dice/Roll.h"
#include "support/LayoutRows.h"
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
        std::printf(
            "dice_version=%s\ndice_display_version=%s\n", DICE_VERSION, DICE_DISPLAY_VERSION);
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
    // The choices by their shell names, as the rects above have them.
    const auto shellName = [](const layout::Control &row) {
        return QStringLiteral("%1_%2").arg(layoutrows::text(row.name)).arg(row.index).toLatin1();
    };
    QByteArray starting;
    for (const auto &[array, list] : {std::pair {layout::Role::CountChoice, "count_choices"},
             std::pair {layout::Role::DieChoice, "die_choices"}}) {
        QByteArray names;
        for (const layout::Control *row : layoutrows::choices(array)) {
            names += (names.isEmpty() ? "" : " ") + shellName(*row);
            if (row->look.selected)
                starting += (starting.isEmpty() ? "" : " ") + shellName(*row);
        }
        if (!header)
            std::printf("%s=(%s)\n", list, names.constData());
    }
    if (header) {
        std::printf("constexpr int rollFrames = %d;\n", Roll::frames);
        std::printf("} // namespace window_layout\n");
    } else {
        std::printf("start_choices=(%s)\nroll_frames=%d\n", starting.constData(), Roll::frames);
    }
    return 0;
}
