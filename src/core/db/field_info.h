#pragma once
// The name and kind of a result column as the client library describes it: shared by text and
// prepared statements. Only for the files of core/db, which alone include the client library.
#include "core/db/result_set.h"

struct st_mysql_field;

namespace db {

FieldInfo DescribeField(const st_mysql_field& field);

}  // namespace db
