#pragma once
// Repeated failures at the service, counted per client address and, for logins, per operator
// name. After a failed login the next attempt of that name or address is refused until the
// workstation's login delay (LoginDelayMs: 0.25 s doubling up to 4 s) has passed; while a name or
// address that has failed has an attempt running, a second one is refused too, so parallel
// guesses cannot slip through together. An address that sent more than a few unknown tokens is
// slowed down the same way. A refused attempt is answered at once instead of holding a worker.
// A success of a name forgets the name's failures.
#include <QHash>
#include <QSet>
#include <QString>

#include <mutex>

namespace dserver {

class LoginThrottle {
public:
    // One login attempt: refused() when it must not run now; otherwise the attempt is reserved
    // until the object ends, with success() or failure() reported before.
    class Attempt {
    public:
        Attempt(LoginThrottle& throttle, const QString& name, const QString& address);
        ~Attempt();
        Attempt(const Attempt&) = delete;
        Attempt& operator=(const Attempt&) = delete;
        bool refused() const { return m_refused; }
        void failure();
        void success();

    private:
        LoginThrottle& m_throttle;
        QString m_name;
        QString m_address;
        bool m_refused = false;
        bool m_done = false;
    };

    // Unknown or expired tokens: false while `address` must wait after too many of them.
    bool tokenCheckAllowed(const QString& address);
    void noteUnknownToken(const QString& address);

    // Forgets every failure (an administrator's restart; tests between cases).
    void reset();

private:
    struct Failures {
        int count = 0;
        qint64 lastMs = 0;
    };
    qint64 waitFor(const QHash<QString, Failures>& map, const QString& key, qint64 now, int freeFailures = 0) const;
    void note(QHash<QString, Failures>& map, const QString& key, qint64 now);

    std::mutex m_mutex;
    QHash<QString, Failures> m_names;
    QHash<QString, Failures> m_addresses;
    QHash<QString, Failures> m_tokenAddresses;
    QSet<QString> m_namesInFlight;
    QSet<QString> m_addressesInFlight;
};

}  // namespace dserver
