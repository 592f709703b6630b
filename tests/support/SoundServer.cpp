#include "support/SoundServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstring>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// WirePlumber's usual configuration asks the session bus for device reservation, the portal and
// Bluetooth, and exits when there is no bus. A null sink needs none of them.
constexpr char wirePlumberMain[] = R"(load_module("metadata")
default_access.properties["enable-flatpak-portal"] = false
default_access.enable()
device_defaults.enable()
stream_defaults.enable()
load_script("intended-roles.lua")
load_script("suspend-node.lua")
)";

// True when a server listens on the Unix socket at `path`. The file alone does not say so: a
// server that was killed leaves its socket behind.
bool acceptsConnections(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    if (name.size() >= qsizetype(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool connected
        = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

void writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

} // namespace

SoundServer::SoundServer(Kind kind)
    : m_kind(kind)
{
    QDir root(m_root.path());
    // runtime/pulse is made here, before any server or client starts: libpulse's clients (pactl,
    // the recorder, the players) make it when it is missing, and pipewire-pulse, which checks
    // for it and then makes it, gives up ("File exists") when a client made it in between.
    for (const QString &folder : {QStringLiteral("runtime"), QStringLiteral("runtime/pulse")}) {
        root.mkpath(folder);
        QFile::setPermissions(root.filePath(folder),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    root.mkpath(QStringLiteral("home"));
    writeFile(root.filePath(QStringLiteral("config/wireplumber/main.lua.d/90-enable-all.lua")),
        wirePlumberMain);
    writeFile(root.filePath(QStringLiteral("config/wireplumber/bluetooth.lua.d/90-enable-all.lua")),
        "-- no Bluetooth\n");
}

SoundServer::~SoundServer()
{
    stop();
}

SoundServer::Kind SoundServer::kindNamed(const QString &name)
{
    return name == QLatin1String("pulseaudio") ? Kind::PulseAudio : Kind::PipeWire;
}

QStringList SoundServer::missingPrograms(Kind kind)
{
    const QStringList needed = kind == Kind::PipeWire
        ? QStringList {QStringLiteral("pipewire"), QStringLiteral("pipewire-pulse"),
            QStringLiteral("wireplumber"), QStringLiteral("pactl")}
        : QStringList {QStringLiteral("pulseaudio"), QStringLiteral("pactl")};
    QStringList missing;
    for (const QString &program : needed) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing << program;
    }
    return missing;
}

QProcessEnvironment SoundServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QDir root(m_root.path());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), root.filePath(QStringLiteral("state")));
    // No session bus, and none to be started for us from an X display.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "PULSE_SERVER", "PULSE_SINK",
             "PIPEWIRE_REMOTE", "SDL_AUDIODRIVER", "AUDIODEV"})
        env.remove(QString::fromLatin1(name));
    return env;
}

bool SoundServer::startProcess(const QString &program, const QStringList &arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment());
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardOutputFile(
        QDir(m_root.path()).filePath(QStringLiteral("server.log")), QIODevice::Append);
    // A test killed from outside (a ctest timeout) takes its servers with it, frozen or not.
    // Each server process is a process group of its own: the kernel hangs up (SIGHUP) every
    // process of a group that is left without a parent in another group while one of them is
    // stopped, and the test's own group is left so whenever the shell that started it ends
    // first (a job in the background). A frozen server would then die, as no hung server does.
    process->setChildProcessModifier([parent = ::getpid()] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(1);
        ::setpgid(0, 0);
    });
    process->start(program, arguments);
    if (!process->waitForStarted(5000))
        return false;
    m_processes.push_back(std::move(process));
    return true;
}

