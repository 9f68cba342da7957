#pragma once
// A failure of the database client layer: the server's (or client library's) error number and
// message. Connection-loss errors (2006, 2013 and the like) leave the connection closed.
#include <QString>

#include <stdexcept>

namespace db {

class DbError : public std::runtime_error {
public:
    DbError(unsigned int code, const QString& message, const QString& sqlState = QString())
        : std::runtime_error(message.toStdString()), m_code(code), m_message(message), m_sqlState(sqlState) {}

    unsigned int code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QString& sqlState() const { return m_sqlState; }

    // Lost or refused connection: the statement may or may not have run. 1927: the server killed
    // the connection; 4031: the server closed it after its inactivity timeout; 1053: the server is
    // shutting down. Reopening can fail with 2003 (refused), 2002 (no server on the local socket)
    // or 2005 (host name not found).
    bool isConnectionLost() const
    {
        return m_code == 2006 || m_code == 2013 || m_code == 2055 || m_code == 2003 || m_code == 2002 || m_code == 2005
               || m_code == 1927 || m_code == 4031 || m_code == 1053;
    }
    // The connection broke while the server may have been running a statement that changes data
    // (a write outside a transaction, or COMMIT): whether it was applied is not known.
    bool outcomeUnknown() const { return m_outcomeUnknown; }
    void setOutcomeUnknown(bool unknown) { m_outcomeUnknown = unknown; }
    // Lock wait timeout or deadlock: the operation was rolled back and may be tried again.
    bool isLockConflict() const { return m_code == 1205 || m_code == 1213; }

private:
    unsigned int m_code;
    QString m_message;
    QString m_sqlState;
    bool m_outcomeUnknown = false;
};

}  // namespace db
