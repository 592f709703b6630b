// The screen as KWin shows it, saved as PNG: KWin's ScreenShot2 interface writes the pixels
// into a pipe and answers with their layout. KWin must run with
// KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1, since this program is no desktop file of its own.
//
//   kwin_screenshot FILE.png
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kwin_screenshot FILE.png\n");
        return 2;
    }
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        return 1;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"),
        QStringLiteral("/org/kde/KWin/ScreenShot2"), QStringLiteral("org.kde.KWin.ScreenShot2"),
        QStringLiteral("CaptureWorkspace"));
    call << QVariantMap {{QStringLiteral("include-cursor"), false}}
         << QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]));
    close(ends[1]);
    // KWin answers with the pixels' layout and writes them from a thread of its own: they are
    // read once the answer says how many there are. The message keeps a copy of the pipe's
    // writing end, so the end of the data is its length, not the end of the pipe.
    const QDBusReply<QVariantMap> reply
        = QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
    if (!reply.isValid()) {
        std::fprintf(stderr, "kwin_screenshot: %s\n", qPrintable(reply.error().message()));
        return 1;
    }
    const QVariantMap layout = reply.value();
    const int height = layout.value(QStringLiteral("height")).toInt();
    const int stride = layout.value(QStringLiteral("stride")).toInt();
    const qsizetype expected = qsizetype(height) * stride;
    QByteArray pixels(expected, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < expected) {
        pollfd ready {ends[0], POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0)
            break;
        const ssize_t n = read(ends[0], pixels.data() + got, size_t(expected - got));
        if (n > 0)
            got += n;
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(ends[0]);
    if (got < expected) {
        std::fprintf(
            stderr, "kwin_screenshot: %lld of %lld bytes\n", qlonglong(got), qlonglong(expected));
        return 1;
    }
    const QImage image(reinterpret_cast<const uchar *>(pixels.constData()),
        layout.value(QStringLiteral("width")).toInt(), height, stride,
        QImage::Format(layout.value(QStringLiteral("format")).toInt()));
    if (image.isNull() || !image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "kwin_screenshot: no picture\n");
        return 1;
    }
    return 0;
}
