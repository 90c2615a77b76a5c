// Deciding that a file is a record file of this manager before anything may write to it:
// first from its header bytes, read plainly, then from its whole schema, read through a
// connection that can neither write the file nor recover it (roll back a journal left
// beside it). A file that fails either check is refused and keeps every byte.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "platform/recmgr/store.h"

namespace recmgr {

// BST_OK when the file at OS_PATH begins with an SQLite header that carries this manager's
// application id and schema version; BST_NOT_RECORD_FILE when it does not, BST_IO_ERROR
// when it cannot be read. Reads the file with a plain read; SQLite never sees it.
int16_t check_header(const std::string& os_path);

// Checks that the schema of the record file open on DB is exactly the one a create makes
// for the file's own layout (every table, index, trigger and view, with its statement),
// and reads that layout into LAYOUT. BST_OK, BST_FILE_DAMAGED for any other schema, or the
// status of a failed read. Reads only the schema's rows before it knows that the tables
// it reads the layout from are the create's own.
int16_t check_schema(sqlite3* db, FileLayout& layout);

// Checks the schema of the file at OS_PATH, whose header is ours, as check_schema does,
// through a connection of its own that can neither write the file nor recover it and
// makes no file beside it: for a process that may write the file, whose own connection
// would recover it on its first read. A hot journal beside the file hides its committed
// schema until it is rolled back: then BST_OK, and the check on the writer's connection,
// after its recovery, decides. Returns the status.
int16_t check_schema_apart(const std::string& os_path);

}  // namespace recmgr
