/*
 * Holds the one process-wide business date-time, null and invalid until something sets it.
 */
#include "core/session.h"

QDateTime& BusinessDate()
{
    static QDateTime value;
    return value;
}
