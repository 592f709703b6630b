// What the window's thread answers while a roll holds it in the cue or a pause: the calls that
// reach Qt's AT-SPI bridge, and nothing else. A stand-in for the bridge answers on a connection
// named as Qt names its own; run on a session bus of its own (dbus-run-session).

#include "platform/AccessibilityBus_linux.h"
#include "platform/Module1.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Registered where the bridge registers what answers on the bus.
class Answering : public QDBusVirtualObject
{
public:
    using QDBusVirtualObject::QDBusVirtualObject;
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return false; }
    int userEvents = 0;
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            ++userEvents;
        return QDBusVirtualObject::event(event);
    }
};

// Whether a queued call to `receiver` ran, and whether it ran while the thread was held.
struct Queued
{
    bool ran = false;
    bool ranHeld = false;
};

std::atomic<bool> held = false;

void queue(QObject *receiver, Queued &call)
{
    QMetaObject::invokeMethod(
        receiver,
        [&call] {
            call.ran = true;
            call.ranHeld = held;
        },
        Qt::QueuedConnection);
}

// An event of another kind, as a key the bridge has let through waits for the next pump.
class Counting : public QObject
{
public:
    using QObject::QObject;
    int userEvents = 0;
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            ++userEvents;
        return QObject::event(event);
    }
};

// Calls that come one after the other while the thread is held, as a screen reader asks its
// next question once it has the answer to the last: each is queued from another thread once the
// one before has been answered.
class Questions
{
public:
    Questions(QObject *receiver, int count)
        : m_count(count)
        , m_asking([this, receiver] { ask(receiver); })
    { }
    ~Questions()
    {
        answeredHeld();
        m_asking.join();
    }
    // How many were answered while the thread was held; once it is free again, the event loop
    // answers the rest.
    int answeredHeld()
    {
        for (;;) {
            {
                const std::lock_guard lock(m_mutex);
                if (m_answered == m_count)
                    return m_answeredHeld;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
    }

private:
    void ask(QObject *receiver)
    {
        for (int i = 0; i < m_count; ++i) {
            QMetaObject::invokeMethod(
                receiver,
                [this] {
                    const std::lock_guard lock(m_mutex);
                    ++m_answered;
                    m_answeredHeld += held ? 1 : 0;
                    m_changed.notify_all();
                },
                Qt::QueuedConnection);
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [&] { return m_answered > i; });
        }
    }

    const int m_count;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_answered = 0;
    int m_answeredHeld = 0;
    std::thread m_asking; // last: it starts at once
};

} // namespace

class tst_AccessibilityBus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void answeredWhileHeld_data();
    void answeredWhileHeld();
    void nothingToAnswer();

private:
    QObject m_bridge;
    Answering *m_answering = nullptr;
    Counting *m_part = nullptr;
};

void tst_AccessibilityBus::initTestCase()
{
    QDBusConnection bus
        = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("a11y"));
    QVERIFY2(bus.isConnected(), "no session bus: run under dbus-run-session");
    m_answering = new Answering(&m_bridge);
    m_part = new Counting(m_answering); // as the bridge's key handling is a child of it
    QVERIFY(bus.registerVirtualObject(
        QStringLiteral("/org/a11y/atspi/accessible"), m_answering, QDBusConnection::SubPath));
    QVERIFY(accessibilitybus::listening());
}

void tst_AccessibilityBus::cleanupTestCase()
{
    QDBusConnection bus(QStringLiteral("a11y"));
    bus.unregisterObject(QStringLiteral("/org/a11y/atspi/accessible"));
    QDBusConnection::disconnectFromBus(QStringLiteral("a11y"));
}

void tst_AccessibilityBus::answeredWhileHeld_data()
{
    QTest::addColumn<int>("milliseconds"); // a pause's, or 0: the cue
    QTest::addColumn<int>("questions"); // asked one after the other while held
    QTest::newRow("a pause") << 100 << 3;
    QTest::newRow("a pause shorter than a turn of answers") << 1 << 0;
    QTest::newRow("the cue") << 0 << 5;
}

// The pause holds the thread still for its length, and the cue until it has played, and both
// answer the bridge's calls meanwhile, all the wait long: those to what answers on the bus and
// to its parts, not those to any other object, nor events of another kind.
void tst_AccessibilityBus::answeredWhileHeld()
{
    QFETCH(int, milliseconds);
    QFETCH(int, questions);
    m_part->userEvents = 0;
    m_answering->userEvents = 0;
    Queued toAnswering;
    Queued toPart;
    Queued toOther;
    QObject other;
    queue(m_answering, toAnswering);
    queue(m_part, toPart);
    queue(&other, toOther);
    QCoreApplication::postEvent(m_part, new QEvent(QEvent::User));
    QCoreApplication::postEvent(m_answering, new QEvent(QEvent::User));

    QElapsedTimer timer;
    timer.start();
    held = true;
    Questions asked(m_answering, questions);
    if (milliseconds > 0) {
        Module1::Sleep(std::uint32_t(milliseconds));
    } else {
        // Played through SDL's device that takes sound at its pace and plays nothing.
        QTemporaryDir folder;
        QVERIFY(QFile::copy(QStringLiteral(CUE), folder.filePath(QStringLiteral("HAR233.WAV"))));
        const QString before = QDir::currentPath();
        QDir::setCurrent(folder.path());
        const std::int32_t played = Module1::PlaySoundA("HAR233.WAV", 0, 0);
        QDir::setCurrent(before);
        QCOMPARE(played, 1);
    }
    held = false;
    QVERIFY2(timer.elapsed() >= milliseconds, qPrintable(QString::number(timer.elapsed())));

    QVERIFY(toAnswering.ranHeld);
    QVERIFY(toPart.ranHeld);
    QVERIFY(!toOther.ran);
    QCOMPARE(m_part->userEvents, 0);
    QCOMPARE(m_answering->userEvents, 0);
    // The rest waits for the event pump.
    QCoreApplication::processEvents();
    QVERIFY(toOther.ran);
    QVERIFY(!toOther.ranHeld);
    QCOMPARE(m_part->userEvents, 1);
    QCOMPARE(m_answering->userEvents, 1);
    QCOMPARE(asked.answeredHeld(), questions);
}

// With nothing registered on the bus, nothing is answered and the pause is a plain one.
void tst_AccessibilityBus::nothingToAnswer()
{
    QDBusConnection bus(QStringLiteral("a11y"));
    bus.unregisterObject(QStringLiteral("/org/a11y/atspi/accessible"));
    const auto registerAgain = qScopeGuard([&] {
        bus.registerVirtualObject(
            QStringLiteral("/org/a11y/atspi/accessible"), m_answering, QDBusConnection::SubPath);
    });
    QVERIFY(!accessibilitybus::listening());
    Queued toAnswering;
    queue(m_answering, toAnswering);
    held = true;
    Module1::Sleep(20);
    held = false;
    QVERIFY(!toAnswering.ran);
    QCoreApplication::processEvents();
    QVERIFY(toAnswering.ran);
}

QTEST_GUILESS_MAIN(tst_AccessibilityBus)
#include "tst_accessibilitybus.moc"
