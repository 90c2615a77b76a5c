// Tests of RECCALL: create (good and refused file specifications), open and close, every
// operation's statuses, the currency rules, duplicates, two processes on one file, a
// writer killed mid-run, storage failures that must never read as status 0, and damaged
// or foreign files: refused without a write, a leak or an endless walk.
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/recmgr/create_spec.h"
#include "platform/recmgr/recmgr_entry.h"
#include "platform/recmgr/test_files.h"
#include "platform/runtime/test_support.h"

namespace {

namespace fs = std::filesystem;
using recmgr::BusyWait;
using recmgr::FileSpec;
using recmgr::KeySpec;
using recmgr::names_in;
using recmgr::sql;
using recmgr::trh_spec;

std::string trh(const std::string& code, const std::string& kana = "KANA",
                const std::string& adrcd = "13101") {
  std::string r(240, ' ');
  r.replace(0, 6, code);
  r.replace(6, kana.size(), kana);
  r.replace(94, 5, adrcd);
  return r;
}

std::string rt_pad(const std::string& s, size_t n) { return s + std::string(n - s.size(), ' '); }

std::string hex(const std::string& s) {
  std::string out;
  char b[4];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02X ", c);
    out += b;
  }
  return out;
}

// A position block and the calls made through it.
struct Pb {
  char block[RECMGR_POS_BLOCK_LEN];
  Pb() { std::memset(block, ' ', sizeof block); }
  int16_t call(int16_t op, std::string& data, std::string& key, int16_t key_no = 0) {
    uint32_t len = static_cast<uint32_t>(data.size());
    int16_t s =
        RECCALL(op, block, data.data(), &len, key.data(), static_cast<int16_t>(key.size()), key_no);
    if (s == 0) data.resize(len);
    return s;
  }
  int16_t open(const std::string& path) {
    std::string data(240, ' '), key = path + '\0';
    return call(BTR_OPEN, data, key);
  }
  int16_t close() {
    std::string data, key;
    return call(BTR_CLOSE, data, key);
  }
  int16_t insert(std::string rec, int16_t key_no = 0) {
    std::string key(6, ' ');
    return call(BTR_INSERT, rec, key, key_no);
  }
  // Get OP with KEY on KEY_NO into rec_ (240 bytes).
  int16_t get(int16_t op, std::string key, int16_t key_no = 0) {
    rec_.assign(240, '#');
    return call(op, rec_, key, key_no);
  }
  int16_t update(std::string rec) {
    std::string key = rec.substr(0, 6);
    return call(BTR_UPDATE, rec, key);
  }
  int16_t remove() {
    std::string data(240, ' '), key(6, ' ');
    return call(BTR_DELETE, data, key);
  }
  std::string code() const { return rec_.substr(0, 6); }
  std::string rec_;
};

int16_t create(const std::string& path, std::string buf, uint32_t data_len) {
  char block[RECMGR_POS_BLOCK_LEN];
  std::memset(block, ' ', sizeof block);
  std::string key = path;
  buf.resize(std::max<size_t>(buf.size(), 512), '\0');
  return RECCALL(BTR_CREATE, block, buf.data(), &data_len, key.data(),
                 static_cast<int16_t>(key.size()), 0);
}
int16_t create(const std::string& path, const FileSpec& spec) {
  std::string b = recmgr::create_buffer(spec);
  return create(path, b, static_cast<uint32_t>(b.size()));
}

class RecFile : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_ + "/ZZ-TRH";
    ASSERT_EQ(create(path_, trh_spec()), BST_OK);
    ASSERT_EQ(a_.open(path_), BST_OK);
  }
  void TearDown() override { a_.close(); }
  // Codes along a walk: first OP with KEY on KEY_NO, then OP again from each record's key.
  std::vector<std::string> walk(Pb& pb, int16_t op, std::string key, int16_t key_no,
                                size_t key_len) {
    std::vector<std::string> codes;
    while (pb.get(op, key, key_no) == BST_OK) {
      codes.push_back(pb.code());
      key = key_no == 0   ? pb.rec_.substr(0, 6)
            : key_no == 1 ? pb.rec_.substr(6, 20) + pb.rec_.substr(0, 6)
                          : pb.rec_.substr(94, 5) + pb.rec_.substr(0, 6);
      key.resize(key_len);
    }
    return codes;
  }
  testsupport::TempDir tmp_{"recmgr_test."};
  const std::string dir_ = tmp_.path();
  std::string path_;
  Pb a_;
};

// ---------------------------------------------------------------------------------------
// Create

TEST(CreateBuffer, PartnerMasterBytesAreTheDocumentedExample) {
  std::string b = recmgr::create_buffer(trh_spec());
  EXPECT_EQ(b.size(), 96u);
  std::string want =
      "F0 00 00 02 03 00 00 00 00 00 00 00 00 00 00 00 "
      "01 00 06 00 00 00 00 00 00 00 00 00 00 00 00 00 "
      "07 00 14 00 12 00 00 00 00 00 00 00 00 00 00 00 "
      "01 00 06 00 02 00 00 00 00 00 00 00 00 00 00 00 "
      "5F 00 05 00 12 00 00 00 00 00 00 00 00 00 00 00 "
      "01 00 06 00 02 00 00 00 00 00 00 00 00 00 00 00 ";
  EXPECT_EQ(hex(b), want);
  FileSpec dup{100, 512, 1, {KeySpec{true, false, {{1, 2}}}}};
  EXPECT_EQ(hex(recmgr::create_buffer(dup).substr(10, 2)), "04 01 ");
}

TEST(Create, TableOfSpecifications) {
  testsupport::TempDir tmp("recmgr_create.");
  const std::string dir = tmp.path();
  auto slot = [](std::string& b, int n, int at, uint16_t v) {
    b[16 + 16 * n + at] = static_cast<char>(v & 0xFF);
    b[16 + 16 * n + at + 1] = static_cast<char>(v >> 8);
  };
  FileSpec many{1024, 4096, 0, {}};
  for (int k = 0; k < 31; ++k) many.keys.push_back(KeySpec{false, false, {{uint16_t(1 + k), 1}}});
  FileSpec nine{16, 512, 0, {}};
  for (int k = 0; k < 9; ++k) nine.keys.push_back(KeySpec{false, false, {{uint16_t(1 + k), 1}}});
  const std::string trh = recmgr::create_buffer(trh_spec());
  struct Case {
    const char* name;
    std::function<std::string()> buffer;
    int data_len;  // -1: the buffer's size
    int16_t want;
  };
  std::vector<Case> cases = {
      {"partner master", [&] { return trh; }, -1, BST_OK},
      {"address master",
       [] {
         return recmgr::create_buffer({85, 512, 0, {KeySpec{false, false, {{1, 5}}}}});
       },
       -1, BST_OK},
      {"era master",
       [] {
         return recmgr::create_buffer({85, 512, 0, {KeySpec{false, false, {{1, 2}}}}});
       },
       -1, BST_OK},
      {"31 segments, 4096 pages", [&] { return recmgr::create_buffer(many); }, -1, BST_OK},
      {"segment ends at the record's end",
       [] {
         return recmgr::create_buffer({16, 512, 0, {KeySpec{false, false, {{15, 2}}}}});
       },
       -1, BST_OK},
      {"duplicates and pre-allocation",
       [] {
         return recmgr::create_buffer({16, 512, 3, {KeySpec{true, true, {{1, 4}}}}});
       },
       -1, BST_OK},
      {"the whole 512-byte buffer, zero past the slots in use", [&] { return trh; }, 512, BST_OK},
      {"the whole buffer, a sixth segment past the keys",
       [&] {
         std::string b = trh;
         b.resize(512, '\0');
         slot(b, 5, 0, 1);
         slot(b, 5, 2, 1);
         return b;
       },
       512, BST_BAD_CREATE_BUFFER},
      {"key count 0",
       [&] {
         std::string b = trh;
         b[4] = 0;
         return b;
       },
       -1, BST_BAD_CREATE_BUFFER},
      {"segment past the record's end",
       [] {
         return recmgr::create_buffer({16, 512, 0, {KeySpec{false, false, {{15, 3}}}}});
       },
       -1, BST_BAD_CREATE_BUFFER},
      {"position 0",
       [] {
         return recmgr::create_buffer({16, 512, 0, {KeySpec{false, false, {{0, 3}}}}});
       },
       -1, BST_BAD_CREATE_BUFFER},
      {"key count says 2, chain makes 3",
       [&] {
         std::string b = trh;
         b[4] = 2;
         return b;
       },
       -1, BST_BAD_CREATE_BUFFER},
      {"last segment says another follows",
       [&] {
         std::string b = trh;
         slot(b, 4, 4, 2 | 16);
         return b;
       },
       -1, BST_BAD_CREATE_BUFFER},
      {"data length 17", [&] { return trh; }, 17, BST_BAD_CREATE_BUFFER},
      {"data length 16 (no segment)", [&] { return trh; }, 16, BST_BAD_CREATE_BUFFER},
      {"data length 528 (32 segments)", [&] { return trh; }, 528, BST_BAD_CREATE_BUFFER},
      {"data length 80 cuts key 2 short", [&] { return trh; }, 80, BST_BAD_CREATE_BUFFER},
      {"unknown key flag 8",
       [&] {
         std::string b = trh;
         slot(b, 0, 4, 8);
         return b;
       },
       -1, BST_BAD_CREATE_BUFFER},
      {"unknown file flag 1",
       [&] {
         std::string b = trh;
         b[10] = 1;
         return b;
       },
       -1, BST_BAD_CREATE_BUFFER},
      {"typed key",
       [&] {
         std::string b = trh;
         b[16 + 10] = 1;
         return b;
       },
       -1, BST_BAD_CREATE_BUFFER},
      {"page size 1000",
       [&] {
         std::string b = trh;
         b[2] = char(0xE8);
         b[3] = 3;
         return b;
       },
       -1, BST_BAD_CREATE_BUFFER},
      {"9 keys on 512 pages", [&] { return recmgr::create_buffer(nine); }, -1,
       BST_BAD_CREATE_BUFFER},
      {"record length 0",
       [&] {
         std::string b = trh;
         b[0] = 0;
         return b;
       },
       -1, BST_BAD_CREATE_BUFFER},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string path = dir + "/F" + std::to_string(n++);
    std::string b = c.buffer();
    uint32_t len =
        c.data_len < 0 ? static_cast<uint32_t>(b.size()) : static_cast<uint32_t>(c.data_len);
    EXPECT_EQ(create(path, b, len), c.want) << c.name;
    EXPECT_EQ(fs::exists(path), c.want == BST_OK) << c.name;
    if (c.want == BST_OK) {
      Pb pb;
      EXPECT_EQ(pb.open(path), BST_OK) << c.name;
      EXPECT_EQ(pb.close(), BST_OK) << c.name;
    }
  }
  // Nothing but the created files is left behind (no temporary, no journal).
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 7u);
}

TEST(Create, KeysAndSegmentsStayWithinThePageSizesLimit) {
  testsupport::TempDir tmp("recmgr_pages.");
  struct Row {
    uint16_t page;
    int limit;  // largest key count and segment total
  } rows[] = {{512, 8},   {1024, 23}, {1536, 24}, {2048, 54},
              {2560, 54}, {3072, 54}, {3584, 54}, {4096, 119}};
  // KEYS keys of one segment each, the first key EXTRA segments more.
  auto spec = [](uint16_t page, int keys, int extra) {
    FileSpec s{1024, page, 0, {}};
    for (int k = 0; k < keys; ++k)
      s.keys.push_back(KeySpec{false, false, {{static_cast<uint16_t>(1 + k), 1}}});
    for (int e = 0; e < extra; ++e)
      s.keys[0].segments.emplace_back(static_cast<uint16_t>(100 + e), 1);
    return s;
  };
  int n = 0;
  for (const Row& r : rows) {
    // Past 31 the buffer's slots are the limit.
    const int most = std::min(r.limit, RECMGR_MAX_SEGMENTS);
    struct Case {
      int keys, extra;
      int16_t want;
    } cases[] = {{most, 0, BST_OK},
                 {1, most - 1, BST_OK},
                 {most + 1, 0, BST_BAD_CREATE_BUFFER},
                 {1, most, BST_BAD_CREATE_BUFFER}};
    for (const Case& c : cases) {
      if (c.keys + c.extra > RECMGR_MAX_SEGMENTS) continue;
      const std::string path = tmp.path() + "/F" + std::to_string(n++);
      const std::string at = "page size " + std::to_string(r.page) + ", " + std::to_string(c.keys) +
                             " keys, " + std::to_string(c.keys + c.extra) + " segments";
      EXPECT_EQ(create(path, spec(r.page, c.keys, c.extra)), c.want) << at;
      if (c.want == BST_OK) {
        Pb pb;  // the stored layout is read back under the same limit
        EXPECT_EQ(pb.open(path), BST_OK) << at;
        EXPECT_EQ(pb.close(), BST_OK) << at;
      }
    }
  }
}

