#include "platform/FontPreload.h"
#include "platform/Os.h"
#include "platform/ProcessEnd.h"
#include "platform/RuntimeServices.h"
#include "platform/SoundPreload.h"
#include "window/Form1.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Qt aborts when it cannot reach a display; a player starting us from a bare terminal or a
    // lost session deserves a sentence instead.
    if (const std::string problem = os::prepareWindowSystem(); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", DICE_PROGRAM, problem.c_str());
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
    // Asked to end by the system, the program ends as its close box would end it: a roll stops
    // at its next event pump, and the status is 0.
    os::onEndRequest(&form, [&form] { form.close(); });
    form.show();
    prepareSoundAfterFirstFrame(form.windowHandle());
    const int status = application.exec();
    // The window is closed and the event loop is back: what is left to do is taking things
    // down, and Qt's Wayland client can crash or deadlock as it takes down its connection (its
    // event thread destroys a locked mutex, or waits in wl_display_read_events for a read that
    // is never made). The process ends here instead, with its status.
    endProcess(status);
}
