// What KWin shows of a new window, from its start on: starts PROGRAM and keeps four captures of
// KWin's ScreenShot2 interface in flight for SECONDS, each the picture of one of KWin's frames,
// cut to the window's client area at X,Y (WIDTH x HEIGHT) and the TOP rows of its frame above it.
// For each picture that differs from the one before it prints one line, "MS FRAME CLIENT
// UNSETTLED" (ShownPictures.h), MS being when KWin answered, in milliseconds from the start;
// IGNORE is x,y,width,height within the client area. KWin must run with
// KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1. Exits 1 when no capture came.
//
//   kwin_frames PROGRAM SECONDS X Y WIDTH HEIGHT TOP IGNORE
#include "ShownPictures.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

struct Capture
{
    QRect area;
    QElapsedTimer clock;
    bool started = false;
    bool stopping = false;
    int inFlight = 0;
    shown::Picture before;
    std::vector<shown::Seen> seen;

    // The whole screen's pixels from `fd`, as the answer's layout says, cut to the area.
    bool read(int fd, const QVariantMap &layout, shown::Picture &into) const
    {
        const int height = layout.value(QStringLiteral("height")).toInt();
        const int stride = layout.value(QStringLiteral("stride")).toInt();
        QByteArray pixels(qsizetype(height) * stride, Qt::Uninitialized);
        qsizetype got = 0;
        while (got < pixels.size()) {
            pollfd ready {fd, POLLIN, 0};
            if (poll(&ready, 1, 5000) <= 0)
                return false;
            const ssize_t n = ::read(fd, pixels.data() + got, size_t(pixels.size() - got));
            if (n > 0)
                got += n;
            else if (n == 0 || errno != EINTR)
                return false;
        }
        const QImage screen = QImage(reinterpret_cast<const uchar *>(pixels.constData()),
            layout.value(QStringLiteral("width")).toInt(), height, stride,
            QImage::Format(layout.value(QStringLiteral("format")).toInt()))
                                  .copy(area)
                                  .convertToFormat(QImage::Format_RGB32);
        if (screen.size() != area.size())
            return false;
        into.clear();
        for (int y = 0; y < screen.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(screen.constScanLine(y));
            for (int x = 0; x < screen.width(); ++x)
                into.push_back(line[x] & 0xffffff);
        }
        return true;
    }

    void ask()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
            QStringLiteral("/org/kde/KWin/ScreenShot2"), QStringLiteral("org.kde.KWin.ScreenShot2"),
            QStringLiteral("CaptureWorkspace"));
        call << QVariantMap {{QStringLiteral("include-cursor"), false}}
             << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]));
        ::close(ends[1]);
        const bool afterStart = started;
        auto *watcher
            = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000));
        ++inFlight;
        const int fd = ends[0];
        QObject::connect(
            watcher, &QDBusPendingCallWatcher::finished, watcher, [this, watcher, fd, afterStart] {
                --inFlight;
                const QDBusPendingReply<QVariantMap> reply = *watcher;
                watcher->deleteLater();
                shown::Picture picture;
                if (reply.isValid() && read(fd, reply.value(), picture)) {
                    if (!afterStart) {
                        before = std::move(picture);
                    } else if (seen.empty() || picture != seen.back().pixels) {
                        seen.push_back({clock.nsecsElapsed() / 1e6, std::move(picture)});
                    }
                }
                ::close(fd);
                if (!stopping)
                    ask();
            });
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 9) {
        std::fprintf(stderr, "usage: kwin_frames PROGRAM SECONDS X Y WIDTH HEIGHT TOP IGNORE\n");
        return 2;
    }
    shown::Area area {std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};
    if (std::sscanf(argv[8], "%d,%d,%d,%d", &area.ignoreX, &area.ignoreY, &area.ignoreWidth,
            &area.ignoreHeight)
        != 4)
        return 2;
    Capture capture;
    capture.area = QRect(
        std::atoi(argv[3]), std::atoi(argv[4]) - area.top, area.width, area.height + area.top);
    // The picture before the start first, alone; then the program, with the captures in flight.
    capture.ask();
    QProcess program;
    QTimer::singleShot(300, &application, [&] {
        if (capture.before.empty()) {
            std::fprintf(stderr, "kwin_frames: no capture of the screen\n");
            QCoreApplication::exit(1);
            return;
        }
        capture.started = true;
        capture.clock.start();
        program.start(QString::fromLocal8Bit(argv[1]), {});
        for (int i = 1; i < 4; ++i)
            capture.ask();
    });
    QTimer::singleShot(
        int(std::atof(argv[2]) * 1000) + 300, &application, [&] { capture.stopping = true; });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &application, [&] {
        if (capture.stopping && capture.inFlight == 0)
            QCoreApplication::exit(0);
    });
    poll.start(10);
    const int status = QCoreApplication::exec();
    program.terminate();
    program.waitForFinished(5000);
    if (status != 0 || capture.seen.empty())
        return 1;
    shown::print(area, capture.before, capture.seen);
    return 0;
}
