/*
 * Signs operators in and slows down repeated failures. Login first waits the pending delay of the
 * typed name, then, holding dm.mutex, looks the name up in table user and checks the password.
 * Each outcome is recorded in an in-memory table keyed by the trimmed, lowercased name and guarded
 * by throttleMutex. On success it fills CurrentUser, assigns the rights from the same row and,
 * when CheckPassword asks for it, rewrites the stored password as a fresh hash.
 */
#include "users/login.h"

#include "core/data_module.h"
#include "core/log.h"
#include "core/rec_user.h"
#include "core/db/sql.h"
#include "core/texts.h"
#include "users/password_hash.h"
#include "users/rights.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QMutex>
#include <QThread>
#include <QTimer>

namespace {

// Failed password checks per operator name, in memory only: a slower next attempt, no lock-out.
struct Failures {
    // Failures since the last success, or since the last gap longer than kForgetAfterMs.
    int count = 0;
    qint64 lastMs = 0;  // monotonic time of the last failure
};

// 900000 ms; an entry whose last failure is older counts as no failures.
constexpr qint64 kForgetAfterMs = 15 * 60 * 1000;  // a quiet quarter of an hour starts afresh
// When this many names are kept, NoteLoginFailure drops the stale ones first.
constexpr int kMaxRemembered = 1000;

// Guards failures(); each function that reads or changes the map locks it.
QMutex throttleMutex;

QElapsedTimer& monotonic()
{
    // Started once on first use; lastMs values are milliseconds since then.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

QHash<QString, Failures>& failures()
{
    static QHash<QString, Failures> map;
    return map;
}

// Names are compared by the database without regard to letter case or trailing blanks.
QString throttleKey(const QString& userName)
{
    // Example: "  Admin " becomes "admin", so both spellings share one entry.
    return userName.trimmed().toLower();
}

}  // namespace

int LoginDelayMs(int failures)
{
    if (failures <= 0)
        return 0;
    constexpr int kFirst = 250, kLongest = 4000;
    // Counts above 5 return the cap directly, so a large count never shifts past int. Example: 1
    // gives 250, 2 gives 500, 3 gives 1000, 4 gives 2000, 5 gives 4000.
    if (failures > 5)
        return kLongest;
    return std::min(kLongest, kFirst << (failures - 1));
}

int PendingLoginDelayMs(const QString& userName)
{
    QMutexLocker lock(&throttleMutex);
    const auto it = failures().constFind(throttleKey(userName));
    // A stale entry is treated as absent but not removed here.
    if (it == failures().constEnd() || monotonic().elapsed() - it->lastMs > kForgetAfterMs)
        return 0;
    return LoginDelayMs(it->count);
}

void NoteLoginFailure(const QString& userName)
{
    QMutexLocker lock(&throttleMutex);
    QHash<QString, Failures>& map = failures();
    const qint64 now = monotonic().elapsed();
    // When full, entries older than kForgetAfterMs are erased first; only if none can go is
    // everything cleared.
    if (map.size() >= kMaxRemembered) {
        for (auto it = map.begin(); it != map.end();)
            it = now - it->lastMs > kForgetAfterMs ? map.erase(it) : std::next(it);
        if (map.size() >= kMaxRemembered)
            map.clear();  // a flood of made-up names; the delays start over
    }
    Failures& f = map[throttleKey(userName)];
    // A fresh entry has count 0 anyway; an old one restarts at 1 after a quiet quarter of an hour.
    if (now - f.lastMs > kForgetAfterMs)
        f.count = 0;
    ++f.count;
    f.lastMs = now;
}

void NoteLoginSuccess(const QString& userName)
{
    QMutexLocker lock(&throttleMutex);
    failures().remove(throttleKey(userName));
}

void ResetLoginThrottle()
{
    QMutexLocker lock(&throttleMutex);
    failures().clear();
}

void WaitBeforeAttempt(const QString& userName)
{
    // The delay is read under the lock, but no lock is held while waiting.
    const int delay = PendingLoginDelayMs(userName);
    if (delay <= 0)
        return;
    QCoreApplication* app = QCoreApplication::instance();
    // On the GUI thread a local event loop runs until the timer fires; other threads simply sleep.
    if (app && QThread::currentThread() == app->thread()) {
        // The windows keep painting; typing and clicks wait until the delay is over.
        QEventLoop loop;
        QTimer::singleShot(delay, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    } else {
        QThread::msleep(static_cast<unsigned long>(delay));
    }
}

void UpgradeStoredPassword(db::Connection& connection, int id, const QString& oldStored, const QString& password)
{
    try {
        // The hash is computed before the transaction starts, keeping the row lock short.
        const QString hashed = MakeStoredPassword(password);
        db::Transaction transaction(connection);
        // The row is locked and compared with the value that just matched, so a password changed
        // in the meantime is left as it is.
        db::ResultSet rs = connection.query(QStringLiteral("select PassWord from user where ID=%1 for update").arg(id));
        if (rs.next() && rs.text(0) == oldStored) {
            connection.exec(QStringLiteral("update user set PassWord=%1 where ID=%2").arg(db::sql::text(connection, hashed)).arg(id));
            transaction.commit();
        }
    } catch (const std::exception& e) {
        // The login stands; the next one tries again.
        WriteLog(QStringLiteral("Login: the password of operator %1 could not be rewritten as a hash: %2")
                     .arg(id)
                     .arg(QString::fromUtf8(e.what())));
    }
}

QStringList LoginNames(TDM& dm)
{
    QStringList names;
    // dm.mutex serialises use of the data module's connection with Login.
    QMutexLocker lock(&dm.mutex);
    dm.GetFieldValueList(names, QStringLiteral("user"), QStringLiteral("username"), QString(), QStringLiteral("username"));
    return names;
}

bool Login(TDM& dm, const QString& userName, const QString& password, QString* errorMessage)
{
    auto fail = [&](const QString& text) {
        if (errorMessage)
            *errorMessage = text;
        return false;
    };
    // Waits before taking dm.mutex, so the delay does not hold up other users of the data module.
    WaitBeforeAttempt(userName);
    QMutexLocker lock(&dm.mutex);
    try {
        // The typed name is quoted through db::sql::text.
        db::ResultSet rs = dm.dmglobal.query(QStringLiteral("select * from user where username=") + db::sql::text(dm.dmglobal, userName));
        if (!rs.next()) {
            NoteLoginFailure(userName);
            return fail(TextByKey(QStringLiteral("InvalidUserName")));
        }
        const int id = int(rs.toInt64(QStringLiteral("ID")));
        const int passwordField = rs.fieldIndex(QStringLiteral("PassWord"));
        // Without a PassWord column the stored value is an empty string, which is what
        // CheckPassword then gets.
        const QString stored = passwordField >= 0 ? rs.text(passwordField) : QString();
        bool needsRehash = false;
        if (!CheckPassword(password, stored, &needsRehash)) {
            NoteLoginFailure(userName);
            return fail(TextByKey(QStringLiteral("InvalidPassWord")));
        }
        // A success clears the name's failure count.
        NoteLoginSuccess(userName);

        RecUSER& user = CurrentUser();
        user.ID = id;
        // The name as stored, not as typed: the lookup ignores letter case, and the name is
        // written into the Owner of new records and shown in the main window.
        const QString storedName = rs.text(QStringLiteral("UserName"));
        user.UserName = storedName.isEmpty() ? userName : storedName;
        user.Login = true;
        user.LoginDateTime = QDateTime::currentDateTime();
        // Rights are taken from the same row that was just checked.
        AssignRight(rs);
        if (needsRehash)
            UpgradeStoredPassword(dm.dmglobal, id, stored, password);
        return true;
    } catch (const db::DbError& e) {
        WriteLog(QStringLiteral("Login ") + QString::number(e.code()) + QStringLiteral(": ") + e.message());
        return fail(TDM::ShowDbError(e));
    }
}

void LogOut()
{
}

bool IsLoggedIn()
{
    // Stays true once any login has succeeded in this process.
    return CurrentUser().Login;
}
