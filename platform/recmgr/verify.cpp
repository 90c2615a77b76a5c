// Deciding that a file is a record file of this manager: its header bytes, read plainly,
// and its schema, compared row by row with the one a create makes for the file's layout.
#include "platform/recmgr/verify.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/recmgr/file_locks.h"
#include "platform/recmgr/recmgr.h"
#include "platform/recmgr/side_files.h"

namespace recmgr {
namespace {

// The database header's first 100 bytes: the format's mark, the file format's write and
// read versions at 18 and 19 (1 for a rollback journal, 2 for WAL; SQLite reads a file
// whose write version is higher but refuses to write it), then (big-endian) the
// user_version at 60 and the application_id at 68.
constexpr size_t kHeaderLen = 100;
constexpr char kFormatMark[] = "SQLite format 3";  // with its NUL, 16 bytes

uint32_t be32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

bool same(const SchemaObject& a, const SchemaObject& b) {
  return a.type == b.type && a.name == b.name && a.table == b.table && a.sql == b.sql;
}

void by_name(std::vector<SchemaObject>& v) {
  std::sort(v.begin(), v.end(),
            [](const SchemaObject& a, const SchemaObject& b) { return a.name < b.name; });
}

// Reads every row of DB's schema into ROWS; returns the SQLite result.
int read_schema(sqlite3* db, std::vector<SchemaObject>& rows) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema", -1, &raw,
                              nullptr);
  StmtPtr st(raw);
  if (rc != SQLITE_OK) return rc;
  auto text = [&](int i) {
    const unsigned char* t = sqlite3_column_text(st.get(), i);
    return t ? std::string(reinterpret_cast<const char*>(t),
                           static_cast<size_t>(sqlite3_column_bytes(st.get(), i)))
             : std::string();
  };
  while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
    SchemaObject o{text(0), text(1), text(2), text(3)};
    // A row whose statement is missing (an index SQLite made itself) is none of ours.
    if (sqlite3_column_type(st.get(), 3) == SQLITE_NULL) o.type = "(no statement)";
    rows.push_back(std::move(o));
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// check_schema within one read transaction.
int16_t check_schema_now(sqlite3* db, FileLayout& layout) {
  std::vector<SchemaObject> rows;
  int rc = read_schema(db, rows);
  if (rc != SQLITE_OK) return (rc & 0xFF) == SQLITE_ERROR ? BST_FILE_DAMAGED : status_of(rc);
  // The layout is read from rm_file and rm_segment: first they must be the create's own
  // tables (a view in their place could run for ever), whatever the layout.
  for (const SchemaObject& want : schema_of(FileLayout{})) {
    if (want.name != "rm_file" && want.name != "rm_segment") continue;
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const SchemaObject& r) { return r.name == want.name; });
    if (row == rows.end() || !same(*row, want)) return BST_FILE_DAMAGED;
  }
  const int16_t status = load_layout(db, layout);
  if (status != BST_OK) return status;
  std::vector<SchemaObject> want = schema_of(layout);
  by_name(want);
  by_name(rows);
  if (!std::equal(rows.begin(), rows.end(), want.begin(), want.end(), same)) {
    return BST_FILE_DAMAGED;
  }
  return BST_OK;
}

}  // namespace

int16_t check_header(const std::string& os_path, FileId* id) {
  unsigned char h[kHeaderLen];
  ssize_t n = -1;
  // (Through a descriptor of this process's connections where they have the file open: the
  // close of another would end their locks.)
  const bool looked = look_at(os_path, nullptr, [&](int fd) {
    if (id) *id = file_id(fd);
    do {
      n = pread(fd, h, sizeof h, 0);
    } while (n < 0 && errno == EINTR);
  });
  if (!looked) return errno == ENOENT ? BST_FILE_NOT_FOUND : BST_IO_ERROR;
  if (n < 0) return BST_IO_ERROR;
  if (static_cast<size_t>(n) < kHeaderLen || std::memcmp(h, kFormatMark, sizeof kFormatMark) != 0 ||
      be32(h + 68) != static_cast<uint32_t>(kApplicationId) ||
      be32(h + 60) != static_cast<uint32_t>(kSchemaVersion)) {
    return BST_NOT_RECORD_FILE;
  }
  if (h[18] < 1 || h[18] > 2 || h[19] < 1 || h[19] > 2) return BST_FILE_DAMAGED;
  return BST_OK;
}

int16_t check_schema(sqlite3* db, FileLayout& layout) {
  // The rows and the layout are read at one moment of the file.
  int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return status_of(rc);
  const int16_t status = check_schema_now(db, layout);
  // A failed check leaves its read to the caller, who closes the connection: the
  // connection's error code still tells why (a reader tries again while the reason passes).
  if (status != BST_OK) return status;
  rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return status_of(rc);
  }
  return BST_OK;
}

}  // namespace recmgr