TEST_F(RecFile, CreateIsExclusiveAndNeedsADirectory) {
  EXPECT_EQ(a_.insert(trh("000001")), BST_OK);
  EXPECT_EQ(create(path_, trh_spec()), BST_FILE_EXISTS);
  EXPECT_EQ(a_.get(BTR_GET_EQUAL, "000001"), BST_OK);  // the file was not touched
  fs::create_directory(dir_ + "/D");
  EXPECT_EQ(create(dir_ + "/D", trh_spec()), BST_FILE_EXISTS);
  EXPECT_EQ(create(dir_ + "/none/F", trh_spec()), BST_BAD_PATH);
  // The path ends at the key length when no NUL comes first.
  EXPECT_EQ(create((dir_ + "/SHORTxyz").substr(0, dir_.size() + 6), trh_spec()), BST_OK);
  EXPECT_TRUE(fs::exists(dir_ + "/SHORT"));
  // A new record file has the permissions of any new file: 0666 less the umask.
  mode_t old_mask = umask(027);
  EXPECT_EQ(create(dir_ + "/MODE", trh_spec()), BST_OK);
  umask(old_mask);
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/MODE").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

// ---------------------------------------------------------------------------------------
// Open and close

TEST_F(RecFile, OpenAndCloseStatuses) {
  Pb b;
  EXPECT_EQ(b.open(dir_ + "/missing"), BST_FILE_NOT_FOUND);
  EXPECT_EQ(b.open(dir_), BST_FILE_NOT_FOUND);  // a directory
  std::ofstream(dir_ + "/text") << "not a record file, just some text that is long enough\n";
  EXPECT_EQ(b.open(dir_ + "/text"), BST_NOT_RECORD_FILE);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ + "/other.db").c_str(), &db), SQLITE_OK);
  sqlite3_exec(db, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(b.open(dir_ + "/other.db"), BST_NOT_RECORD_FILE);
  EXPECT_EQ(b.open(""), BST_BAD_PATH);
  {
    std::string data(240, ' '), key = path_ + '\0';
    for (int16_t mode : {-1, 2, 255})
      EXPECT_EQ(b.call(BTR_OPEN, data, key, mode), BST_BAD_KEY_NUMBER);
  }
  // Nothing works through a block of blanks; the failed opens left it blank.
  EXPECT_EQ(std::string(b.block, 128), std::string(128, ' '));
  EXPECT_EQ(b.get(BTR_GET_EQUAL, "000001"), BST_NOT_OPEN);
  EXPECT_EQ(b.insert(trh("000001")), BST_NOT_OPEN);
  EXPECT_EQ(b.close(), BST_NOT_OPEN);

  EXPECT_EQ(a_.open(path_), BST_ALREADY_OPEN);
  {
    std::string data(240, ' '), key(6, ' ');
    EXPECT_EQ(a_.call(7, data, key), BST_BAD_OPERATION);
    EXPECT_EQ(a_.call(-1, data, key), BST_BAD_OPERATION);
  }
  Pb copy = a_;  // a copy of an open block names the same handle
  EXPECT_EQ(a_.close(), BST_OK);
  EXPECT_EQ(std::string(a_.block, 128), std::string(128, ' '));
  EXPECT_EQ(copy.get(BTR_GET_FIRST, ""), BST_NOT_OPEN);  // closed under it
  EXPECT_EQ(a_.close(), BST_NOT_OPEN);
  EXPECT_EQ(a_.open(path_), BST_OK);  // and the block opens again
}

TEST_F(RecFile, AChildProcessCannotUseItsParentsHandle) {
  ASSERT_EQ(a_.insert(trh("000001")), BST_OK);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // The parent's connection is not ours to use; the child opens the file for itself.
    Pb b;
    int16_t inherited = a_.get(BTR_GET_EQUAL, "000001");
    int16_t own = b.open(path_) == BST_OK ? b.get(BTR_GET_EQUAL, "000001") : -1;
    _exit(inherited == BST_NOT_OPEN && own == BST_OK ? 0 : 1);
  }
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 0);
  EXPECT_EQ(a_.get(BTR_GET_EQUAL, "000001"), BST_OK);
}

// ---------------------------------------------------------------------------------------
// Insert and the gets

TEST_F(RecFile, InsertAndGetStatuses) {
  EXPECT_EQ(a_.insert(trh("000002", "B")), BST_OK);
  EXPECT_EQ(a_.insert(trh("000001", "C")), BST_OK);
  EXPECT_EQ(a_.insert(trh("000003", "A")), BST_OK);
  // Key 0 exists: 5 and nothing written (the stored record keeps its kana).
  EXPECT_EQ(a_.insert(trh("000001", "ZZZ")), BST_DUPLICATE_KEY);
  EXPECT_EQ(a_.get(BTR_GET_EQUAL, "000001"), BST_OK);
  EXPECT_EQ(a_.rec_, trh("000001", "C"));

  EXPECT_EQ(a_.get(BTR_GET_EQUAL, "000009"), BST_KEY_NOT_FOUND);
  EXPECT_EQ(a_.get(BTR_GET_EQUAL, "000002", 3), BST_BAD_KEY_NUMBER);
  EXPECT_EQ(a_.get(BTR_GET_EQUAL, "000002", -1), BST_BAD_KEY_NUMBER);

  EXPECT_EQ(walk(a_, BTR_GET_GREATER, "      ", 0, 6),
            (std::vector<std::string>{"000001", "000002", "000003"}));
  EXPECT_EQ(walk(a_, BTR_GET_LESS, "999999", 0, 6),
            (std::vector<std::string>{"000003", "000002", "000001"}));
  // Key 1: kana order with 26-byte values; key 2 with 11-byte values.
  EXPECT_EQ(walk(a_, BTR_GET_GREATER, std::string(26, ' '), 1, 26),
            (std::vector<std::string>{"000003", "000002", "000001"}));
  EXPECT_EQ(walk(a_, BTR_GET_LESS, std::string(26, '\xFF'), 1, 26),
            (std::vector<std::string>{"000001", "000002", "000003"}));
  EXPECT_EQ(walk(a_, BTR_GET_GREATER, std::string(11, ' '), 2, 11).size(), 3u);
  EXPECT_EQ(a_.get(BTR_GET_GREATER, "000003"), BST_END_OF_FILE);
  EXPECT_EQ(a_.get(BTR_GET_LESS, "000001"), BST_END_OF_FILE);
  // Bytes compare unsigned: 0xDF sorts after digits.
  EXPECT_EQ(a_.get(BTR_GET_LESS, "\xDF\xDF\xDF\xDF\xDF\xDF"), BST_OK);
  EXPECT_EQ(a_.code(), "000003");

  // Wrong record length on insert.
  std::string shorter = trh("000004").substr(0, 239);
  std::string key(6, ' ');
  EXPECT_EQ(a_.call(BTR_INSERT, shorter, key), BST_BAD_RECORD_LENGTH);
  std::string longer = trh("000004") + "x";
  EXPECT_EQ(a_.call(BTR_INSERT, longer, key), BST_BAD_RECORD_LENGTH);
  EXPECT_EQ(a_.get(BTR_GET_EQUAL, "000004"), BST_KEY_NOT_FOUND);
}

TEST_F(RecFile, BuffersAreNeverWrittenPastTheirLengthsNorOnFailure) {
  ASSERT_EQ(a_.insert(trh("000001", "KANA1")), BST_OK);
  // Data length one short of the record: failure, buffer and length untouched.
  std::string data(260, '#'), key = "000001";
  uint32_t len = 239;
  EXPECT_EQ(RECCALL(BTR_GET_EQUAL, a_.block, data.data(), &len, key.data(), 6, 0),
            BST_DATA_BUFFER_SHORT);
  EXPECT_EQ(len, 239u);
  EXPECT_EQ(data, std::string(260, '#'));
  // A longer buffer gets the record, the rest untouched, and the record length back.
  len = 250;
  EXPECT_EQ(RECCALL(BTR_GET_EQUAL, a_.block, data.data(), &len, key.data(), 6, 0), BST_OK);
  EXPECT_EQ(len, 240u);
  EXPECT_EQ(data.substr(0, 240), trh("000001", "KANA1"));
  EXPECT_EQ(data.substr(240), std::string(20, '#'));
  // Not found: buffer and length as they were.
  std::string before = data;
  len = 250;
  key = "000009";
  EXPECT_EQ(RECCALL(BTR_GET_EQUAL, a_.block, data.data(), &len, key.data(), 6, 0),
            BST_KEY_NOT_FOUND);
  EXPECT_EQ(len, 250u);
  EXPECT_EQ(data, before);
  // The found record's key comes back into the key buffer, and nothing past the key length.
  std::string k1 = std::string(26, ' ') + "!!!!";
  len = 240;
  EXPECT_EQ(RECCALL(BTR_GET_GREATER, a_.block, data.data(), &len, k1.data(), 26, 1), BST_OK);
  EXPECT_EQ(k1, std::string("KANA1") + std::string(15, ' ') + "000001!!!!");
}

TEST_F(RecFile, GetsReadTheKeysOwnLengthFromTheKeyBuffer) {
  for (const char* c : {"000001", "000002", "000003"}) ASSERT_EQ(a_.insert(trh(c, c)), BST_OK);
  // A key length beyond the key: the rest of the buffer is not part of the value sought,
  // as when a caller passes the size of a larger buffer.
  struct Case {
    int16_t op, key_no;
    std::string key;
    int16_t key_len;
    int16_t want;
    const char* code;
  } cases[] = {
      {BTR_GET_EQUAL, 0, "000002xxxx", 10, BST_OK, "000002"},
      {BTR_GET_LESS, 0, std::string("000002\0\0\0\0", 10), 10, BST_OK, "000001"},
      {BTR_GET_GREATER, 0, "000002\xFF\xFF", 8, BST_OK, "000003"},
      {BTR_GET_EQUAL, 1, rt_pad("000003", 20) + "000003" + "zz", 28, BST_OK, "000003"},
      {BTR_GET_LESS, 2, "13101000003" + std::string(20, '\xFF'), 31, BST_OK, "000002"},
  };
  for (const Case& c : cases) {
    std::string data(240, '#'), key = c.key;
    uint32_t len = 240;
    EXPECT_EQ(RECCALL(c.op, a_.block, data.data(), &len, key.data(), c.key_len, c.key_no), c.want)
        << hex(c.key);
    EXPECT_EQ(data.substr(0, 6), c.code) << hex(c.key);
  }
  // A key length too short for the key: refused, and nothing changes, the current record
  // included. (A walk handing back a shortened key would otherwise find the same record
  // again and again.)
  ASSERT_EQ(a_.get(BTR_GET_EQUAL, "000002"), BST_OK);
  for (int16_t op : {BTR_GET_EQUAL, BTR_GET_GREATER, BTR_GET_LESS}) {
    std::string data(240, '#'), key = "00000";
    uint32_t len = 240;
    EXPECT_EQ(RECCALL(op, a_.block, data.data(), &len, key.data(), 5, 0), BST_KEY_BUFFER_SHORT)
        << op;
    EXPECT_EQ(data, std::string(240, '#'));
    EXPECT_EQ(len, 240u);
    EXPECT_EQ(key, "00000");
    EXPECT_EQ(RECCALL(op, a_.block, data.data(), &len, key.data(), 0, 0), BST_KEY_BUFFER_SHORT)
        << op;
  }
  std::string k2(10, ' ');
  EXPECT_EQ(a_.get(BTR_GET_GREATER, k2, 2), BST_KEY_BUFFER_SHORT);  // key 2 is 11 bytes
  EXPECT_EQ(a_.update(trh("000002", "CHANGED")), BST_OK);           // 000002 is still current
}

// ---------------------------------------------------------------------------------------
// Update, delete and the current record

