#pragma once
// The named queries of websrv.ini: one section per action with the statement in `sql` and the
// names of its variables in `vars`. A placeholder "[name]" of a listed variable becomes a marker
// of a prepared statement, so a request value is bound to it and never becomes statement text.
// A placeholder written in quotes, "[name]" or '[name]', is one marker together with its quotes;
// one inside a longer literal ("%[name]%") makes that literal a concat() of its pieces and the
// marker. Placeholders of names not listed in `vars`, and text in comments, stay as they are.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>

namespace dserver {

struct NamedQuery {
    QString action;       // the section name as written
    QString sql;          // as written in the file
    QStringList vars;     // as listed, trimmed
    QByteArray prepared;  // the statement with "?" markers, UTF-8
    // Per marker in order: the variable (lower case) and whether it stood outside quotes (a whole
    // number is then bound as a number, so "limit [n]" keeps working).
    struct Marker {
        QString name;
        bool bare = false;
    };
    QList<Marker> markers;
};

// Rewrites one statement. `vars` are matched without regard to case.
NamedQuery CompileNamedQuery(const QString& sql, const QStringList& vars);

class NamedQueries {
public:
    explicit NamedQueries(QString path);
    const QString& path() const { return m_path; }

    struct Lookup {
        bool fileExists = false;
        std::shared_ptr<const NamedQuery> query;  // null when the action has no `sql`
    };
    // The query of an action (compared without regard to case); the file is read again when it
    // changed on disk since the last look, which is at most once a second (a request does not pay
    // for a stat() of the file).
    Lookup find(const QString& action);
    // Every query, for the page that lists them as forms.
    QList<std::shared_ptr<const NamedQuery>> all();
    // The next lookup looks at the file at once (after the service itself replaced it).
    void invalidate() { m_checkedMs = -1; }

private:
    struct Catalog {
        quint64 generation = 0;
        bool exists = false;
        qint64 modified = -1;
        qint64 size = -1;
        QHash<QString, std::shared_ptr<const NamedQuery>> byAction;  // lower-case action
        QList<std::shared_ptr<const NamedQuery>> ordered;
    };
    std::shared_ptr<const Catalog> current();

    QString m_path;
    std::mutex m_mutex;
    std::shared_ptr<const Catalog> m_catalog;
    std::atomic<qint64> m_checkedMs{-1};
    std::atomic<quint64> m_generation{0};  // that of m_catalog  // when the file was last looked at (monotonic)
};

}  // namespace dserver
