// Tests of record files the manager did not leave as they are: files that are not record
// files (a journal beside them included), record files whose schema another tool changed
// (in the file itself or in its log), what crashed writers leave beside a sound record
// file, creates killed half-way, and a stored record far longer than the file's records.
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/recmgr/create_spec.h"
#include "platform/recmgr/recmgr_entry.h"
#include "platform/recmgr/test_files.h"
#include "platform/runtime/test_support.h"

namespace {

namespace fs = std::filesystem;
using recmgr::FileSpec;
using recmgr::KeySpec;
using recmgr::names_in;
using recmgr::sql;
using recmgr::trh_spec;

std::string record(const std::string& code) {
  std::string r(240, ' ');
  r.replace(0, 6, code);
  return r;
}

int16_t create(const std::string& path, const FileSpec& spec) {
  char block[RECMGR_POS_BLOCK_LEN];
  std::memset(block, ' ', sizeof block);
  std::string buf = recmgr::create_buffer(spec), key = path;
  uint32_t len = static_cast<uint32_t>(buf.size());
  buf.resize(512, '\0');
  return RECCALL(BTR_CREATE, block, buf.data(), &len, key.data(), static_cast<int16_t>(key.size()),
                 0);
}

// One open of a record file through its own position block.
struct Open {
  char block[RECMGR_POS_BLOCK_LEN];
  int16_t status;
  explicit Open(const std::string& path) {
    std::memset(block, ' ', sizeof block);
    std::string data(240, ' '), key = path + '\0';
    status = call(BTR_OPEN, data, key);
  }
  ~Open() {
    std::string none;
    if (status == BST_OK) call(BTR_CLOSE, none, none);
  }
  int16_t call(int16_t op, std::string& data, std::string& key, int16_t key_no = 0) {
    uint32_t len = static_cast<uint32_t>(data.size());
    return RECCALL(op, block, data.data(), &len, key.data(), static_cast<int16_t>(key.size()),
                   key_no);
  }
  int16_t insert(const std::string& code) {
    std::string data = record(code), key(6, ' ');
    return call(BTR_INSERT, data, key);
  }
  // Get OP on key 0 with KEY; the record's code in *CODE when it succeeds.
  int16_t get(int16_t op, const std::string& key, std::string* code = nullptr) {
    std::string data(240, '#'), k = key;
    int16_t s = call(op, data, k);
    if (s == BST_OK && code) *code = data.substr(0, 6);
    return s;
  }
};

// Runs JOB in a child process that then dies without closing anything, as a killed
// process would; waits for it.
template <typename Job>
void in_process_that_dies(Job job) {
  const pid_t pid = fork();
  if (pid == 0) {
    job();
    _exit(0);
  }
  waitpid(pid, nullptr, 0);
}

// Another tool runs STATEMENTS on the database at PATH and dies: in the log and shared
// memory of a file in WAL mode when COMMIT, else in a transaction left open, so that the
// file has a hot journal beside it.
void die_after(const std::string& path, const std::string& statements, bool commit) {
  in_process_that_dies([&] {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // A cache of one page spills the open transaction's pages into the file.
    sqlite3_exec(
        db, ("PRAGMA cache_size = 1; " + std::string(commit ? "" : "BEGIN; ") + statements).c_str(),
        nullptr, nullptr, nullptr);
  });
}

// Statements that change many pages: a table of 300 rows of 1000 bytes.
const char* kBulk =
    "CREATE TABLE bulk(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
    "i < 300) INSERT INTO bulk SELECT randomblob(1000) FROM n;";

// Every file in DIR with its bytes, the shared-memory files (whose content any reader
// may change) by name only.
std::map<std::string, std::string> files_in(const std::string& dir) {
  std::map<std::string, std::string> m;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    std::ifstream in(e.path(), std::ios::binary);
    m[name] = name.ends_with("-shm") ? std::string()
                                     : std::string(std::istreambuf_iterator<char>(in), {});
  }
  return m;
}

// A record file of the partner layout holding record 000001, closed.
void make_record_file(const std::string& path) {
  ASSERT_EQ(create(path, trh_spec()), BST_OK);
  Open a(path);
  ASSERT_EQ(a.status, BST_OK);
  ASSERT_EQ(a.insert("000001"), BST_OK);
}

// ---------------------------------------------------------------------------------------
// Files that are not record files

