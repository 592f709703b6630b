// Preloaded into a Qt Widgets program by bench_startup: reports when the program's first
// top-level window has been painted whole for the first time, and the resident memory then, and
// ends the program.
// The program itself is not changed: the probe stands in for QApplication::exec(), installs an
// event filter and hands over to the real exec().
//
// Reads BENCH_T0_NS (CLOCK_MONOTONIC nanoseconds taken just before exec) and writes
// "<milliseconds since then> <resident KiB>" to the file named by BENCH_REPORT.

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <ctime>
#include <dlfcn.h>

namespace {

long long monotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

long long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_done && event->type() == QEvent::Paint && watched->isWidgetType()
            && static_cast<QWidget *>(watched)->isWindow()) {
            m_done = true;
            // The window's paint comes first and its children's follow in the same pass; a
            // zero timer fires when the whole first frame has been painted and flushed.
            QTimer::singleShot(0, qApp, [] {
                const long long elapsedNs = monotonicNs() - std::atoll(std::getenv("BENCH_T0_NS"));
                QFile report(QString::fromLocal8Bit(std::getenv("BENCH_REPORT")));
                if (report.open(QIODevice::WriteOnly)) {
                    report.write(QByteArray::number(double(elapsedNs) / 1e6, 'f', 3) + ' '
                        + QByteArray::number(residentKiB()) + '\n');
                }
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

} // namespace

int QApplication::exec()
{
    using Exec = int (*)();
    static const auto real
        = reinterpret_cast<Exec>(dlvsym(RTLD_NEXT, "_ZN12QApplication4execEv", "Qt_6"));
    static FirstPaint probe;
    if (std::getenv("BENCH_T0_NS") && std::getenv("BENCH_REPORT"))
        qApp->installEventFilter(&probe);
    return real ? real() : 1;
}