TEST_F(RecFile, UpdateAndDeleteActOnTheRecordLastRead) {
  ASSERT_EQ(a_.insert(trh("000001", "A")), BST_OK);
  ASSERT_EQ(a_.insert(trh("000002", "B")), BST_OK);
  Pb b;
  ASSERT_EQ(b.open(path_), BST_OK);
  // No current record: nothing read yet.
  EXPECT_EQ(b.update(trh("000001", "X")), BST_NO_CURRENT_RECORD);
  EXPECT_EQ(b.remove(), BST_NO_CURRENT_RECORD);
  // Read, then a miss: the miss clears the current record.
  ASSERT_EQ(b.get(BTR_GET_EQUAL, "000001"), BST_OK);
  EXPECT_EQ(b.get(BTR_GET_EQUAL, "000007"), BST_KEY_NOT_FOUND);
  EXPECT_EQ(b.update(trh("000001", "X")), BST_NO_CURRENT_RECORD);
  ASSERT_EQ(b.get(BTR_GET_EQUAL, "000002"), BST_OK);
  EXPECT_EQ(b.get(BTR_GET_GREATER, "000002"), BST_END_OF_FILE);
  EXPECT_EQ(b.remove(), BST_NO_CURRENT_RECORD);

  // Keys 1 and 2 may change; key 0 may not.
  ASSERT_EQ(b.get(BTR_GET_EQUAL, "000001"), BST_OK);
  EXPECT_EQ(b.update(trh("000009", "A")), BST_KEY_NOT_MODIFIABLE);
  EXPECT_EQ(b.update(trh("000001", "Z", "01000")), BST_OK);
  EXPECT_EQ(b.update(trh("000001", "Y", "01000")), BST_OK);  // again: still current
  EXPECT_EQ(walk(b, BTR_GET_GREATER, std::string(26, ' '), 1, 26),
            (std::vector<std::string>{"000002", "000001"}));
  EXPECT_EQ(b.get(BTR_GET_EQUAL, "000001"), BST_OK);
  EXPECT_EQ(b.rec_, trh("000001", "Y", "01000"));

  // Wrong length on update.
  std::string shorter(239, ' '), key = "000001";
  EXPECT_EQ(b.call(BTR_UPDATE, shorter, key), BST_BAD_RECORD_LENGTH);

  // Delete: the record goes, and it is no longer current.
  EXPECT_EQ(b.remove(), BST_OK);
  EXPECT_EQ(b.remove(), BST_NO_CURRENT_RECORD);
  EXPECT_EQ(b.update(trh("000001")), BST_NO_CURRENT_RECORD);
  EXPECT_EQ(a_.get(BTR_GET_EQUAL, "000001"), BST_KEY_NOT_FOUND);
  // An insert makes the new record current.
  ASSERT_EQ(b.insert(trh("000005", "E")), BST_OK);
  EXPECT_EQ(b.update(trh("000005", "F")), BST_OK);
  EXPECT_EQ(a_.get(BTR_GET_EQUAL, "000005"), BST_OK);
  EXPECT_EQ(a_.rec_, trh("000005", "F"));
  b.close();
}

TEST_F(RecFile, ChangesThroughAnotherHandleGiveConflict) {
  ASSERT_EQ(a_.insert(trh("000001")), BST_OK);
  ASSERT_EQ(a_.insert(trh("000002")), BST_OK);
  Pb b;
  ASSERT_EQ(b.open(path_), BST_OK);
  ASSERT_EQ(a_.get(BTR_GET_EQUAL, "000001"), BST_OK);
  ASSERT_EQ(b.get(BTR_GET_EQUAL, "000001"), BST_OK);
  EXPECT_EQ(b.update(trh("000001", "B")), BST_OK);
  EXPECT_EQ(a_.update(trh("000001", "A")), BST_CONFLICT);
  EXPECT_EQ(a_.remove(), BST_CONFLICT);
  EXPECT_EQ(b.get(BTR_GET_EQUAL, "000001"), BST_OK);
  EXPECT_EQ(b.rec_, trh("000001", "B"));
  // Read again, then the other handle deletes it.
  ASSERT_EQ(a_.get(BTR_GET_EQUAL, "000001"), BST_OK);
  ASSERT_EQ(b.remove(), BST_OK);
  EXPECT_EQ(a_.update(trh("000001", "A")), BST_CONFLICT);
  EXPECT_EQ(a_.remove(), BST_CONFLICT);
  // A deleted and re-inserted record is a different record.
  ASSERT_EQ(b.insert(trh("000001", "NEW")), BST_OK);
  EXPECT_EQ(a_.update(trh("000001", "A")), BST_CONFLICT);
  // The other record is untouched by all this and can be changed.
  ASSERT_EQ(a_.get(BTR_GET_EQUAL, "000002"), BST_OK);
  EXPECT_EQ(a_.update(trh("000002", "C")), BST_OK);
  b.close();
}

TEST_F(RecFile, PositionBlocksKeepTheirOwnPlaces) {
  for (const char* c : {"000001", "000002", "000003", "000004"})
    ASSERT_EQ(a_.insert(trh(c)), BST_OK);
  Pb b;
  ASSERT_EQ(b.open(path_), BST_OK);
  ASSERT_EQ(a_.get(BTR_GET_FIRST, ""), BST_OK);
  ASSERT_EQ(a_.get(BTR_GET_NEXT, ""), BST_OK);
  EXPECT_EQ(a_.code(), "000002");
  ASSERT_EQ(b.get(BTR_GET_EQUAL, "000004"), BST_OK);
  EXPECT_EQ(b.get(BTR_GET_NEXT, ""), BST_END_OF_FILE);
  EXPECT_EQ(b.get(BTR_GET_NEXT, ""), BST_NO_CURRENT_RECORD);
  ASSERT_EQ(a_.get(BTR_GET_NEXT, ""), BST_OK);
  EXPECT_EQ(a_.code(), "000003");
  // a_'s current record is 000003 whatever b read: update goes there.
  EXPECT_EQ(a_.update(trh("000003", "AAA")), BST_OK);
  EXPECT_EQ(b.get(BTR_GET_EQUAL, "000003"), BST_OK);
  EXPECT_EQ(b.rec_, trh("000003", "AAA"));
  b.close();
}

TEST_F(RecFile, FirstAndNextWalkEveryRecordAndSurviveDeletes) {
  Pb none;
  EXPECT_EQ(none.open(path_), BST_OK);
  EXPECT_EQ(none.get(BTR_GET_FIRST, ""), BST_END_OF_FILE);
  EXPECT_EQ(none.get(BTR_GET_NEXT, ""), BST_NO_CURRENT_RECORD);
  none.close();
  for (const char* c : {"000005", "000001", "000003", "000002", "000004"}) {
    ASSERT_EQ(a_.insert(trh(c, std::string("K") + c[5])), BST_OK);
  }
  std::vector<std::string> seen;
  for (int16_t s = a_.get(BTR_GET_FIRST, "", 0); s == BST_OK; s = a_.get(BTR_GET_NEXT, "")) {
    seen.push_back(a_.code());
    if (a_.code() == "000002") {
      ASSERT_EQ(a_.remove(), BST_OK);  // deleting mid-walk
    }
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"000001", "000002", "000003", "000004", "000005"}));
  // Along key 2 (all the same address code), by code.
  seen.clear();
  for (int16_t s = a_.get(BTR_GET_FIRST, "", 2); s == BST_OK; s = a_.get(BTR_GET_NEXT, "", 2)) {
    seen.push_back(a_.code());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"000001", "000003", "000004", "000005"}));
}

// A walk along a key without duplicates goes on from the deleted record's place, so a record
// inserted later with that same value comes next, as it would along a key with duplicates.
TEST_F(RecFile, NextAfterADeleteMeetsTheRecordThatTookTheValue) {
  for (const char* c : {"000001", "000002", "000003"}) ASSERT_EQ(a_.insert(trh(c, "OLD")), BST_OK);
  Pb b;
  ASSERT_EQ(b.open(path_), BST_OK);
  ASSERT_EQ(a_.get(BTR_GET_EQUAL, "000002"), BST_OK);
  ASSERT_EQ(a_.remove(), BST_OK);
  ASSERT_EQ(b.insert(trh("000002", "NEW")), BST_OK);
  ASSERT_EQ(a_.get(BTR_GET_NEXT, ""), BST_OK);
  EXPECT_EQ(a_.rec_, trh("000002", "NEW"));
  ASSERT_EQ(a_.get(BTR_GET_NEXT, ""), BST_OK);
  EXPECT_EQ(a_.code(), "000003");
  EXPECT_EQ(a_.get(BTR_GET_NEXT, ""), BST_END_OF_FILE);
  b.close();
}

TEST(UniqueKeys, AnyKeyWithoutDuplicatesRefusesACollision) {
  testsupport::TempDir tmp("recmgr_uniq.");
  const std::string dir = tmp.path(), path = dir + "/UNQ";
  // Key 0 code 1/6; key 1 bytes 7/2, unique, may change.
  ASSERT_EQ(
      create(
          path,
          FileSpec{240, 512, 0, {KeySpec{false, false, {{1, 6}}}, KeySpec{false, true, {{7, 2}}}}}),
      BST_OK);
  Pb a;
  ASSERT_EQ(a.open(path), BST_OK);
  ASSERT_EQ(a.insert(trh("000001", "AA")), BST_OK);
  ASSERT_EQ(a.insert(trh("000002", "BB")), BST_OK);
  EXPECT_EQ(a.insert(trh("000003", "AA")), BST_DUPLICATE_KEY);  // key 1 collides
  EXPECT_EQ(a.get(BTR_GET_EQUAL, "000003"), BST_KEY_NOT_FOUND);
  ASSERT_EQ(a.get(BTR_GET_EQUAL, "000002"), BST_OK);
  EXPECT_EQ(a.update(trh("000002", "AA")), BST_DUPLICATE_KEY);
  ASSERT_EQ(a.get(BTR_GET_EQUAL, "000002"), BST_OK);
  EXPECT_EQ(a.rec_, trh("000002", "BB"));
  EXPECT_EQ(a.update(trh("000002", "CC")), BST_OK);  // still current after the refusal
  a.close();
}

TEST(Duplicates, ComeBackInInsertionOrder) {
  testsupport::TempDir tmp("recmgr_dup.");
  const std::string dir = tmp.path(), path = dir + "/DUP";
  // Key 0 unique code 1/6; key 1 group 7/2 with duplicates, may change.
  ASSERT_EQ(
      create(
          path,
          FileSpec{240, 512, 0, {KeySpec{false, false, {{1, 6}}}, KeySpec{true, true, {{7, 2}}}}}),
      BST_OK);
  Pb a;
  ASSERT_EQ(a.open(path), BST_OK);
  // Inserted out of code order, groups interleaved.
  const std::vector<std::pair<std::string, std::string>> recs = {
      {"000009", "BB"}, {"000003", "AA"}, {"000007", "BB"}, {"000001", "AA"}, {"000005", "BB"}};
  for (const auto& [code, group] : recs) ASSERT_EQ(a.insert(trh(code, group)), BST_OK);
  EXPECT_EQ(a.get(BTR_GET_EQUAL, "BB", 1), BST_OK);
  EXPECT_EQ(a.code(), "000009");
  std::vector<std::string> seen;
  for (int16_t s = a.get(BTR_GET_FIRST, "", 1); s == BST_OK; s = a.get(BTR_GET_NEXT, "", 1)) {
    seen.push_back(a.code());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"000003", "000001", "000009", "000007", "000005"}));
  // Greater skips the rest of the duplicates; less gives the last of the smaller value.
  EXPECT_EQ(a.get(BTR_GET_GREATER, "AA", 1), BST_OK);
  EXPECT_EQ(a.code(), "000009");
  EXPECT_EQ(a.get(BTR_GET_LESS, "BB", 1), BST_OK);
  EXPECT_EQ(a.code(), "000001");
  // A record moved into a group takes its place there by when it was inserted.
  ASSERT_EQ(a.get(BTR_GET_EQUAL, "000003"), BST_OK);
  ASSERT_EQ(a.update(trh("000003", "BB")), BST_OK);
  seen.clear();
  for (int16_t s = a.get(BTR_GET_EQUAL, "BB", 1); s == BST_OK; s = a.get(BTR_GET_NEXT, "", 1)) {
    seen.push_back(a.code());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"000009", "000003", "000007", "000005"}));
  a.close();
}

// ---------------------------------------------------------------------------------------
// Damaged and foreign files