TEST(ForeignFile, RefusedFromItsHeaderWithTheFileAndItsJournalUntouched) {
  testsupport::TempDir tmp("recmgr_foreign.");
  const std::string dir = tmp.path();
  // A hot journal from a database that another tool was writing when it died.
  const std::string donor = dir + "/donor";
  sql(donor, "CREATE TABLE t(x); INSERT INTO t VALUES (1);");
  die_after(donor, kBulk, false);
  const std::string journal = files_in(dir)["donor-journal"];
  ASSERT_FALSE(journal.empty());
  struct Case {
    const char* name;
    std::string bytes;  // of the file; the journal above lies beside it
  } cases[] = {
      {"text", std::string("ZZ-TRH is a plain text file\n") + std::string(5000, 'x')},
      {"empty", ""},
      {"short", "SQLite format 3"},
      {"database", files_in(dir)["donor"]},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    std::ofstream(path, std::ios::binary) << c.bytes;
    std::ofstream(path + "-journal", std::ios::binary) << journal;
  }
  // A database with our mark but not our schema version, which SQLite alone would open.
  sql(dir + "/marked",
      "PRAGMA application_id = " + std::to_string(0x524D4731) + "; CREATE TABLE t(x);");
  for (const char* name : {"text", "empty", "short", "database", "marked"}) {
    const auto before = files_in(dir);
    EXPECT_EQ(Open(dir + "/" + name).status, BST_NOT_RECORD_FILE) << name;
    EXPECT_TRUE(files_in(dir) == before) << name << ": a file was written, made or removed";
  }
}

// ---------------------------------------------------------------------------------------
// Record files whose schema another tool changed

TEST(ForeignSchema, AnyChangeIsRefusedWithTheFileAndItsLogUntouched) {
  testsupport::TempDir tmp("recmgr_schema.");
  const std::string dir = tmp.path();
  struct Damage {
    const char* name;
    const char* statements;
  } damages[] = {
      {"key 0 index not unique", "DROP INDEX rm_key0; CREATE INDEX rm_key0 ON rm_record(k0);"},
      {"key 0 index dropped", "DROP INDEX rm_key0;"},
      {"trigger",
       "CREATE TRIGGER rm_gone AFTER INSERT ON rm_record BEGIN"
       " DELETE FROM rm_record WHERE id = new.id; END;"},
      {"header table a view that never ends",
       "ALTER TABLE rm_file RENAME TO rm_file_was; CREATE VIEW rm_file AS"
       " WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r)"
       " SELECT 1 AS id, 240 AS record_length, 512 AS page_size, 3 AS key_count,"
       " 0 AS file_flags, 0 AS prealloc FROM r WHERE n = 0;"},
      {"view", "CREATE VIEW rm_all AS SELECT * FROM rm_record;"},
      {"extra index", "CREATE INDEX rm_data ON rm_record(data);"},
      {"extra table", "CREATE TABLE rm_more(x);"},
      {"column added", "ALTER TABLE rm_record ADD COLUMN extra;"},
  };
  // Where the change lies: in the file itself; committed in the log of a writer that
  // died, with its shared memory; the same without the shared memory.
  enum Where { kFile, kLog, kLogOnly };
  for (const Damage& d : damages) {
    for (Where where : {kFile, kLog, kLogOnly}) {
      const std::string label = std::string(d.name) + " in " +
                                (where == kFile  ? "file"
                                 : where == kLog ? "log"
                                                 : "log only");
      const std::string path = dir + "/ZZ-TRH";
      fs::remove_all(dir);
      fs::create_directory(dir);
      make_record_file(path);
      if (where == kFile) {
        sql(path, d.statements);
      } else {
        die_after(path, d.statements, true);
        if (where == kLogOnly) fs::remove(path + "-shm");
      }
      ASSERT_TRUE(where == kFile || fs::file_size(path + "-wal") > 0) << label;
      const auto before = files_in(dir);
      EXPECT_EQ(Open(path).status, BST_FILE_DAMAGED) << label;
      auto after = files_in(dir);
      // Reading a log without its shared memory makes the shared memory; nothing else.
      if (where == kLogOnly) after.erase("ZZ-TRH-shm");
      EXPECT_TRUE(after == before) << label << ": a file was written, made or removed";
    }
  }
}