bool SoundServer::waitFor(const std::function<bool()> &ready, int milliseconds) const
{
    const QDeadlineTimer deadline(milliseconds);
    while (!ready()) {
        if (deadline.hasExpired() || !running())
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool SoundServer::start(QString *error)
{
    stop();
    // The session manager remembers a muted sink across restarts.
    QDir(QDir(m_root.path()).filePath(QStringLiteral("state"))).removeRecursively();
    const QDir runtime(QDir(m_root.path()).filePath(QStringLiteral("runtime")));
    auto fail = [&](const QString &why) {
        if (error)
            *error = why + QStringLiteral("; the server's log ends:\n") + logEnd();
        kill();
        return false;
    };
    const QStringList missing = missingPrograms(m_kind);
    if (!missing.isEmpty())
        return fail(QStringLiteral("not installed: ") + missing.join(QStringLiteral(", ")));

    if (m_kind == Kind::PipeWire) {
        if (!startProcess(QStringLiteral("pipewire"), {}))
            return fail(QStringLiteral("pipewire did not start"));
        // The session manager exits when PipeWire does not answer it, and without it the null sink
        // never becomes the default.
        if (!waitFor(
                [&] { return acceptsConnections(runtime.filePath(QStringLiteral("pipewire-0"))); },
                10'000))
            return fail(QStringLiteral("pipewire did not listen on its socket"));
        if (!startProcess(QStringLiteral("wireplumber"), {})
            || !startProcess(QStringLiteral("pipewire-pulse"), {}))
            return fail(QStringLiteral("wireplumber or pipewire-pulse did not start"));
    } else {
        // As root PulseAudio only warns that it is meant for users; -n reads no default script.
        if (!startProcess(QStringLiteral("pulseaudio"),
                {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                    QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                    QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                    QStringLiteral("module-native-protocol-unix auth-anonymous=1"),
                    QStringLiteral("-L"), QStringLiteral("module-suspend-on-idle timeout=1")}))
            return fail(QStringLiteral("pulseaudio did not start"));
    }
    if (!waitFor([&] { return pactl({QStringLiteral("info")}).has_value(); }, 10'000))
        return fail(QStringLiteral("the server did not answer pactl"));
    if (!pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
            QStringLiteral("sink_name=dice-null")}))
        return fail(QStringLiteral("no null sink"));
    const auto isDefault = [&] {
        pactl({QStringLiteral("set-default-sink"), QStringLiteral("dice-null")});
        return pactl({QStringLiteral("get-default-sink")}).value_or(QString()).trimmed()
            == QLatin1String("dice-null");
    };
    if (!waitFor(isDefault, 10'000))
        return fail(QStringLiteral("the null sink did not become the default"));
    if (m_kind == Kind::PulseAudio) {
        // PulseAudio's null sink, with nothing playing, renders two seconds at a time, and a
        // stream that starts then waits for the rest of that step; a device sink rewinds and
        // plays it at once. A stream of silence keeps the null sink stepping in 10 ms, as a
        // device would.
        if (!startProcess(QStringLiteral("pacat"),
                {QStringLiteral("--playback"), QStringLiteral("--device=dice-null"),
                    QStringLiteral("--latency-msec=10"), QStringLiteral("--raw"),
                    QStringLiteral("--format=s16le"), QStringLiteral("--rate=44100"),
                    QStringLiteral("--channels=2"), QStringLiteral("--stream-name=keep-alive"),
                    QStringLiteral("/dev/zero")}))
            return fail(QStringLiteral("no keep-alive stream"));
        m_keepAlive = m_processes.back().get();
        if (!stepWithKeepAlive())
            return fail(QStringLiteral("the null sink did not run with the keep-alive stream"));
    }
    return true;
}

bool SoundServer::stepWithKeepAlive()
{
    // The step already begun ends now, and the next ones are the keep-alive stream's.
    pactl({QStringLiteral("suspend-sink"), QStringLiteral("dice-null"), QStringLiteral("1")});
    pactl({QStringLiteral("suspend-sink"), QStringLiteral("dice-null"), QStringLiteral("0")});
    return waitFor([&] { return sinkState() == QLatin1String("RUNNING"); }, 10'000);
}

void SoundServer::noteEnded() const
{
    // QProcess learns that a process has ended from its event loop or in a wait, and these
    // tests run no event loop: a server process that died would still be "running".
    for (const auto &process : m_processes) {
        if (process->state() == QProcess::Running)
            process->waitForFinished(0);
    }
}

QString SoundServer::logEnd() const
{
    QFile log(QDir(m_root.path()).filePath(QStringLiteral("server.log")));
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(log.readAll().right(2000));
}

bool SoundServer::running() const
{
    noteEnded();
    if (m_processes.empty())
        return false;
    for (const auto &process : m_processes) {
        if (process->state() != QProcess::Running)
            return false;
    }
    return true;
}

QString SoundServer::processStates() const
{
    noteEnded();
    QStringList states;
    for (const auto &process : m_processes) {
        const QString name = QFileInfo(process->program()).fileName();
        if (process->state() != QProcess::NotRunning) {
            states << name + QStringLiteral(" running");
        } else if (process->exitStatus() == QProcess::CrashExit) {
            // Qt keeps the signal's number as the exit code.
            states << name
                    + QStringLiteral(" ended by signal %1 (%2)")
                          .arg(process->exitCode())
                          .arg(QString::fromLocal8Bit(::strsignal(process->exitCode())));
        } else {
            states << name + QStringLiteral(" ended with status %1").arg(process->exitCode());
        }
    }
    return states.join(QStringLiteral(", ")) + QStringLiteral("; the server's log ends:\n")
        + logEnd();
}

void SoundServer::signalServer(int signal) const
{
    for (const auto &process : m_processes) {
        // The keep-alive stream is a client, not the server.
        if (process.get() == m_keepAlive)
            continue;
        // A process that has ended has no id (0 would name our own process group).
        if (const qint64 pid = process->processId(); pid > 0)
            ::kill(pid_t(pid), signal);
    }
}

void SoundServer::freeze()
{
    signalServer(SIGSTOP);
    m_frozen = true;
}

bool SoundServer::thaw()
{
    if (!m_frozen)
        return true;
    signalServer(SIGCONT);
    m_frozen = false;
    if (!waitFor([&] { return pactl({QStringLiteral("info")}).has_value(); }, 10'000))
        return false;
    // Stopped, PulseAudio's null sink fell out of the keep-alive stream's steps.
    return !m_keepAlive || stepWithKeepAlive();
}

void SoundServer::kill()
{
    for (const auto &process : m_processes)
        process->kill();
    for (const auto &process : m_processes)
        process->waitForFinished(5000);
    m_processes.clear();
    m_frozen = false;
    m_keepAlive = nullptr;
}

void SoundServer::stop()
{
    // A stopped process would end only once continued.
    if (m_frozen)
        signalServer(SIGCONT);
    m_frozen = false;
    m_keepAlive = nullptr;
    // The pulse front end first, then the session manager, then PipeWire itself.
    for (auto it = m_processes.rbegin(); it != m_processes.rend(); ++it) {
        (*it)->terminate();
        if (!(*it)->waitForFinished(3000))
            (*it)->kill();
        (*it)->waitForFinished(3000);
    }
    m_processes.clear();
}

std::optional<QString> SoundServer::pactl(const QStringList &arguments) const
{
    QProcess process;
    process.setProcessEnvironment(environment());
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

QString SoundServer::sinkState() const
{
    const QStringList lines
        = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")})
              .value_or(QString())
              .split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.value(1) == QLatin1String("dice-null"))
            return fields.value(4).trimmed();
    }
    return {};
}