// The first line of SQLite's own check of the database at PATH: "ok" when it is sound.
std::string integrity_check(const std::string& path) {
  sqlite3* db = nullptr;
  std::string result = "(not opened)";
  if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW) {
      result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return result;
}

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t open_descriptors() {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

// Names in DIR other than the record files themselves (logs, shared memory, journals).
std::vector<std::string> side_files(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) {
    std::string n = e.path().filename().string();
    if (n.ends_with("-wal") || n.ends_with("-shm") || n.ends_with("-journal")) v.push_back(n);
  }
  return v;
}

TEST_F(RecFile, RecordThatDisagreesWithItsKeyIsDamagedNotWalkedForever) {
  for (const char* c : {"000001", "000002", "000003"}) ASSERT_EQ(a_.insert(trh(c, c)), BST_OK);
  // Another tool stored a key value that the record's bytes do not hold; the index agrees
  // with the column, so the database itself checks as sound.
  struct Case {
    const char* change;
    int16_t key_no;
    const char* sought;  // get equal of the stored value
  } cases[] = {
      {"UPDATE rm_record SET k0 = CAST('000005' AS BLOB) WHERE k0 = CAST('000002' AS BLOB)", 0,
       "000005"},
      {"UPDATE rm_record SET k1 = CAST('000009              000001' AS BLOB) "
       "WHERE k0 = CAST('000001' AS BLOB)",
       1, "000009              000001"},
      {"UPDATE rm_record SET k0 = '000002' WHERE k0 = CAST('000002' AS BLOB)", 0, nullptr},
  };
  a_.close();  // the records reach the file itself
  const std::string clean = file_bytes(path_);
  for (const Case& c : cases) {
    a_.close();
    { std::ofstream(path_, std::ios::binary) << clean; }
    sql(path_, c.change);
    EXPECT_EQ(integrity_check(path_), "ok") << c.change;

    ASSERT_EQ(a_.open(path_), BST_OK);
    std::vector<int16_t> statuses;
    int16_t s = a_.get(BTR_GET_FIRST, "", c.key_no);
    for (int step = 0; s == BST_OK && step < 10; ++step) {
      statuses.push_back(s);
      s = a_.get(BTR_GET_NEXT, "");
    }
    statuses.push_back(s);
    // At most the three records, and the walk ends on the damage, not at the end.
    EXPECT_LE(statuses.size(), 4u) << c.change;
    EXPECT_EQ(statuses.back(), BST_FILE_DAMAGED) << c.change;
    if (c.sought) {
      std::string key = c.sought;
      EXPECT_EQ(a_.get(BTR_GET_EQUAL, key, c.key_no), BST_FILE_DAMAGED) << c.change;
    }
  }
}

TEST(DamagedFile, HeaderValuesAreCheckedBeforeUseAndAFailedOpenKeepsNothing) {
  testsupport::TempDir tmp("recmgr_hdr.");
  const std::string dir = tmp.path(), path = dir + "/ZZ-TRH";
  ASSERT_EQ(create(path, trh_spec()), BST_OK);
  {
    Pb a;
    ASSERT_EQ(a.open(path), BST_OK);
    ASSERT_EQ(a.insert(trh("000001")), BST_OK);
    ASSERT_EQ(a.close(), BST_OK);
  }
  const std::string clean = file_bytes(path);
  // The partner file has 3 keys in 5 segments (slots 0-4) of a 240-byte record.
  const char* damages[] = {
      "UPDATE rm_file SET key_count = 20000000",
      "UPDATE rm_file SET key_count = 2000000000",
      "UPDATE rm_file SET key_count = -1",
      "UPDATE rm_file SET key_count = 0",
      "UPDATE rm_file SET key_count = 2",
      "UPDATE rm_file SET key_count = 4",
      "UPDATE rm_file SET key_count = 'three'",
      "UPDATE rm_file SET record_length = 0",
      "UPDATE rm_file SET record_length = 70000",
      "UPDATE rm_file SET record_length = 240.5",
      "UPDATE rm_file SET record_length = X'F0'",
      "UPDATE rm_file SET page_size = 1000",
      "UPDATE rm_file SET file_flags = 1",
      "UPDATE rm_file SET prealloc = -5",
      "DELETE FROM rm_file",
      "DROP TABLE rm_file",
      "DROP TABLE rm_segment",
      "UPDATE rm_segment SET pos = 236 WHERE slot = 0",
      "UPDATE rm_segment SET len = 0 WHERE slot = 0",
      "UPDATE rm_segment SET key_no = 2 WHERE slot = 1",
      "UPDATE rm_segment SET key_no = -1 WHERE slot = 0",
      "UPDATE rm_segment SET flags = 18 WHERE slot = 4",
      "UPDATE rm_segment SET flags = 64 WHERE slot = 0",
      "UPDATE rm_segment SET slot = 7 WHERE slot = 4",
      "INSERT INTO rm_segment VALUES (5, 2, 1, 1, 0)",
      "DELETE FROM rm_segment WHERE slot = 4",
      "DELETE FROM rm_segment",
      "ALTER TABLE rm_record RENAME COLUMN k2 TO kx",
  };
  const size_t fds = open_descriptors();
  for (const char* damage : damages) {
    { std::ofstream(path, std::ios::binary) << clean; }
    sql(path, damage);
    const std::string damaged = file_bytes(path);
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    Pb b;
    int16_t s = b.open(path);
    getrusage(RUSAGE_SELF, &after);
    EXPECT_TRUE(s == BST_FILE_DAMAGED || s == BST_NOT_RECORD_FILE) << damage << ": " << s;
    EXPECT_EQ(std::string(b.block, 128), std::string(128, ' ')) << damage;
    if (s == BST_OK) b.close();
    // Refused before anything sized by the header was made, and nothing kept: no
    // descriptor, no log or shared-memory file, no byte of the file changed.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << damage;
    EXPECT_EQ(open_descriptors(), fds) << damage;
    EXPECT_EQ(side_files(dir), std::vector<std::string>{}) << damage;
    EXPECT_TRUE(file_bytes(path) == damaged) << damage;
  }
}

TEST(DamagedFile, AFailedOpenWritesNothingToTheFile) {
  testsupport::TempDir tmp("recmgr_nowrite.");
  const std::string dir = tmp.path();
  // Files in the rollback journal mode, which an open that switched the journal mode
  // would rewrite: a plain database, one that carries our mark and nothing else, and a
  // record file whose header is damaged.
  struct Case {
    const char* name;
    std::string setup;
    int16_t want;
  } cases[] = {
      {"plain", "CREATE TABLE t(x); INSERT INTO t VALUES (1);", BST_NOT_RECORD_FILE},
      {"marked", "PRAGMA application_id = " + std::to_string(0x524D4731) + "; CREATE TABLE t(x);",
       BST_NOT_RECORD_FILE},
      {"ZZ-damaged", "PRAGMA journal_mode = DELETE; UPDATE rm_file SET key_count = 9;",
       BST_FILE_DAMAGED},
  };
  for (const Case& c : cases) {
    const std::string path = dir + "/" + c.name;
    if (std::string(c.name).rfind("ZZ-", 0) == 0) {
      ASSERT_EQ(create(path, trh_spec()), BST_OK);
    }
    sql(path, c.setup);
    const std::string before = file_bytes(path);
    Pb b;
    EXPECT_EQ(b.open(path), c.want) << c.name;
    EXPECT_TRUE(file_bytes(path) == before) << c.name << " was written";
    EXPECT_EQ(side_files(dir), std::vector<std::string>{}) << c.name;
  }
  // A sound record file in the rollback mode is ours: it opens and gets its log back.
  const std::string path = dir + "/ZZ-sound";
  ASSERT_EQ(create(path, trh_spec()), BST_OK);
  sql(path, "PRAGMA journal_mode = DELETE");
  Pb b;
  ASSERT_EQ(b.open(path), BST_OK);
  EXPECT_EQ(b.insert(trh("000001")), BST_OK);
  EXPECT_TRUE(fs::exists(path + "-wal"));
  b.close();
}

// ---------------------------------------------------------------------------------------
// Two processes, a killed writer, failing storage

std::string peer_path() {
  return (fs::read_symlink("/proc/self/exe").parent_path() / "recmgr_peer").string();
}

// The last line the shell command CMD prints.
std::string last_line(const std::string& cmd) {
  std::string out = testsupport::command_output(cmd);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out.substr(out.find_last_of('\n') + 1);
}

std::string quoted(const std::vector<std::string>& args) {
  std::string s;
  for (const std::string& a : args) s += " '" + a + "'";
  return s;
}

// Runs the peer process with ARGS and returns its last output line (its status).
std::string peer(const std::vector<std::string>& args) {
  return last_line(peer_path() + quoted(args));
}

// The peer and the library it loads, copied once where every user may reach them: the
// build tree may lie below a directory that other users cannot enter.
const std::string& shared_peer() {
  static testsupport::TempDir dir("recmgr_tools.");
  static const std::string exe = [] {
    const fs::path from = fs::path(peer_path()).parent_path(), to = dir.path();
    chmod(dir.path().c_str(), 0755);
    for (const char* name : {"recmgr_peer", "librecmgr.so"}) fs::copy_file(from / name, to / name);
    return (to / "recmgr_peer").string();
  }();
  return exe;
}

// The command line that runs the peer with ARGS as user UID (and group UID).
std::string as_user(uid_t uid, const std::vector<std::string>& args) {
  const std::string id = std::to_string(uid);
  return "setpriv --reuid=" + id + " --regid=" + id + " --clear-groups " + shared_peer() +
         quoted(args);
}

// The same, run as user UID.
std::string peer_as(uid_t uid, const std::vector<std::string>& args) {
  return last_line(as_user(uid, args));
}

// The two users of the tests of a shared data directory.
constexpr uid_t kOwner = 60101, kOther = 60102;

// Why a test of two users cannot run here, or "" when it can: it acts as other users.
std::string no_second_user() {
  if (geteuid() != 0) return "needs root, to act as two other users through setpriv";
  if (system("command -v setpriv >/dev/null") != 0) return "needs setpriv to act as two users";
  return "";
}

