#pragma once
// Repeated failed logins at the service, counted per operator name and per client address. After
// a failure the next attempt of that name or address is refused until the workstation's login
// delay (LoginDelayMs: 0.25 s doubling up to 4 s) has passed; a refused attempt is answered at
// once instead of holding a worker. A success of a name forgets the name's failures.
#include <QHash>
#include <QString>

#include <mutex>

namespace dserver {

class LoginThrottle {
public:
    // Milliseconds until `name` from `address` may try again; 0 when it may now.
    qint64 waitMs(const QString& name, const QString& address);
    void noteFailure(const QString& name, const QString& address);
    void noteSuccess(const QString& name);

private:
    struct Failures {
        int count = 0;
        qint64 lastMs = 0;
    };
    qint64 waitFor(const QHash<QString, Failures>& map, const QString& key, qint64 now) const;
    void note(QHash<QString, Failures>& map, const QString& key, qint64 now);

    std::mutex m_mutex;
    QHash<QString, Failures> m_names;
    QHash<QString, Failures> m_addresses;
};

}  // namespace dserver
