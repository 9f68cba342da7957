/*
 * Keeps per-name and per-address failure counts behind one mutex and turns them into waits. An
 * Attempt checks and reserves a login in its constructor; failure() or success() then records the
 * outcome and releases the reservation, and the destructor releases it when neither was called.
 * Unknown tokens use a separate per-address map, and their waits begin once ten have been counted.
 * Counts whose last failure is older than fifteen minutes are treated as absent.
 */
#include "dserver/login_throttle.h"

#include "users/login.h"

#include <QElapsedTimer>

namespace dserver {

namespace {

// A failure older than this no longer causes a wait, and the next one starts counting again from
// one.
constexpr qint64 kForgetAfterMs = 15 * 60 * 1000;
constexpr qsizetype kMaxRemembered = 10000;
// Unknown tokens an address may send before it is slowed down: a phone whose token expired tries
// a few requests before it logs in again.
constexpr int kFreeTokenFailures = 10;

qint64 nowMs()
{
    // One clock, started at the first call and shared by all threads (a function-local static is
    // initialised once), so times taken by different requests compare.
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

qint64 LoginThrottle::waitFor(const QHash<QString, Failures>& map, const QString& key, qint64 now, int freeFailures) const
{
    const auto it = map.constFind(key);
    if (it == map.constEnd() || now - it->lastMs > kForgetAfterMs || it->count < freeFailures)
        return 0;
    // Past the free ones the delay starts as after a first failed login.
    const int failures = freeFailures > 0 ? it->count - freeFailures + 1 : it->count;
    // Worked example with ten free token failures: count 12 gives failures 3, so the wait is the
    // delay of a third failed login counted from the last failure; once that has passed the result
    // is 0.
    return std::max<qint64>(0, it->lastMs + LoginDelayMs(failures) - now);
}

void LoginThrottle::note(QHash<QString, Failures>& map, const QString& key, qint64 now)
{
    // At the cap, stale entries are dropped first; if the map is still full, everything is
    // forgotten and the new failure is recorded anyway.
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

LoginThrottle::Attempt::Attempt(LoginThrottle& throttle, const QString& name, const QString& address)
    : m_throttle(throttle), m_name(nameKey(name)), m_address(address)
{
    std::lock_guard lock(throttle.m_mutex);
    const qint64 now = nowMs();
    // Being in flight refuses a second attempt only when the name or address already has a
    // recorded failure, so a name without failures may run parallel logins.
    const bool nameFailed = throttle.m_names.contains(m_name);
    const bool addressFailed = throttle.m_addresses.contains(m_address);
    m_refused = std::max(throttle.waitFor(throttle.m_names, m_name, now), throttle.waitFor(throttle.m_addresses, m_address, now)) > 0
                || (nameFailed && throttle.m_namesInFlight.contains(m_name))
                || (addressFailed && throttle.m_addressesInFlight.contains(m_address));
    if (m_refused) {
        // Marked done so the destructor does not remove the in-flight entries of the attempt that
        // caused the refusal.
        m_done = true;
        return;
    }
    throttle.m_namesInFlight.insert(m_name);
    throttle.m_addressesInFlight.insert(m_address);
}

LoginThrottle::Attempt::~Attempt()
{
    if (m_done)
        return;
    // Reached when the attempt ended without a report, for example after a database error; the
    // reservation is freed without counting a failure.
    std::lock_guard lock(m_throttle.m_mutex);
    m_throttle.m_namesInFlight.remove(m_name);
    m_throttle.m_addressesInFlight.remove(m_address);
}

void LoginThrottle::Attempt::failure()
{
    if (m_done)
        return;
    m_done = true;
    std::lock_guard lock(m_throttle.m_mutex);
    const qint64 now = nowMs();
    m_throttle.note(m_throttle.m_names, m_name, now);
    m_throttle.note(m_throttle.m_addresses, m_address, now);
    m_throttle.m_namesInFlight.remove(m_name);
    m_throttle.m_addressesInFlight.remove(m_address);
}

void LoginThrottle::Attempt::success()
{
    if (m_done)
        return;
    m_done = true;
    std::lock_guard lock(m_throttle.m_mutex);
    // Only the name's count is forgotten; the address keeps its failures, so one correct login
    // from an address does not clear its guesses at other names.
    m_throttle.m_names.remove(m_name);
    m_throttle.m_namesInFlight.remove(m_name);
    m_throttle.m_addressesInFlight.remove(m_address);
}

bool LoginThrottle::tokenCheckAllowed(const QString& address)
{
    std::lock_guard lock(m_mutex);
    return waitFor(m_tokenAddresses, address, nowMs(), kFreeTokenFailures) == 0;
}

void LoginThrottle::noteUnknownToken(const QString& address)
{
    std::lock_guard lock(m_mutex);
    note(m_tokenAddresses, address, nowMs());
}

void LoginThrottle::reset()
{
    std::lock_guard lock(m_mutex);
    m_names.clear();
    m_addresses.clear();
    m_tokenAddresses.clear();
}

}  // namespace dserver
