#include "platform/FontPreload.h"
#include "platform/RuntimeServices.h"
#include "window/Form1.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {
// Qt aborts when it finds no display; a player starting us from a bare terminal deserves a
// sentence instead. An explicitly chosen platform (offscreen, say) is left to Qt.
bool displayMissing()
{
    const auto unset = [](const char *name) {
        const char *value = std::getenv(name);
        return !value || !*value;
    };
    return unset("QT_QPA_PLATFORM") && unset("DISPLAY") && unset("WAYLAND_DISPLAY");
}
} // namespace

int main(int argc, char *argv[])
{
    if (displayMissing()) {
        std::fputs("quellmark-dice: no display to show the window on (neither DISPLAY nor "
                   "WAYLAND_DISPLAY is set)\n",
            stderr);
        return 1;
    }
    // The font configuration is read on a thread of its own while the application connects to
    // the display; waiting for it before the window asks for its fonts keeps Qt from reading it
    // a second time alongside.
    FontPreload fonts;
    QApplication application(argc, argv);
    fonts.wait();
    QApplication::setApplicationName(QStringLiteral(DICE_PROGRAM));
    QApplication::setApplicationVersion(QStringLiteral(DICE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(DICE_APP_ID));

    RuntimeServices services;
    Form1 form(services);
    form.show();
    return application.exec();
}
