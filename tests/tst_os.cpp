#include "platform/ExitDeadline.h"
#include "platform/Os.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <cstring>
#include <thread>

// The operating-system layer of the platform in use.
class tst_Os : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void libraries_data();
    void libraries();
    void executableDirectory();
    void sleepForLastsItsTime();
    void endWithin_data();
    void endWithin();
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
        QCOMPARE(os::findSymbol(nullptr, entry.constData()), nullptr);
        return;
    }
    QCOMPARE(os::findSymbol(opened, entry.constData()) != nullptr, found);
    // Opened again, the same library.
    QCOMPARE(os::openLibrary(library.constData()), opened);
}

void tst_Os::executableDirectory()
{
    const QString directory = QString::fromStdString(os::executableDirectory());
    QVERIFY(!directory.isEmpty());
    QCOMPARE(QDir(directory).canonicalPath(),
        QDir(QCoreApplication::applicationDirPath()).canonicalPath());
}

void tst_Os::sleepForLastsItsTime()
{
    // Generous bounds: the cadence itself is measured by the benchmarks.
    QElapsedTimer timer;
    timer.start();
    os::sleepFor(100);
    const qint64 elapsed = timer.nsecsElapsed() / 1'000'000;
    QVERIFY2(elapsed >= 100 && elapsed < 1000, qPrintable(QString::number(elapsed)));
}

void tst_Os::endWithin_data()
{
    QTest::addColumn<QString>("then");
    QTest::addColumn<int>("status");
    // The deadline's status, 7, after 300 ms of hanging; the program's own, 3, when it returns
    // long before its deadline of a minute.
    QTest::addRow("hangs") << "hang" << 7;
    QTest::addRow("returns") << "return" << 3;
}

void tst_Os::endWithin()
{
    QFETCH(QString, then);
    QFETCH(int, status);
    QProcess child;
    QElapsedTimer timer;
    timer.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--end-within"), then});
    QVERIFY(child.waitForStarted());
    QVERIFY2(child.waitForFinished(10'000), "the child did not end within 10 s");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), status);
    if (then == u"hang")
        QVERIFY2(timer.elapsed() >= 300, qPrintable(QString::number(timer.elapsed())));
}

int main(int argc, char *argv[])
{
    // The child of endWithin: arms a deadline, then hangs or returns.
    if (argc == 3 && std::strcmp(argv[1], "--end-within") == 0) {
        const bool hang = std::strcmp(argv[2], "hang") == 0;
        ::endWithin(hang ? std::chrono::milliseconds(300) : std::chrono::minutes(1), 7);
        while (hang)
            std::this_thread::sleep_for(std::chrono::hours(1));
        return 3;
    }
    QCoreApplication application(argc, argv);
    tst_Os test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_os.moc"