// A peer process serving commands ("read CODE", "insert CODE", "update CODE") on one open
// of PATH, run as user UID (a different user through setpriv: the test runs as root; this
// process's own user directly); or running another command of the peer's that talks through
// its standard input and output (COMMAND).
class Served {
 public:
  Served(const std::string& path, uid_t uid, const char* command = "serve") {
    shared_peer();  // copied before the fork, once
    // The pipes close at an exec, so that a peer started later does not hold this one's
    // input open (which would keep it from ever seeing the end of it).
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
      const std::string id = std::to_string(uid), exe = shared_peer();
      if (uid == geteuid()) {
        execl(exe.c_str(), exe.c_str(), path.c_str(), command, "-", static_cast<char*>(nullptr));
        _exit(127);
      }
      const std::string reuid = "--reuid=" + id, regid = "--regid=" + id;
      execlp("setpriv", "setpriv", reuid.c_str(), regid.c_str(), "--clear-groups", exe.c_str(),
             path.c_str(), command, "-", static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  ~Served() { finish(); }
  // The status of the open, then of each command.
  std::string reply() {
    char buf[64];
    if (!from_ || !fgets(buf, sizeof buf, from_)) return "(none)";
    std::string r = buf;
    if (!r.empty() && r.back() == '\n') r.pop_back();
    return r;
  }
  void send(const std::string& command) {
    if (!to_) return;
    std::fprintf(to_, "%s\n", command.c_str());
    std::fflush(to_);
  }
  std::string ask(const std::string& command) {
    if (!to_) return "(none)";
    send(command);
    return reply();
  }
  // Ends the process with SIGKILL, wherever it is in its work, and waits for it.
  void kill_now() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    finish();
  }
  // Closes the file (end of input) and waits for the process.
  void finish() {
    if (to_) fclose(to_);
    to_ = nullptr;
    if (from_) {
      char buf[64];
      while (fgets(buf, sizeof buf, from_)) {
      }
      fclose(from_);
      from_ = nullptr;
    }
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

// Names in DIR owned by user UID.
std::vector<std::string> owned_by(const std::string& dir, uid_t uid) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) {
    struct stat st;
    if (lstat(e.path().c_str(), &st) == 0 && st.st_uid == uid) v.push_back(e.path().filename());
  }
  return v;
}

TEST(SharedDirectory, ALogPutInPlaceAfterTheOpensLookIsRefusedOrWaitedOutNever112) {
  // The owner's log, left empty by a session that ended without its close, is replaced by
  // another user's (who may create files in the directory, which has no sticky bit) after
  // the owner's open looked at it, so that the owner may not open it; that user then leaves
  // it, or takes it away again before the owner looks once more. The open is refused, or
  // goes on once nothing is planted any more: never a failure of the file system.
  if (std::string why = no_second_user(); !why.empty()) GTEST_SKIP() << why;
  for (bool stays : {true, false}) {
    SCOPED_TRACE(stays ? "left there" : "taken away");
    testsupport::TempDir tmp("recmgr_swap.");
    const std::string dir = tmp.path(), path = dir + "/ZZ-TRH", log = path + "-wal";
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    ASSERT_EQ(create(path, trh_spec()), BST_OK);
    ASSERT_EQ(chown(path.c_str(), kOwner, kOwner), 0);
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    auto put = [&](uid_t owner, mode_t mode, const std::string& bytes) {
      std::ofstream(log, std::ios::binary) << bytes;
      return chown(log.c_str(), owner, owner) == 0 && chmod(log.c_str(), mode) == 0;
    };
    ASSERT_TRUE(put(kOwner, 0644, ""));
    Served owner(path, kOwner, "open-paused");
    ASSERT_EQ(owner.reply(), "log");
    ASSERT_EQ(unlink(log.c_str()), 0);
    ASSERT_TRUE(put(kOther, 0600, "planted"));
    owner.send("");
    ASSERT_EQ(owner.reply(), "opened");
    if (!stays) {
      ASSERT_EQ(unlink(log.c_str()), 0);
    }
    owner.send("");
    EXPECT_EQ(owner.reply(), stays ? std::to_string(BST_SIDE_FILE) : "0");
  }
}

TEST(SharedDirectory, AReaderLeavesNothingThatStopsTheOwnersWrites) {
  if (std::string why = no_second_user(); !why.empty()) GTEST_SKIP() << why;
  constexpr uid_t kReader = kOther;
  testsupport::TempDir tmp("recmgr_shared.");
  const std::string dir = tmp.path(), path = dir + "/ZZ-TRH";
  ASSERT_EQ(chmod(dir.c_str(), 0777), 0);  // a data directory every user may write in
  ASSERT_EQ(create(path, trh_spec()), BST_OK);
  {
    Pb a;
    ASSERT_EQ(a.open(path), BST_OK);
    ASSERT_EQ(a.insert(trh("000001")), BST_OK);
    a.close();
  }
  ASSERT_EQ(chown(path.c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);  // the owner writes, everyone else reads

  {
    // The reader first, with nobody else there; then the owner joins and writes, and the
    // reader sees it.
    Served reader(path, kReader);
    ASSERT_EQ(reader.reply(), "0");
    EXPECT_EQ(reader.ask("read 000001"), "0");
    EXPECT_EQ(owned_by(dir, kReader), std::vector<std::string>{});
    Served owner(path, kOwner);
    ASSERT_EQ(owner.reply(), "0");
    EXPECT_EQ(owner.ask("insert 000002"), "0");
    EXPECT_EQ(owner.ask("update 000001"), "0");
    EXPECT_EQ(reader.ask("read 000002"), "0");
    EXPECT_EQ(owner.ask("insert 000003"), "0");
    EXPECT_EQ(reader.ask("read 000003"), "0");
    EXPECT_EQ(reader.ask("insert 000009"), std::to_string(BST_IO_ERROR));  // may not write
    EXPECT_EQ(reader.ask("update 000001"), std::to_string(BST_IO_ERROR));
    EXPECT_EQ(owner.ask("update 000002"), "0");
    // The owner leaves while the reader still reads, then comes back.
    owner.finish();
    EXPECT_EQ(reader.ask("read 000002"), "0");
    Served again(path, kOwner);
    ASSERT_EQ(again.reply(), "0");
    EXPECT_EQ(again.ask("insert 000004"), "0");
    EXPECT_EQ(reader.ask("read 000004"), "0");
    EXPECT_EQ(owned_by(dir, kReader), std::vector<std::string>{});
  }
  // Both gone: nothing of the reader's is left, and the owner writes as before.
  EXPECT_EQ(owned_by(dir, kReader), std::vector<std::string>{});
  EXPECT_EQ(peer_as(kOwner, {path, "insert", "000005"}), "0");
  EXPECT_EQ(peer_as(kOwner, {path, "update", "000001"}), "0");
  EXPECT_EQ(peer_as(kReader, {path, "update", "000001"}), std::to_string(BST_IO_ERROR));
  EXPECT_EQ(owned_by(dir, kReader), std::vector<std::string>{});
  Pb a;
  ASSERT_EQ(a.open(path), BST_OK);
  for (const char* code : {"000001", "000002", "000003", "000004", "000005"}) {
    EXPECT_EQ(a.get(BTR_GET_EQUAL, code), BST_OK) << code;
  }
  a.close();
}

// Makes DIR, a data directory of user kOwner that other users may enter but not write
// (0755), and in it the partner file PATH of kOwner that only kOwner may write (0644),
// holding the counters C00000..C00009 (zero) and the records 000001..000020.
void make_owned(const std::string& dir, const std::string& path) {
  ASSERT_TRUE(fs::create_directories(dir));
  ASSERT_EQ(create(path, trh_spec()), BST_OK);
  Pb a;
  ASSERT_EQ(a.open(path), BST_OK);
  for (int c = 0; c < 10; ++c)
    ASSERT_EQ(a.insert(trh("C0000" + std::to_string(c), "0000000000")), 0);
  for (int i = 1; i <= 20; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "%06d", i);
    ASSERT_EQ(a.insert(trh(code)), BST_OK);
  }
  ASSERT_EQ(a.close(), BST_OK);
  for (const std::string& p : {dir, path}) ASSERT_EQ(chown(p.c_str(), kOwner, kOwner), 0);
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
}

// Starts the peer with ARGS as user UID; its output is read by finished().
FILE* start_as(uid_t uid, const std::vector<std::string>& args) {
  return popen(as_user(uid, args).c_str(), "r");
}

// The last line a peer started by start_as() printed, once it has ended.
std::string finished(FILE* run) {
  std::string out, line;
  char buf[256];
  while (fgets(buf, sizeof buf, run)) out += buf;
  pclose(run);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out.substr(out.find_last_of('\n') + 1);
}

// The partner file of make_owned() in a directory of its own; skipped where a test cannot
// act as two users.
class OwnersFile : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = no_second_user(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(chmod(tmp_.path().c_str(), 0755), 0);
    make_owned(dir_, path_);
  }
  testsupport::TempDir tmp_{"recmgr_shared."};
  const std::string dir_ = tmp_.path() + "/data", path_ = dir_ + "/ZZ-TRH";
};

TEST_F(OwnersFile, AnotherUsersWalksSeeRecordsOrTheEndWhileTheOwnerWrites) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };

  // Four walkers of the other user for 9 s, each walk on an open of its own; the first
  // walks find no writer there. Three writers of the owner join after 1 s for 5 s, then
  // writers that each open, write once and close, until the walkers end.
  std::vector<FILE*> walkers, writers;
  for (int w = 0; w < 4; ++w) walkers.push_back(start_as(kOther, {path_, "walk", "9"}));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  for (int w = 0; w < 3; ++w)
    writers.push_back(start_as(kOwner, {path_, "churn", "5/" + std::to_string(w)}));
  uintmax_t longest_log = 0;
  while (since() < 6.2) {
    std::error_code ec;
    const uintmax_t size = fs::file_size(path_ + "-wal", ec);
    if (!ec) longest_log = std::max(longest_log, size);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  for (size_t w = 0; w < writers.size(); ++w) {
    long writes = -1, busy = -1;
    const std::string out = finished(writers[w]);
    ASSERT_EQ(std::sscanf(out.c_str(), "%ld %ld", &writes, &busy), 2)
        << "writer " << w << ": " << out;
    EXPECT_GT(writes, 0) << "writer " << w;
    EXPECT_EQ(busy, 0) << "writer " << w;
  }
  for (int n = 0; since() < 8.5; ++n) {
    ASSERT_EQ(peer_as(kOwner, {path_, n % 2 ? "update" : "read", "000001"}), "0") << n;
  }
  for (size_t w = 0; w < walkers.size(); ++w) {
    long walks = 0, records = 0;
    const std::string out = finished(walkers[w]);
    ASSERT_EQ(std::sscanf(out.c_str(), "%ld %ld", &walks, &records), 2)
        << "walker " << w << ": " << out;
    EXPECT_GT(walks, 0) << "walker " << w;
  }
  EXPECT_EQ(owned_by(dir_, kOther), std::vector<std::string>{});
  std::printf("longest log: %ju bytes\n", longest_log);
  // The log is started over while the walkers read: it stays near 1000 pages (4 MB).
  EXPECT_LT(longest_log, uintmax_t{16} << 20);
}

