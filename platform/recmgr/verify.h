// Deciding that a file is a record file of this manager before anything may write to it:
// first from its header bytes, read plainly, then from its whole schema, read without
// writing the file (no journal beside it is ever rolled back: see side_files.h). A file
// that fails either check is refused and keeps every byte.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "platform/recmgr/side_files.h"
#include "platform/recmgr/store.h"

namespace recmgr {

// BST_OK when the file at OS_PATH begins with an SQLite header that carries this manager's
// application id and schema version; BST_NOT_RECORD_FILE when it does not, BST_IO_ERROR
// when it cannot be read. BST_FILE_DAMAGED when it does but its file format versions are
// none SQLite writes. Reads the file with a plain read; SQLite never sees it. Sets *ID, when
// given, to the identity of the file it read (see side_files.h).
int16_t check_header(const std::string& os_path, FileId* id = nullptr);

// Checks that the schema of the record file open on DB is exactly the one a create makes
// for the file's own layout (every table, index, trigger and view, with its statement),
// and reads that layout into LAYOUT. BST_OK, BST_FILE_DAMAGED for any other schema, or the
// status of a failed read. Reads only the schema's rows before it knows that the tables
// it reads the layout from are the create's own. On failure the read is left open, for the
// caller's close of DB to end, so that DB's error code still tells why.
int16_t check_schema(sqlite3* db, FileLayout& layout);

}  // namespace recmgr
