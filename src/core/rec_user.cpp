/*
 * Holds the one process-wide operator record and compares operator names without regard to letter
 * case.
 */
#include "core/rec_user.h"

RecUSER& CurrentUser()
{
    static RecUSER user;
    return user;
}

bool SameOperatorName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
