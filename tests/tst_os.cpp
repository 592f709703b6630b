#include "platform/Os.h"
#include "platform/ProcessEnd.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#ifdef Q_OS_LINUX
#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

// The operating-system layer of the platform in use.
class tst_Os : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void libraries_data();
    void libraries();
    void sleepForLastsItsTime();
    void endProcessSkipsTheTeardown();
#ifdef Q_OS_LINUX
    void waylandSocketByDefault();
#endif
};

void tst_Os::libraries_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("found");

#ifdef Q_OS_WIN
    QTest::addRow("kernel32 Sleep") << QByteArray("kernel32") << QByteArray("Sleep") << true;
    QTest::addRow("winmm.dll PlaySoundA")
        << QByteArray("winmm.dll") << QByteArray("PlaySoundA") << true;
    QTest::addRow("entry missing") << QByteArray("kernel32") << QByteArray("NoSuchEntry") << false;
    QTest::addRow("library missing")
        << QByteArray("no-such-library.dll") << QByteArray("Sleep") << false;
#else
    QTest::addRow("libc.so.6 strlen") << QByteArray("libc.so.6") << QByteArray("strlen") << true;
    QTest::addRow("entry missing")
        << QByteArray("libc.so.6") << QByteArray("no_such_entry") << false;
    // strlen does exist in libc, so only the library's name can make this row fail.
    QTest::addRow("library missing")
        << QByteArray("libno-such-library.so.1") << QByteArray("strlen") << false;
#endif
}

void tst_Os::libraries()
{
    QFETCH(QByteArray, library);
    QFETCH(QByteArray, entry);
    QFETCH(bool, found);

    void *opened = os::openLibrary(library.constData());
    if (!opened) {
        QVERIFY2(!found, "the library did not open");
        // With glibc a null handle is RTLD_DEFAULT: handed straight to dlsym, it would find strlen
        // in the "library missing" row. The null has to be answered before that.
        QCOMPARE(os::findSymbol(nullptr, entry.constData()), nullptr);
        return;
    }
    QCOMPARE(os::findSymbol(opened, entry.constData()) != nullptr, found);
    // Opened again, the same library.
    QCOMPARE(os::openLibrary(library.constData()), opened);
}

void tst_Os::sleepForLastsItsTime()
{
    // Generous bounds: the cadence itself is measured by the benchmarks.
    QElapsedTimer timer;
    timer.start();
    os::sleepFor(100);
    // The division drops the fraction, so a sleep of 99,999,999 ns counts as 99 ms and fails.
    const qint64 elapsed = timer.nsecsElapsed() / 1'000'000;
    QVERIFY2(elapsed >= 100 && elapsed < 1000, qPrintable(QString::number(elapsed)));
}

void tst_Os::endProcessSkipsTheTeardown()
{
    // The child writes into stdout's buffer, arms a teardown that would hang for good (an exit
    // handler and a static object's destructor), then ends: with its status, its output
    // written, at once.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--end-process")});
    QVERIFY(child.waitForStarted());
    // The limit turns a teardown that hangs into a failed test instead of a stuck run.
    QVERIFY2(child.waitForFinished(10'000), "the child did not end within 10 s");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 7);
    QCOMPARE(child.readAllStandardOutput(), QByteArray("written before the end"));
    QCOMPARE(child.readAllStandardError(), QByteArray());
}

namespace {
void hangForGood()
{
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
struct HangsWhenDestroyed
{
    ~HangsWhenDestroyed() { hangForGood(); }
};
} // namespace

#ifdef Q_OS_LINUX
void tst_Os::waylandSocketByDefault()
{
    // Asked for Wayland without WAYLAND_DISPLAY, the program looks where libwayland-client
    // looks: wayland-0 under XDG_RUNTIME_DIR, here a socket that listens.
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    const QByteArray socketPath = QFile::encodeName(runtime.filePath(QStringLiteral("wayland-0")));
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // Strictly less, to leave room for the terminating NUL that the copy below includes: with a
    // sun_path of 108 bytes, a path of 107 fits and one of 108 does not.
    QVERIFY(std::size_t(socketPath.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()) + 1);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(listening >= 0);
    const auto closed = qScopeGuard([&] { close(listening); });
    QCOMPARE(bind(listening, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    // A connection can wait in the backlog, so a client connects although nothing here calls
    // accept.
    QCOMPARE(listen(listening, 1), 0);

    const QByteArray names[] = {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY", "XDG_RUNTIME_DIR"};
    // An empty optional marks a variable that was unset, which is restored differently from one
    // set to an empty value.
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> saved;
    for (const QByteArray &name : names)
        saved.emplace_back(name,
            qEnvironmentVariableIsSet(name.constData()) ? std::optional(qgetenv(name.constData()))
                                                        : std::nullopt);
    // A failing QCOMPARE returns from the function at once; the guard restores the environment on
    // that path too.
    const auto restored = qScopeGuard([&] {
        for (const auto &[name, value] : saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    });
    qputenv("QT_QPA_PLATFORM", "wayland");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("DISPLAY");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));

    QCOMPARE(QString::fromStdString(os::prepareWindowSystem()), QString());
}
#endif

int main(int argc, char *argv[])
{
    // The child of endProcessSkipsTheTeardown.
    if (argc == 2 && std::strcmp(argv[1], "--end-process") == 0) {
        // Being static, it is destroyed during exit, not when the block ends; a plain exit(7)
        // would hang here or in the handler registered next.
        static HangsWhenDestroyed hangs;
        std::atexit(&hangForGood);
        // Stdout is a pipe to the parent, so this text stays in the buffer until something flushes
        // it.
        std::fputs("written before the end", stdout);
        endProcess(7);
    }
    QCoreApplication application(argc, argv);
    tst_Os test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_os.moc"
