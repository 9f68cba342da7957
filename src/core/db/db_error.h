#pragma once
// A failure of the database client layer: the server's (or client library's) error number and
// message. Connection-loss errors (2006, 2013 and the like) leave the connection closed.
#include <QString>

#include <stdexcept>

namespace db {

class DbError : public std::runtime_error {
public:
    DbError(unsigned int code, const QString& message, const QString& sqlState = QString())
        : std::runtime_error(message.toStdString()), code_(code), message_(message), sqlState_(sqlState) {}

    unsigned int code() const { return code_; }
    const QString& message() const { return message_; }
    const QString& sqlState() const { return sqlState_; }

    // Lost or refused connection: the statement may or may not have run. 1927: the server killed
    // the connection; 4031: the server closed it after its inactivity timeout; 1053: the server is
    // shutting down. Reopening can fail with 2003 (refused), 2002 (no server on the local socket)
    // or 2005 (host name not found).
    bool isConnectionLost() const
    {
        return code_ == 2006 || code_ == 2013 || code_ == 2055 || code_ == 2003 || code_ == 2002 || code_ == 2005
               || code_ == 1927 || code_ == 4031 || code_ == 1053;
    }
    // The connection broke while the server may have been running a statement that changes data
    // (a write outside a transaction, or COMMIT): whether it was applied is not known.
    bool outcomeUnknown() const { return outcomeUnknown_; }
    void setOutcomeUnknown(bool unknown) { outcomeUnknown_ = unknown; }
    // Lock wait timeout or deadlock: the operation was rolled back and may be tried again.
    bool isLockConflict() const { return code_ == 1205 || code_ == 1213; }

private:
    unsigned int code_;
    QString message_;
    QString sqlState_;
    bool outcomeUnknown_ = false;
};

}  // namespace db
