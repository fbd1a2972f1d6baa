#pragma once
#include "store/Database.h"

namespace ovix {
// Creates the tables of a new data file; harmless on an existing one.
void createSchema(Database &db);
} // namespace ovix
