#include "platform/Os.h"
#include "platform/RuntimeServices.h"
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
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral(DICE_PROGRAM));
    QApplication::setApplicationVersion(QStringLiteral(DICE_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(DICE_APP_ID));

    RuntimeServices services;
    Form1 form(services);
    form.show();
    return application.exec();
}
