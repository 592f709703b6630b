#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

/// A private sound server for the tests, as root or not, with no session bus and no device:
/// PipeWire with pipewire-pulse and WirePlumber, or PulseAudio, in folders of its own, with a
/// null sink "dice-null" as the default sink. Only the processes started here are ever stopped.
class SoundServer
{
public:
    enum class Kind { PipeWire, PulseAudio };

    explicit SoundServer(Kind kind);
    ~SoundServer();
    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    /// The kind named "pipewire" or "pulseaudio"; PipeWire for anything else.
    static Kind kindNamed(const QString &name);
    /// The programs this kind needs that are not installed, by name.
    static QStringList missingPrograms(Kind kind);

    /// Starts the server and its null sink, in the same folders as before, with the session
    /// manager's remembered volumes forgotten; false with `error` set when it did not come up.
    bool start(QString *error);
    /// Ends every process of the server at once, as a crash would.
    void kill();
    /// Stops the server in order.
    void stop();
    bool running() const;
    /// Each process of the server and its state ("pipewire running, wireplumber ended by signal
    /// 9 (Killed), ..."), then the end of the server's log, for a failure to name.
    QString processStates() const;
    /// Holds every process of the server still (SIGSTOP), as a hung server: its sockets accept
    /// connections and answer nothing.
    void freeze();
    /// Lets them go on (SIGCONT); true once the server answers pactl again and its null sink
    /// runs as after start().
    bool thaw();

    /// The environment in which a client reaches this server and no other.
    QProcessEnvironment environment() const;
    /// Runs pactl against the server; its standard output, or nothing when it failed.
    std::optional<QString> pactl(const QStringList &arguments) const;
    /// The state of the null sink as pactl lists it ("RUNNING", "IDLE", "SUSPENDED").
    QString sinkState() const;

private:
    bool startProcess(const QString &program, const QStringList &arguments);
    bool waitFor(const std::function<bool()> &ready, int milliseconds) const;
    void signalServer(int signal) const;
    void noteEnded() const;
    QString logEnd() const;
    bool stepWithKeepAlive();

    const Kind m_kind;
    QTemporaryDir m_root;
    std::vector<std::unique_ptr<QProcess>> m_processes;
    bool m_frozen = false;
    const QProcess *m_keepAlive = nullptr; // PulseAudio's stream of silence into the null sink
};
