#include "dserver/login_throttle.h"

#include "users/login.h"

#include <QElapsedTimer>

namespace dserver {

namespace {

constexpr qint64 kForgetAfterMs = 15 * 60 * 1000;
constexpr qsizetype kMaxRemembered = 10000;

qint64 nowMs()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// Names are compared by the database without regard to letter case or trailing blanks.
QString nameKey(const QString& name)
{
    return name.trimmed().toLower();
}

}  // namespace

qint64 LoginThrottle::waitFor(const QHash<QString, Failures>& map, const QString& key, qint64 now) const
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || now - it->lastMs > kForgetAfterMs)
        return 0;
    return std::max<qint64>(0, it->lastMs + LoginDelayMs(it->count) - now);
}

void LoginThrottle::note(QHash<QString, Failures>& map, const QString& key, qint64 now)
{
    if (map.size() >= kMaxRemembered) {
        for (auto it = map.begin(); it != map.end();)
            it = now - it->lastMs > kForgetAfterMs ? map.erase(it) : std::next(it);
        if (map.size() >= kMaxRemembered)
            map.clear();
    }
    Failures& f = map[key];
    if (now - f.lastMs > kForgetAfterMs)
        f.count = 0;
    ++f.count;
    f.lastMs = now;
}

qint64 LoginThrottle::waitMs(const QString& name, const QString& address)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = nowMs();
    return std::max(waitFor(m_names, nameKey(name), now), waitFor(m_addresses, address, now));
}

void LoginThrottle::noteFailure(const QString& name, const QString& address)
{
    std::lock_guard lock(m_mutex);
    const qint64 now = nowMs();
    note(m_names, nameKey(name), now);
    note(m_addresses, address, now);
}

void LoginThrottle::noteSuccess(const QString& name)
{
    std::lock_guard lock(m_mutex);
    m_names.remove(nameKey(name));
}

}  // namespace dserver