TEST_F(OwnersFile, AReaderWaitsWhileTheOwnerRebuildsTheSharedIndex) {
  Served owner(path_, kOwner);
  ASSERT_EQ(owner.reply(), "0");
  ASSERT_EQ(owner.ask("insert 000100"), "0");
  Served reader(path_, kOther);
  ASSERT_EQ(reader.reply(), "0");
  ASSERT_EQ(reader.ask("read 000100"), "0");
  // The index's header as a writer leaves it halfway through a change (its two copies
  // differ): the reader, which may not mend it, waits until the owner's next write does.
  {
    std::fstream shm(path_ + "-shm", std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(shm.is_open());
    char head[48];
    ASSERT_TRUE(shm.read(head, sizeof head));
    for (char& c : head) c = static_cast<char>(~c);
    shm.seekp(0);
    ASSERT_TRUE(shm.write(head, sizeof head));
  }
  reader.send("read 000001");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(owner.ask("insert 000101"), "0");
  EXPECT_EQ(reader.reply(), "0");
  EXPECT_EQ(reader.ask("read 000101"), "0");
}

TEST_F(OwnersFile, AUserWhoMayWriteTheFileButNotItsDirectoryReadsIt) {
  ASSERT_EQ(chmod(path_.c_str(), 0666), 0);
  const std::string io_error = std::to_string(BST_IO_ERROR);
  // Nobody has the file open: it cannot make the log beside it, and reads the file alone.
  EXPECT_EQ(peer_as(kOther, {path_, "read", "000001"}), "0");
  EXPECT_EQ(peer_as(kOther, {path_, "insert", "000900"}), io_error);
  {
    Served owner(path_, kOwner);
    ASSERT_EQ(owner.reply(), "0");
    ASSERT_EQ(owner.ask("insert 000200"), "0");
    EXPECT_EQ(peer_as(kOther, {path_, "read", "000200"}), "0");
    EXPECT_EQ(peer_as(kOther, {path_, "update", "000200"}), io_error);
  }
  EXPECT_EQ(owned_by(dir_, kOther), std::vector<std::string>{});
  EXPECT_EQ(peer_as(kOther, {path_, "read", "000900"}), std::to_string(BST_KEY_NOT_FOUND));
}

TEST_F(OwnersFile, AReaderOpensItAtAnyAbsolutePath) {
  // Directories beside the file's, and whether the path is given with a leading "//".
  const struct {
    const char* dir;
    bool two_slashes;
  } cases[] = {{"data", true}, {"a?b", false}, {"c#d", false}, {"e%41f", false}, {"g h", true}};
  for (const auto& c : cases) {
    const std::string d = tmp_.path() + "/" + c.dir, p = d + "/ZZ-TRH";
    if (d != dir_) make_owned(d, p);
    const std::string given = c.two_slashes ? "/" + p : p;
    EXPECT_EQ(peer_as(kOther, {given, "read", "000001"}), "0") << given;
    EXPECT_EQ(peer_as(kOwner, {given, "update", "000001"}), "0") << given;
    EXPECT_EQ(peer_as(kOther, {given, "read", "000001"}), "0") << given;
  }
}

TEST_F(RecFile, AnotherProcessInsertingChangingDeleting) {
  ASSERT_EQ(peer({path_, "insert", "000001"}), "0");
  // The same key from here: 5, and the other process's record stays as it was.
  EXPECT_EQ(a_.insert(trh("000001", "MINE")), BST_DUPLICATE_KEY);
  ASSERT_EQ(a_.get(BTR_GET_EQUAL, "000001"), BST_OK);
  EXPECT_EQ(a_.rec_.substr(6, 20), std::string(20, 'P'));
  // Read here, changed there: 80 for update and delete.
  ASSERT_EQ(peer({path_, "update", "000001"}), "0");
  EXPECT_EQ(a_.update(trh("000001", "MINE")), BST_CONFLICT);
  EXPECT_EQ(a_.remove(), BST_CONFLICT);
  // Read again, deleted there: 80.
  ASSERT_EQ(a_.get(BTR_GET_EQUAL, "000001"), BST_OK);
  EXPECT_EQ(a_.rec_.substr(6, 20), std::string(20, 'U'));
  ASSERT_EQ(peer({path_, "delete", "000001"}), "0");
  EXPECT_EQ(a_.update(trh("000001", "MINE")), BST_CONFLICT);
  EXPECT_EQ(a_.remove(), BST_CONFLICT);
  // A change there to a different record leaves ours free to change.
  ASSERT_EQ(a_.insert(trh("000002", "MINE")), BST_OK);
  ASSERT_EQ(peer({path_, "insert", "000003"}), "0");
  ASSERT_EQ(a_.get(BTR_GET_EQUAL, "000002"), BST_OK);
  ASSERT_EQ(peer({path_, "update", "000003"}), "0");
  EXPECT_EQ(a_.update(trh("000002", "MINE2")), BST_OK);
  // And the other process sees our committed change at once.
  EXPECT_EQ(peer({path_, "insert", "000002"}), "5");
}

// A second handle of the same file in this process, opened and closed, leaves the first in
// step with other processes. (Closing a descriptor of the file ends every lock this process
// holds on it: another process's close then took itself for the last, folded the log into
// the file and removed it, and the first handle's next write went to the removed log.)
TEST_F(RecFile, ASecondHandleHereLeavesTheFirstInStepWithOtherProcesses) {
  ASSERT_EQ(a_.insert(trh("000001", "MINE")), BST_OK);
  {
    Pb b;
    ASSERT_EQ(b.open(path_), BST_OK);
    b.close();
  }
  ASSERT_EQ(peer({path_, "update", "000001"}), "0");
  ASSERT_EQ(a_.insert(trh("000002", "MINE")), BST_OK);
  EXPECT_EQ(peer({path_, "read", "000002"}), "0");
  ASSERT_EQ(peer({path_, "insert", "000003"}), "0");
  EXPECT_EQ(a_.get(BTR_GET_EQUAL, "000003"), BST_OK);
}

// Runs the peer's "fill FILL" on PATH and kills it (SIGKILL) once it has acknowledged ACKS
// inserts; returns every code it acknowledged, also those read after the kill was sent.
// Empty if the writer was not killed.
std::set<std::string> kill_writer(const std::string& path, const std::string& fill, size_t acks) {
  int out[2];
  if (pipe(out) != 0) return {};
  pid_t pid = fork();
  if (pid < 0) return {};
  if (pid == 0) {
    dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    std::string exe = peer_path();
    execl(exe.c_str(), exe.c_str(), path.c_str(), "fill", fill.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  ::close(out[1]);
  std::set<std::string> acked;
  std::string pending;
  char buf[4096];
  bool killed = false;
  ssize_t n;
  while ((n = read(out[0], buf, sizeof buf)) > 0) {
    pending.append(buf, n);
    size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      if (line.size() == 6) acked.insert(line);
    }
    if (!killed && acked.size() >= acks) {
      kill(pid, SIGKILL);
      killed = true;  // keep reading: what it acknowledged before dying is in the pipe
    }
  }
  ::close(out[0]);
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  if (!killed || !WIFSIGNALED(wstatus)) return {};
  return acked;
}

TEST_F(RecFile, WriterKilledMidRunLosesNoAcknowledgedInsert) {
  a_.close();
  std::set<std::string> acked = kill_writer(path_, "1000000", 300);
  ASSERT_GE(acked.size(), 300u);

  EXPECT_EQ(integrity_check(path_), "ok");

  ASSERT_EQ(a_.open(path_), BST_OK);
  for (const std::string& code : acked) ASSERT_EQ(a_.get(BTR_GET_EQUAL, code), BST_OK) << code;
}

TEST_F(RecFile, TwentyKilledWritersLoseNoAcknowledgedInsert) {
  // Each writer dies at another point, while this process keeps the file open and reads.
  std::set<std::string> all;
  for (int round = 0; round < 20; ++round) {
    const std::string fill = std::to_string(round * 10000) + "+10000";
    std::set<std::string> acked = kill_writer(path_, fill, 5 + (round * 37) % 90);
    ASSERT_FALSE(acked.empty()) << "round " << round;
    all.insert(acked.begin(), acked.end());
    for (const std::string& code : all) {
      ASSERT_EQ(a_.get(BTR_GET_EQUAL, code), BST_OK) << "round " << round << ": " << code;
    }
  }
  a_.close();
  EXPECT_EQ(integrity_check(path_), "ok");
}

// ---------------------------------------------------------------------------------------
// Old logs at a name: a record file made anew or put in place where the logs of an earlier
// file lie, and a file restored together with its own

// Runs the shell command CMD in DIR; true when it ended with status 0.
bool shell_in(const std::string& dir, const std::string& cmd) {
  return std::system(("cd '" + dir + "' && " + cmd).c_str()) == 0;
}

// Codes "<PREFIX>00000" up from FIRST, N of them.
std::set<std::string> codes(char prefix, int first, int n) {
  std::set<std::string> s;
  for (int i = first; i < first + n; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%c%05d", prefix, i);
    s.insert(code);
  }
  return s;
}

// Inserts the records of CODES into the record file at PATH, on an open of their own.
void insert_all(const std::string& path, const std::set<std::string>& codes) {
  Pb b;
  ASSERT_EQ(b.open(path), BST_OK);
  for (const std::string& c : codes) ASSERT_EQ(b.insert(trh(c)), BST_OK) << c;
  ASSERT_EQ(b.close(), BST_OK);
}

// The walk of key 0 of the record file at PATH (get first, then get next) on an open of its
// own: the open's status, the codes met, and the status that ended the walk (9 when whole).
struct Walked {
  int16_t open = -1, end = -1;
  std::set<std::string> codes;
};
Walked walk_file(const std::string& path) {
  Walked w;
  Pb b;
  w.open = b.open(path);
  if (w.open != BST_OK) return w;
  w.end = b.get(BTR_GET_FIRST, "");
  for (int step = 0; w.end == BST_OK && step < 100000; ++step) {
    w.codes.insert(b.code());
    w.end = b.get(BTR_GET_NEXT, "");
  }
  b.close();
  return w;
}

// Checks that the record file at PATH is whole and takes writes: it opens, its walk ends at
// the end and meets the codes WANT (and no other when EXACT), the inserts made then, here
// and by another process, are all there afterwards, and SQLite finds the file sound.
void expect_whole(const std::string& path, const std::set<std::string>& want, bool exact = true) {
  Walked w = walk_file(path);
  EXPECT_EQ(w.open, BST_OK);
  EXPECT_EQ(w.end, BST_END_OF_FILE);
  if (exact) {
    EXPECT_EQ(w.codes, want);
  } else {
    EXPECT_TRUE(std::includes(w.codes.begin(), w.codes.end(), want.begin(), want.end()));
  }
  std::set<std::string> now = w.codes;
  const std::set<std::string> added = codes('N', 0, 3);
  insert_all(path, added);
  EXPECT_EQ(peer({path, "insert", "N00009"}), "0");
  now.insert(added.begin(), added.end());
  now.insert("N00009");
  w = walk_file(path);
  EXPECT_EQ(w.open, BST_OK);
  EXPECT_EQ(w.end, BST_END_OF_FILE);
  EXPECT_EQ(w.codes, now);
  EXPECT_EQ(recmgr::integrity(path), "ok");
}

// Leaves a killed writer's log and shared memory beside the record file at PATH: a writer in
// another process inserts the records of CODES, each acknowledged, and is killed (SIGKILL)
// before it closes, so that those records are in the log alone.
void kill_after_inserts(const std::string& path, const std::set<std::string>& codes) {
  Served writer(path, geteuid());
  ASSERT_EQ(writer.reply(), "0");
  for (const std::string& code : codes) ASSERT_EQ(writer.ask("insert " + code), "0") << code;
  writer.kill_now();
}

// Makes the partner file ZZ-TRH in TMP's directory, holding the records 000000..000049; or,
// for a test with a reader alone (SHARED), that of make_owned() in TMP/data, which other
// users may read but only its owner write. Returns its path.
std::string make_file(const testsupport::TempDir& tmp, bool shared) {
  if (shared) {
    EXPECT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    make_owned(tmp.path() + "/data", tmp.path() + "/data/ZZ-TRH");
    return tmp.path() + "/data/ZZ-TRH";
  }
  const std::string path = tmp.path() + "/ZZ-TRH";
  EXPECT_EQ(create(path, trh_spec()), BST_OK);
  insert_all(path, codes('0', 0, 50));
  return path;
}

// The codes of the record file at PATH read without its logs: a copy of the file alone, in
// a directory of its own.
std::set<std::string> codes_without_logs(const std::string& path) {
  testsupport::TempDir alone("recmgr_alone.");
  const std::string copy = alone.path() + "/F";
  if (!fs::copy_file(path, copy)) return {};
  return walk_file(copy).codes;
}

// The mark of the file at PATH (its extended attribute user.recmgr.file): a record file's
// id (and the number of its last log), or what a log or shared memory carries, its first 16
// bytes the id of its file. Empty where it has none.
std::string mark_of(const std::string& path) {
  char mark[256];
  const ssize_t n = getxattr(path.c_str(), "user.recmgr.file", mark, sizeof mark);
  return n > 0 ? std::string(mark, static_cast<size_t>(n)) : std::string();
}

ino_t inode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// An ext4 whose inodes keep no birth time (128 bytes each), made in an image and
// loop-mounted while it lives: a file made there just after another was removed often gets
// the removed one's inode number. path() is empty, and why() says why, where it cannot be
// had here (not root, no mkfs.ext4, no loop device).
class NoBirthDisk {
 public:
  NoBirthDisk() {
    const std::string image = tmp_.path() + "/disk.img", dir = tmp_.path() + "/disk";
    chmod(tmp_.path().c_str(), 0755);  // other users' processes may reach the disk
    if (geteuid() != 0) {
      why_ = "mounting a file system needs root";
    } else if (std::system("command -v mkfs.ext4 >/dev/null") != 0) {
      why_ = "no mkfs.ext4 (package e2fsprogs)";
    } else if (mkdir(dir.c_str(), 0755) != 0 || truncate_new(image, 16 << 20) != 0 ||
               std::system(("mkfs.ext4 -q -I 128 '" + image + "' >/dev/null 2>&1").c_str()) != 0) {
      why_ = "cannot make the file system";
    } else if (std::system(("mount -o loop '" + image + "' '" + dir + "' 2>/dev/null").c_str()) !=
               0) {
      why_ = "cannot mount a loop device here";
    } else {
      path_ = dir;
    }
  }
  ~NoBirthDisk() {
    if (!path_.empty() && umount2(path_.c_str(), 0) != 0) {
      ADD_FAILURE() << "unmount " << path_ << ": " << std::strerror(errno);
      umount2(path_.c_str(), MNT_DETACH);
    }
  }
  NoBirthDisk(const NoBirthDisk&) = delete;
  NoBirthDisk& operator=(const NoBirthDisk&) = delete;
  const std::string& path() const { return path_; }
  const std::string& why() const { return why_; }

 private:
  static int truncate_new(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    const int sized = fd >= 0 ? ftruncate(fd, size) : -1;
    if (fd >= 0) ::close(fd);
    return sized;
  }
  testsupport::TempDir tmp_{"recmgr_disk."};
  std::string path_, why_;
};

// True iff the file system of PATH tells the birth time of its files.
bool keeps_birth_times(const std::string& path) {
  struct statx stx;
  return statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME);
}

// Runs BODY in the temporary directory's file system (which keeps birth times here), then
// in a NoBirthDisk's where one can be had. ROOT (ending in '/') is where BODY makes its
// directories; ON_DISK tells the second run.
void on_each_file_system(const std::function<void(const std::string& root, bool on_disk)>& body) {
  {
    SCOPED_TRACE("in the temporary directory");
    body(testsupport::temp_root(), false);
  }
  NoBirthDisk disk;
  if (disk.path().empty()) {
    std::printf("not run on an ext4 without birth times: %s\n", disk.why().c_str());
    return;
  }
  SCOPED_TRACE("on an ext4 without birth times");
  ASSERT_FALSE(keeps_birth_times(disk.path()));
  body(disk.path() + "/", true);
}

// A create at a name whose removed file's log and shared memory lie beside it. Taking them
// as the new file's (as SQLite does with whatever lies at the name) gave 116 at the first
// read and let inserts return 0 into a damaged file; leftovers that no process holds are
// taken away, and while a process holds them (it still has the removed file open) the create
// makes nothing and returns 113, also when that process is the creating one.
TEST(OldLogsAtAName, ACreateTakesThemAwayUnlessAProcessStillHoldsThem) {
  struct Case {
    const char* name;
    // Leaves a writer's log and shared memory beside PATH; returns the holder's last insert
    // and close, or nothing when no process holds them any more.
    std::function<std::function<void()>(const std::string& path)> leave;
  } cases[] = {
      {"writer killed",
       [](const std::string& path) {
         EXPECT_FALSE(kill_writer(path, "500000+100000", 2).empty());
         return std::function<void()>();
       }},
      {"writer in another process still open",
       [](const std::string& path) {
         auto writer = std::make_shared<Served>(path, geteuid());
         EXPECT_EQ(writer->reply(), "0");
         EXPECT_EQ(writer->ask("insert 500000"), "0");
         EXPECT_EQ(writer->ask("insert 500001"), "0");
         return std::function<void()>([writer] {
           EXPECT_EQ(writer->ask("insert 500002"), "0");
           writer->finish();
         });
       }},
      {"writer in this process still open",
       [](const std::string& path) {
         auto writer = std::make_shared<Pb>();
         EXPECT_EQ(writer->open(path), BST_OK);
         EXPECT_EQ(writer->insert(trh("500000")), BST_OK);
         EXPECT_EQ(writer->insert(trh("500001")), BST_OK);
         return std::function<void()>([writer] {
           EXPECT_EQ(writer->insert(trh("500002")), BST_OK);
           EXPECT_EQ(writer->close(), BST_OK);
         });
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir tmp("recmgr_oldlogs.");
    const std::string dir = tmp.path(), path = dir + "/ZZ-TRH";
    ASSERT_EQ(create(path, trh_spec()), BST_OK);
    insert_all(path, codes('0', 0, 300));
    const std::function<void()> release = c.leave(path);
    const std::vector<std::string> leftovers = {"ZZ-TRH-shm", "ZZ-TRH-wal"};
    ASSERT_EQ(names_in(dir), (std::vector<std::string>{"ZZ-TRH", "ZZ-TRH-shm", "ZZ-TRH-wal"}));
    ASSERT_EQ(unlink(path.c_str()), 0);
    if (release) {
      const std::string log = file_bytes(path + "-wal");
      EXPECT_EQ(create(path, trh_spec()), BST_FILE_EXISTS);
      // Nothing made, not even a temporary, and the holder's log as it was.
      EXPECT_EQ(names_in(dir), leftovers);
      EXPECT_TRUE(file_bytes(path + "-wal") == log);
      release();
    }
    EXPECT_EQ(create(path, trh_spec()), BST_OK);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"ZZ-TRH"});
    expect_whole(path, {});
  }
}

// The same when the last process to close the removed file could only read it, and so left
// its log and shared memory behind: nobody holds them, and the create takes them away.
TEST(OldLogsAtAName, ACreateTakesAwayThoseAReaderLeftLast) {
  if (std::string why = no_second_user(); !why.empty()) GTEST_SKIP() << why;
  testsupport::TempDir tmp("recmgr_oldlogs.");
  ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
  const std::string dir = tmp.path() + "/data", path = dir + "/ZZ-TRH";
  make_owned(dir, path);
  {
    Served owner(path, kOwner);
    ASSERT_EQ(owner.reply(), "0");
    ASSERT_EQ(owner.ask("insert 000100"), "0");
    Served reader(path, kOther);
    ASSERT_EQ(reader.reply(), "0");
    ASSERT_EQ(reader.ask("read 000100"), "0");
    owner.finish();
    reader.finish();
  }
  ASSERT_EQ(names_in(dir), (std::vector<std::string>{"ZZ-TRH", "ZZ-TRH-shm", "ZZ-TRH-wal"}));
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(create(path, trh_spec()), BST_OK);
  EXPECT_EQ(names_in(dir), std::vector<std::string>{"ZZ-TRH"});
  expect_whole(path, {});
}

// Another record file put at a name whose log lies there: a backup put back after a writer
// was killed (alone, or while a reader that may not write the file had it open and closed it
// last), or while a writer still has the file open; or another record file moved over the
// name while a writer has it open. The log is not the new file's, and applying it (a killed
// writer's) or sharing it (a live writer's) damaged the file; every open, a writer's or a
// reader's, is refused with 119 and touches nothing, the live writer goes on, and once the
// log has gone (removed by hand, or by the writer's close) the file opens with what it held. A
// log belongs to the very file it was made for alone: a copy of that file, or the file moved
// back from a backup made before the log, is another, whatever the birth times say, also on
// a file system that keeps none and gives the copy the removed file's inode number.
TEST(OldLogsAtAName, AnotherFilePutAtTheNameIsRefusedTheLog) {
  // What is put at the name (REPL): a backup of the file, made before the log; or another
  // record file, made before or after the log of a writer that still has the file open.
  enum class Repl { kBackup, kBeforeLog, kAfterLog };
  // What left the log: a writer killed; a writer killed while a reader (another user, who
  // may not write the file) had it open, the reader closing last; or a writer that still has
  // the file open.
  enum class Left { kKilled, kReaderLast, kOpen };
  struct Case {
    const char* name;
    Repl repl;
    Left left;
    const char* copy;  // makes the backup REPL of the file
    const char* put;   // puts REPL at the name
  } cases[] = {
      {"backup copied in after rm", Repl::kBackup, Left::kKilled, "cp ZZ-TRH REPL",
       "rm ZZ-TRH && cp REPL ZZ-TRH"},
      {"backup copied over, --remove-destination", Repl::kBackup, Left::kKilled, "cp ZZ-TRH REPL",
       "cp --remove-destination REPL ZZ-TRH"},
      {"backup written to a new name and renamed over", Repl::kBackup, Left::kKilled,
       "cp ZZ-TRH REPL", "cp REPL .ZZ-TRH.new && mv .ZZ-TRH.new ZZ-TRH"},
      {"backup with the file's mark, copied in after rm", Repl::kBackup, Left::kKilled,
       "cp -a ZZ-TRH REPL", "rm ZZ-TRH && cp -a REPL ZZ-TRH"},
      {"backup copied in after rm, cp -p", Repl::kBackup, Left::kKilled, "cp ZZ-TRH REPL",
       "rm ZZ-TRH && cp -p REPL ZZ-TRH"},
      {"backup extracted after rm, tar x", Repl::kBackup, Left::kKilled, "tar cf REPL ZZ-TRH",
       "rm ZZ-TRH && tar xf REPL"},
      {"backup installed after rm", Repl::kBackup, Left::kKilled, "cp ZZ-TRH REPL",
       "rm ZZ-TRH && install -m 644 REPL ZZ-TRH"},
      {"backup of cp -p moved back after rm", Repl::kBackup, Left::kKilled, "cp -p ZZ-TRH REPL",
       "rm ZZ-TRH && mv REPL ZZ-TRH"},
      {"backup of cp -a moved back after rm", Repl::kBackup, Left::kKilled, "cp -a ZZ-TRH REPL",
       "rm ZZ-TRH && mv REPL ZZ-TRH"},
      {"backup of cp -p moved back after rm, reader closed last", Repl::kBackup, Left::kReaderLast,
       "cp -p ZZ-TRH REPL", "rm ZZ-TRH && mv REPL ZZ-TRH"},
      {"backup of cp -a moved back after rm, reader closed last", Repl::kBackup, Left::kReaderLast,
       "cp -a ZZ-TRH REPL", "rm ZZ-TRH && mv REPL ZZ-TRH"},
      {"backup copied in after rm, cp -p, its writer still open", Repl::kBackup, Left::kOpen,
       "cp -p ZZ-TRH REPL", "rm ZZ-TRH && cp -p REPL ZZ-TRH"},
      {"record file made before the log, moved over", Repl::kBeforeLog, Left::kOpen, nullptr,
       "mv REPL ZZ-TRH"},
      {"record file made after the log, moved over", Repl::kAfterLog, Left::kOpen, nullptr,
       "mv REPL ZZ-TRH"},
  };
  const std::string no_reader = no_second_user();
  on_each_file_system([&](const std::string& root, bool on_disk) {
    int reused = 0;  // files put at the name that got the removed one's inode number
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.left == Left::kReaderLast && !no_reader.empty()) {
        std::printf("not run: %s: %s\n", c.name, no_reader.c_str());
        continue;
      }
      testsupport::TempDir tmp("recmgr_putlogs.", root);
      const std::string path = make_file(tmp, c.left == Left::kReaderLast);
      const std::string dir = fs::path(path).parent_path(), repl = dir + "/REPL";
      std::set<std::string> want = codes('G', 0, 50);
      auto make_repl = [&] {
        ASSERT_EQ(create(repl, trh_spec()), BST_OK);
        insert_all(repl, want);
      };
      if (c.repl == Repl::kBackup) {
        want = walk_file(path).codes;
        ASSERT_TRUE(shell_in(dir, c.copy));
      } else if (c.repl == Repl::kBeforeLog) {
        make_repl();
      }
      std::unique_ptr<Served> writer;
      std::string logged;  // a code whose record is in the log alone
      if (c.left == Left::kKilled) {
        insert_all(path, codes('0', 50, 50));
        kill_after_inserts(path, codes('5', 0, 2));
        logged = "500000";
      } else if (c.left == Left::kReaderLast) {
        Served owner(path, kOwner);
        ASSERT_EQ(owner.reply(), "0");
        ASSERT_EQ(owner.ask("insert 000100"), "0");
        Served reader(path, kOther);
        ASSERT_EQ(reader.reply(), "0");
        ASSERT_EQ(reader.ask("read 000100"), "0");
        owner.kill_now();
        reader.finish();
        logged = "000100";
      } else {
        writer = std::make_unique<Served>(path, geteuid());
        ASSERT_EQ(writer->reply(), "0");
        ASSERT_EQ(writer->ask("insert 500000"), "0");
        logged = "500000";
      }
      if (c.repl == Repl::kAfterLog) make_repl();
      ASSERT_TRUE(fs::exists(path + "-wal") && fs::exists(path + "-shm"));
      ASSERT_EQ(codes_without_logs(path).count(logged), 0u) << logged << " is in the file";
      const ino_t removed = inode_of(path);
      ASSERT_TRUE(shell_in(dir, c.put));
      if (inode_of(path) == removed) ++reused;

      const std::vector<std::string> names = names_in(dir);
      auto bytes = [&] {
        return file_bytes(path) + file_bytes(path + "-wal") + file_bytes(path + "-shm");
      };
      const std::string before = bytes();
      // (An open that is let through reads and closes as a program would, so that what
      // taking the log does to the file shows below.)
      EXPECT_EQ(walk_file(path).open, BST_SIDE_FILE);
      if (writer) {
        EXPECT_EQ(peer({path, "read", "G00000"}), std::to_string(BST_SIDE_FILE));
      }
      if (c.left == Left::kReaderLast) {
        EXPECT_EQ(peer_as(kOther, {path, "read", "000001"}), std::to_string(BST_SIDE_FILE));
      }
      EXPECT_EQ(names_in(dir), names);
      EXPECT_TRUE(bytes() == before) << "written by a refused open";
      if (writer) {
        EXPECT_EQ(writer->ask("insert 500001"), "0");
        EXPECT_EQ(walk_file(path).open, BST_SIDE_FILE);
        writer->finish();
      } else {
        ASSERT_TRUE(shell_in(dir, "rm -f ZZ-TRH-wal ZZ-TRH-shm"));
      }
      expect_whole(path, want);
    }
    // Where no birth time tells them apart, the case that matters is met.
    if (on_disk) {
      EXPECT_GT(reused, 0) << "no file put at the name got the removed one's inode number";
    }
  });
}