TEST(ForeignSchema, OpensWhatCrashedWritersLeftBesideASoundFile) {
  testsupport::TempDir tmp("recmgr_crashed.");
  const std::string dir = tmp.path();
  // Record 000002 committed in the log by a writer that died, with and without its shared
  // memory: the open takes it.
  enum Left { kLog, kLogOnly };
  for (Left left : {kLog, kLogOnly}) {
    const std::string path = dir + "/ZZ-" + std::to_string(left);
    make_record_file(path);
    in_process_that_dies([&] {
      Open a(path);
      if (a.insert("000002") != BST_OK) _exit(1);
      _exit(0);
    });
    if (left == kLogOnly) fs::remove(path + "-shm");
    Open a(path);
    ASSERT_EQ(a.status, BST_OK) << left;
    EXPECT_EQ(a.get(BTR_GET_EQUAL, "000001"), BST_OK) << left;
    EXPECT_EQ(a.get(BTR_GET_EQUAL, "000002"), BST_OK) << left;
    EXPECT_EQ(a.insert("000003"), BST_OK) << left;
  }
}

TEST(ForeignSchema, AToolsHotJournalIsRefusedNeverRolledBack) {
  // In the rollback journal mode, another tool died writing: its journal is none of the
  // manager's, and the open leaves it and the file as they are.
  testsupport::TempDir tmp("recmgr_journal.");
  const std::string dir = tmp.path(), path = dir + "/ZZ-TRH";
  make_record_file(path);
  sql(path, "PRAGMA journal_mode = DELETE");
  die_after(path, kBulk, false);
  ASSERT_TRUE(fs::exists(path + "-journal"));
  const auto before = files_in(dir);
  EXPECT_EQ(Open(path).status, BST_SIDE_FILE);
  EXPECT_TRUE(files_in(dir) == before) << "a file was written, made or removed";
}

TEST(ForeignSchema, AFileMadeByTheFirstCreateOpens) {
  // The statements of the create as it has been since the first record file was made:
  // files made then must keep opening.
  testsupport::TempDir tmp("recmgr_first.");
  const std::string path = tmp.path() + "/ZZ-ADR";
  sql(path,
      "PRAGMA application_id = 1380796209; PRAGMA user_version = 1; BEGIN;"
      " CREATE TABLE rm_file(id INTEGER PRIMARY KEY CHECK (id = 1),"
      " record_length INTEGER NOT NULL, page_size INTEGER NOT NULL,"
      " key_count INTEGER NOT NULL, file_flags INTEGER NOT NULL, prealloc INTEGER NOT NULL);"
      " CREATE TABLE rm_segment(slot INTEGER PRIMARY KEY, key_no INTEGER NOT NULL,"
      " pos INTEGER NOT NULL, len INTEGER NOT NULL, flags INTEGER NOT NULL);"
      " CREATE TABLE rm_record(id INTEGER PRIMARY KEY AUTOINCREMENT,"
      " version INTEGER NOT NULL, data BLOB NOT NULL, k0 BLOB NOT NULL, k1 BLOB NOT NULL);"
      " CREATE UNIQUE INDEX rm_key0 ON rm_record(k0); CREATE INDEX rm_key1 ON rm_record(k1);"
      " INSERT INTO rm_file VALUES (1, 240, 512, 2, 256, 0);"
      " INSERT INTO rm_segment VALUES (0, 0, 1, 6, 0), (1, 1, 7, 20, 1);"
      " COMMIT; PRAGMA journal_mode = WAL;");
  Open a(path);
  ASSERT_EQ(a.status, BST_OK);
  EXPECT_EQ(a.insert("000001"), BST_OK);
  EXPECT_EQ(a.insert("000001"), BST_DUPLICATE_KEY);
}

// ---------------------------------------------------------------------------------------
// Creates killed half-way

// Names in DIR that a create uses for its temporaries.
std::vector<std::string> temporaries(const std::string& dir) {
  std::vector<std::string> v;
  for (const std::string& n : names_in(dir)) {
    if (n.find(".rmnew.") != std::string::npos) v.push_back(n);
  }
  return v;
}

