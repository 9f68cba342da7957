#pragma once
// The dynamic-ID registration: tells the directory service ([directory] BaseURL of stock.ini)
// every 241 seconds that this machine, known by its server ID, is reachable at its current public
// address. Off when no directory service is configured. Touches no database.
#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace dserver {

// The server ID: a stable 32-bit number derived from the machine's id (/etc/machine-id), as
// decimal text. Empty when the machine has no id.
QString ServerId();
// The number for a given machine id text (the first four bytes of its SHA-256, big-endian).
quint32 ServerIdFromMachineId(const QByteArray& machineId);

// The directory service's answer: success when the root's child "result" says "Success" (any
// letter case); "ip" is the text to show.
struct RegistrationReply {
    bool success = false;
    QString text;
};
RegistrationReply ParseRegistrationReply(const QByteArray& xml);

class RegistrationThread {
public:
    // Called on the registration thread after every answer; the window marshals it to its thread.
    using Callback = std::function<void(const RegistrationReply&)>;
    RegistrationThread() = default;
    ~RegistrationThread();

    // Starts the loop unless `baseUrl` is empty (then false). `folder` receives bindip.xml.
    bool start(const QString& baseUrl, const QString& serverId, const QString& folder, Callback callback,
               int intervalSeconds = 241);
    // Asks the loop to end and waits for it (at most about a second, or the fetch timeout).
    void stop();
    bool isRunning() const { return m_thread.joinable(); }

    // One registration, as the loop makes it; false when the fetch failed (no display change).
    static bool RegisterOnce(const QString& baseUrl, const QString& serverId, const QString& folder, RegistrationReply* reply);

private:
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};

}  // namespace dserver