// A file with its own log and shared memory, left by a killed writer: opened where it is,
// first by a writer or by a reader alone (crash recovery); copied elsewhere with them, or
// put back from a backup of all three after they were removed, the file first (the office's
// backup, with or without its extended attributes); or renamed together with them. The open
// takes the log, and the writes the killed writer had acknowledged, which were only in it,
// are there; also where the file system keeps no birth times, and the files put back may
// get the removed ones' inode numbers.
TEST(OldLogsAtAName, AFileWithItsOwnLogTakesIt) {
  struct Case {
    const char* name;
    const char* move;   // run in the file's directory after the crash
    const char* at;     // the name the file then has there
    bool reader_first;  // opened first by a reader alone (another user, who may not write it)
  } cases[] = {
      {"opened by a writer", "true", "ZZ-TRH", false},
      {"opened first by a reader alone", "true", "ZZ-TRH", true},
      {"copied with it to another directory, cp -p",
       "mkdir to && cp -p ZZ-TRH ZZ-TRH-wal ZZ-TRH-shm to/", "to/ZZ-TRH", false},
      {"copied with it to another directory, cp -a",
       "mkdir to && cp -a ZZ-TRH ZZ-TRH-wal ZZ-TRH-shm to/", "to/ZZ-TRH", false},
      {"put back with it after rm, cp -p",
       "mkdir b && cp -p ZZ-TRH ZZ-TRH-wal ZZ-TRH-shm b/ && rm ZZ-TRH ZZ-TRH-wal ZZ-TRH-shm && "
       "cp -p b/ZZ-TRH . && cp -p b/ZZ-TRH-wal b/ZZ-TRH-shm .",
       "ZZ-TRH", false},
      {"put back with it after rm, cp -a",
       "mkdir b && cp -a ZZ-TRH ZZ-TRH-wal ZZ-TRH-shm b/ && rm ZZ-TRH ZZ-TRH-wal ZZ-TRH-shm && "
       "cp -a b/ZZ-TRH . && cp -a b/ZZ-TRH-wal b/ZZ-TRH-shm .",
       "ZZ-TRH", false},
      {"put back with it after rm, cp, then the log by cp -p",
       "mkdir b && cp -p ZZ-TRH ZZ-TRH-wal ZZ-TRH-shm b/ && rm ZZ-TRH ZZ-TRH-wal ZZ-TRH-shm && "
       "cp b/ZZ-TRH . && cp -p b/ZZ-TRH-wal b/ZZ-TRH-shm .",
       "ZZ-TRH", false},
      {"renamed with it", "mv ZZ-TRH G && mv ZZ-TRH-wal G-wal && mv ZZ-TRH-shm G-shm", "G", false},
  };
  const std::string no_reader = no_second_user();
  on_each_file_system([&](const std::string& root, bool) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      if (c.reader_first && !no_reader.empty()) {
        std::printf("not run: %s: %s\n", c.name, no_reader.c_str());
        continue;
      }
      testsupport::TempDir tmp("recmgr_ownlog.", root);
      const std::string path = make_file(tmp, c.reader_first);
      const std::string dir = fs::path(path).parent_path();
      std::set<std::string> want = walk_file(path).codes;
      const std::set<std::string> logged = codes('5', 0, 20);
      kill_after_inserts(path, logged);
      // The acknowledged writes are in the log alone: the file without it holds none of them.
      ASSERT_EQ(codes_without_logs(path), want);
      want.insert(logged.begin(), logged.end());
      ASSERT_TRUE(shell_in(dir, c.move));
      const std::string at = dir + "/" + c.at;
      if (c.reader_first) {
        EXPECT_EQ(peer_as(kOther, {at, "read", *logged.rbegin()}), "0");
      }
      expect_whole(at, want);
    }
  });
}