TEST(KilledCreate, TheNextCreateOfTheNameRemovesWhatItLeft) {
  testsupport::TempDir tmp("recmgr_killed.");
  const std::string dir = tmp.path(), path = dir + "/ZZ-TRH";
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(create(path, trh_spec()), BST_OK);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  // Kills at random points of a create, each after the file of the last create that
  // finished is removed, until a kill has left something and at least 30 were made.
  std::mt19937 random(19);
  int kills = 0, hits = 0;
  bool left = false;
  while (kills < 200 && !(left && kills >= 30)) {
    for (const std::string& n : names_in(dir)) {
      if (n.find(".rmnew.") == std::string::npos) fs::remove(dir + "/" + n);
    }
    const pid_t pid = fork();
    if (pid == 0) _exit(create(path, trh_spec()));
    usleep(static_cast<useconds_t>(random() % (took + took / 2 + 1)));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ++kills;
    left = !temporaries(dir).empty();
    hits += left;
  }
  ASSERT_TRUE(left) << "no kill fell inside a create: " << hits << " of " << kills;
  fs::remove(path);
  ASSERT_EQ(create(path, trh_spec()), BST_OK);
  EXPECT_EQ(temporaries(dir), std::vector<std::string>{});
  EXPECT_EQ(Open(path).status, BST_OK);
}

TEST(KilledCreate, OnlyTemporariesOfDeadCreatorsOfTheNameAreRemoved) {
  testsupport::TempDir tmp("recmgr_leftovers.");
  const std::string dir = tmp.path() + "/";
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string d = std::to_string(dead), alive = std::to_string(getpid());
  // A creator on another machine: its process id means nothing here, its lock does.
  const std::string locked = "ZZ-TRH.rmnew." + d + ".2";
  std::ofstream(dir + locked) << "building";
  const int fd = open((dir + locked).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {"ZZ-TRH.rmnew." + d + ".1", true},
      {"ZZ-TRH.rmnew." + d + ".1-journal", true},
      {"ZZ-TRH.rmnew." + d + ".3-journal", true},  // its temporary already went
      {"ZZ-TRH.rmnew." + alive + ".1", false},
      {"ZZ-TRH.rmnew." + alive + ".1-journal", false},
      {locked, false},
      {locked + "-journal", false},
      {"ZZ-TRH.rmnew." + d, false},
      {"ZZ-TRH.rmnew." + d + ".1.old", false},
      {"ZZ-TRH.rmnew.x" + d + ".1", false},
      {"ZZ-ADR.rmnew." + d + ".1", false},
      {"XZZ-TRH.rmnew." + d + ".1", false},
  };
  for (const Case& c : cases) std::ofstream(dir + c.name) << "x";
  ASSERT_EQ(create(dir + "ZZ-TRH", trh_spec()), BST_OK);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir + c.name), !c.removed) << c.name;
  close(fd);
}

// ---------------------------------------------------------------------------------------
// Stored records longer than the file's records

TEST(LongStoredRecord, IsRefusedBeforeItIsCopied) {
  testsupport::TempDir tmp("recmgr_long.");
  const std::string path = tmp.path() + "/ZZ-TRH";
  make_record_file(path);
  // Another tool stored 32 MB as record 000001.
  constexpr int kLong = 32 << 20;
  sql(path, "UPDATE rm_record SET data = zeroblob(" + std::to_string(kLong) + ")");
  Open a(path);
  ASSERT_EQ(a.status, BST_OK);
  ASSERT_GT(sqlite3_memory_used(), 0) << "SQLite counts no memory: nothing to measure";
  for (int16_t op : {BTR_GET_EQUAL, BTR_GET_GREATER}) {
    sqlite3_memory_highwater(1);
    EXPECT_EQ(a.get(op, op == BTR_GET_EQUAL ? "000001" : "000000"), BST_FILE_DAMAGED) << op;
    EXPECT_LT(sqlite3_memory_highwater(0) - sqlite3_memory_used(), kLong / 8) << op;
  }
}

TEST(LongStoredRecord, TheLongestRowACreateAllowsIsWrittenAndRead) {
  // 65,535 bytes and 31 keys of the whole record: the longest row there can be.
  testsupport::TempDir tmp("recmgr_longest.");
  const std::string path = tmp.path() + "/ZZ-BIG";
  FileSpec spec{65535, 4096, 0, {}};
  for (int k = 0; k < 31; ++k) spec.keys.push_back(KeySpec{true, true, {{1, 65535}}});
  ASSERT_EQ(create(path, spec), BST_OK);
  Open a(path);
  ASSERT_EQ(a.status, BST_OK);
  // (No key buffer can hold such a key: the record is inserted and found without one.)
  std::string rec(65535, 'r'), none;
  ASSERT_EQ(a.call(BTR_INSERT, rec, none, 30), BST_OK);
  std::string got(65535, ' ');
  EXPECT_EQ(a.call(BTR_GET_FIRST, got, none, 30), BST_OK);
  EXPECT_TRUE(got == rec);
}

}  // namespace