// A file whose mark was taken away after a writer was killed (its extended attribute
// removed by hand, or by a tool that drops them in place) is still the file its log was made
// for: its first writer takes the log and gives the file back the id the log carries, and
// every open meanwhile, and after that writer too was killed, reads every record.
TEST(OldLogsAtAName, AFileWhoseMarkWasRemovedTakesBackItsLogsId) {
  on_each_file_system([](const std::string& root, bool) {
    testsupport::TempDir tmp("recmgr_unmarked.", root);
    const std::string path = tmp.path() + "/ZZ-TRH";
    ASSERT_EQ(create(path, trh_spec()), BST_OK);
    const std::set<std::string> in_file = codes('0', 0, 100), in_log = codes('0', 100, 150);
    insert_all(path, in_file);
    kill_after_inserts(path, in_log);
    ASSERT_EQ(codes_without_logs(path), in_file);
    std::set<std::string> all = in_file;
    all.insert(in_log.begin(), in_log.end());
    const std::string id = mark_of(path + "-wal").substr(0, 16);
    ASSERT_EQ(id.size(), 16u) << "the log carries no mark";
    ASSERT_EQ(mark_of(path).substr(0, 16), id);
    ASSERT_EQ(removexattr(path.c_str(), "user.recmgr.file"), 0);

    Served first(path, geteuid());
    EXPECT_EQ(first.reply(), "0");
    EXPECT_EQ(first.ask("read 000100"), "0");
    EXPECT_EQ(first.ask("read 000249"), "0");
    EXPECT_TRUE(mark_of(path).substr(0, 16) == id)
        << "the file's mark is not the id its log carries";
    const Walked meanwhile = walk_file(path);
    EXPECT_EQ(meanwhile.open, BST_OK);
    EXPECT_EQ(meanwhile.codes, all);
    EXPECT_EQ(peer({path, "read", "000249"}), "0");
    first.kill_now();
    EXPECT_EQ(peer({path, "read", "000249"}), "0");
    expect_whole(path, all);
    EXPECT_TRUE(mark_of(path).substr(0, 16) == id);
  });
}

TEST_F(RecFile, EightWritersAtOnceLoseNoUpdate) {
  // Ten counters that every writer reads, adds one to and writes back, while each also
  // inserts and deletes records of its own.
  for (int c = 0; c < 10; ++c) {
    ASSERT_EQ(a_.insert(trh("C0000" + std::to_string(c), "0000000000")), BST_OK);
  }
  constexpr int kWriters = 8, kWrites = 5000;
  std::vector<FILE*> runs;
  for (int w = 0; w < kWriters; ++w) {
    std::string cmd =
        peer_path() + " '" + path_ + "' mix " + std::to_string(kWrites) + "/" + std::to_string(w);
    runs.push_back(popen(cmd.c_str(), "r"));
    ASSERT_NE(runs.back(), nullptr);
  }
  long increments = 0;
  std::vector<long> kept(kWriters);
  for (int w = 0; w < kWriters; ++w) {
    char buf[128] = {};
    if (!fgets(buf, sizeof buf, runs[w])) buf[0] = '\0';
    pclose(runs[w]);
    long inc = 0, ins = 0, del = 0;
    ASSERT_EQ(std::sscanf(buf, "%ld %ld %ld", &inc, &ins, &del), 3)
        << "writer " << w << ": " << buf;
    increments += inc;
    kept[w] = ins - del;
  }
  long counted = 0;
  for (int c = 0; c < 10; ++c) {
    ASSERT_EQ(a_.get(BTR_GET_EQUAL, "C0000" + std::to_string(c)), BST_OK);
    counted += std::atol(a_.rec_.substr(6, 10).c_str());
  }
  EXPECT_EQ(counted, increments);
  std::vector<long> found(kWriters);
  for (int16_t s = a_.get(BTR_GET_FIRST, ""); s == BST_OK; s = a_.get(BTR_GET_NEXT, "")) {
    if (a_.rec_[0] == 'P') ++found.at(a_.rec_[1] - '0');
  }
  EXPECT_EQ(found, kept);
}

TEST_F(RecFile, AWriteWaitsForAnotherWriterForTheBusyWaitAndNoLonger) {
  BusyWait wait(1500);
  a_.close();
  ASSERT_EQ(a_.open(path_), BST_OK);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  // Held for 1 s: the write waits for it and is done.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([db] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  });
  auto t0 = Clock::now();
  EXPECT_EQ(a_.insert(trh("000001")), BST_OK);
  EXPECT_GE(seconds(t0), 0.9);
  release.join();
  // Held past the wait: 111 once the wait is over, and nothing written.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  t0 = Clock::now();
  EXPECT_EQ(a_.insert(trh("000002")), BST_BUSY);
  EXPECT_GE(seconds(t0), 1.4);
  EXPECT_LT(seconds(t0), 2.5);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(a_.get(BTR_GET_EQUAL, "000002"), BST_KEY_NOT_FOUND);
}

// Sixty-four writers flat out, on the busy wait the programs get: none is ever turned away
// with 111. RECMGR_STRESS_SECONDS sets how long they write (30 s when unset).
TEST_F(RecFile, SixtyFourWritersFlatOutAreNeverTurnedAway) {
  for (int c = 0; c < 10; ++c) {
    ASSERT_EQ(a_.insert(trh("C0000" + std::to_string(c), "0000000000")), BST_OK);
  }
  const char* set = getenv("RECMGR_STRESS_SECONDS");
  const std::string secs = set && *set ? set : "30";
  std::vector<FILE*> runs;
  for (int w = 0; w < 64; ++w) {
    const std::string cmd =
        peer_path() + " '" + path_ + "' churn " + secs + "/" + std::to_string(w);
    runs.push_back(popen(cmd.c_str(), "r"));
    ASSERT_NE(runs.back(), nullptr);
  }
  long writes = 0, busy = 0, slowest = 0;
  for (int w = 0; w < 64; ++w) {
    long n = 0, b = 0, ms = 0;
    const std::string out = finished(runs[w]);
    ASSERT_EQ(std::sscanf(out.c_str(), "%ld %ld %ld", &n, &b, &ms), 3)
        << "writer " << w << ": " << out;
    writes += n, busy += b, slowest = std::max(slowest, ms);
  }
  EXPECT_EQ(busy, 0);
  std::printf("64 writers, %s s: %ld writes, %ld busy, slowest %ld ms\n", secs.c_str(), writes,
              busy, slowest);
}

TEST_F(RecFile, LockedOrDamagedFileNeverReadsAsSuccess) {
  BusyWait wait(300);
  a_.close();
  ASSERT_EQ(a_.open(path_), BST_OK);
  ASSERT_EQ(a_.insert(trh("000001")), BST_OK);
  ASSERT_EQ(a_.get(BTR_GET_EQUAL, "000001"), BST_OK);
  // Another writer holds the file past the wait time.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(a_.insert(trh("000002")), BST_BUSY);
  EXPECT_EQ(a_.update(trh("000001", "X")), BST_BUSY);
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(db);
  EXPECT_EQ(a_.get(BTR_GET_EQUAL, "000002"), BST_KEY_NOT_FOUND);
  ASSERT_EQ(a_.get(BTR_GET_EQUAL, "000001"), BST_OK);
  EXPECT_EQ(a_.rec_, trh("000001"));

  // Damage every page after the first: whatever fails must not say 0.
  for (int i = 2; i < 400; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "%06d", i);
    ASSERT_EQ(a_.insert(trh(code)), BST_OK);
  }
  a_.close();
  {
    std::fstream f(path_, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(4096);
    std::string junk(fs::file_size(path_) - 4096, '\xA5');
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  int16_t s = a_.open(path_);
  if (s == BST_OK) {
    s = a_.get(BTR_GET_EQUAL, "000300");
    EXPECT_NE(s, BST_OK);
    EXPECT_NE(s, BST_KEY_NOT_FOUND);
  } else {
    EXPECT_TRUE(s == BST_FILE_DAMAGED || s == BST_NOT_RECORD_FILE) << s;
  }
}

// The programs load the library at their first call. Its thread-local variables must sit in
// the static thread-local block (the library marked STATIC_TLS), never in a block the C
// library allocates on the heap at a thread's first use: the sanitizer runs' leak checker
// misreads such a block when it starts 16 bytes into a page and ends the program.
TEST(Library, KeepsItsThreadLocalsInTheStaticBlock) {
  struct Found {
    bool library = false, tls = false, static_tls = false;
  } found;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* f = static_cast<Found*>(data);
        if (!std::string_view(info->dlpi_name).ends_with("/librecmgr.so")) return 0;
        f->library = true;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
          const ElfW(Phdr)& ph = info->dlpi_phdr[i];
          if (ph.p_type == PT_TLS) f->tls = true;
          if (ph.p_type != PT_DYNAMIC) continue;
          const auto* dyn = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + ph.p_vaddr);
          for (; dyn->d_tag != DT_NULL; ++dyn) {
            if (dyn->d_tag == DT_FLAGS && (dyn->d_un.d_val & DF_STATIC_TLS)) f->static_tls = true;
          }
        }
        return 1;
      },
      &found);
  ASSERT_TRUE(found.library);
  EXPECT_TRUE(!found.tls || found.static_tls);
}

}  // namespace
