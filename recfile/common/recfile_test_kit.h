// End-to-end test kit of the record-file utilities, on the programs' test kit: an empty
// data directory (no demo data: the tests make the record files they need), save files
// written and read as bytes, and record files made, filled and read directly through the
// record manager (get first / get next walks, inserts).
#pragma once

#include "masters/common/program_test_kit.h"
#include "platform/recmgr/create_spec.h"

namespace recfile_test {

namespace fs = std::filesystem;
using console::testkit::RunResult;
using mctest::times;

class RecfileTest : public mctest::RunTest {
 protected:
  explicit RecfileTest(std::string exe) : RunTest(std::move(exe), "recfile_test") {}

  void SetUp() override { DRVDAT = rt::cp932((dir_ / "").string()); }

  // The message line of a dump (40 cells).
  std::string msg_line(const std::string& dump_file) const {
    return cells(dump_rows(dump_file), 0, 0, 40);
  }

  std::string read_file(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void write_file(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary | std::ios::trunc) << bytes;
  }

  // Creates record file NAME from SPEC; inserts RECORDS.
  void make_file(const std::string& name, const recmgr::FileSpec& spec,
                 const std::vector<std::string>& records = {}) {
    ASSERT_EQ(RECMGR_CREATE(DRVDAT + name, recmgr::create_buffer(spec)), BST_OK);
    insert(name, records);
  }
  void insert(const std::string& name, const std::vector<std::string>& records) {
    std::string pos(RECMGR_POS_BLOCK_LEN, ' '), data, key = DRVDAT + name + '\0';
    uint32_t len = 0;
    ASSERT_EQ(RECCALL(BTR_OPEN, pos, data, len, key, static_cast<int16_t>(key.size()), 0), BST_OK);
    for (const std::string& r : records) {
      data = r;
      len = static_cast<uint32_t>(r.size());
      std::string k;
      ASSERT_EQ(RECCALL(BTR_INSERT, pos, data, len, k, 0, 0), BST_OK);
    }
    ASSERT_EQ(RECCALL(BTR_CLOSE, pos, data, len, key, static_cast<int16_t>(key.size()), 0), BST_OK);
  }
  // The record that the get OP (BTR_GET_EQUAL, BTR_GET_LESS, ...) finds on key KEYNO with
  // KEY in NAME, or "" (the file opened for this call alone, on a position block of its own).
  std::string get_record(const std::string& name, int16_t op, std::string key, int16_t keyno = 0) {
    std::string pos(RECMGR_POS_BLOCK_LEN, ' '), data(4096, ' '), file = DRVDAT + name + '\0';
    uint32_t len = 4096;
    if (RECCALL(BTR_OPEN, pos, data, len, file, static_cast<int16_t>(file.size()), 0) != BST_OK)
      return "";
    std::string out;
    if (RECCALL(op, pos, data, len, key, static_cast<int16_t>(key.size()), keyno) == BST_OK)
      out = data.substr(0, len);
    RECCALL(BTR_CLOSE, pos, data, len, file, static_cast<int16_t>(file.size()), 0);
    return out;
  }
  // Every record of NAME in key-0 order, duplicates included; status of the open in OPEN.
  std::vector<std::string> records(const std::string& name, int16_t* open = nullptr) {
    std::vector<std::string> out;
    std::string pos(RECMGR_POS_BLOCK_LEN, ' '), data(4096, ' '), key = DRVDAT + name + '\0';
    uint32_t len = 4096;
    int16_t s = RECCALL(BTR_OPEN, pos, data, len, key, static_cast<int16_t>(key.size()), 0);
    if (open) *open = s;
    if (s != BST_OK) return out;
    std::string k(255, ' ');
    for (int16_t op = BTR_GET_FIRST;; op = BTR_GET_NEXT) {
      len = 4096;
      data.assign(4096, ' ');
      if (RECCALL(op, pos, data, len, k, 255, 0) != BST_OK) break;
      out.push_back(data.substr(0, len));
    }
    RECCALL(BTR_CLOSE, pos, data, len, key, static_cast<int16_t>(key.size()), 0);
    return out;
  }
};

// A save file's lines for RECORDS (each line the record's own length).
inline std::string save_lines(const std::vector<std::string>& records) {
  std::string s;
  for (const std::string& r : records) s += std::to_string(r.size()) + "," + r + "\r\n";
  return s;
}

// The key script that ends a utility from its file-name field: ESC, Enter at the question.
inline const char* kEnd = "{Esc}{Enter}";

}  // namespace recfile_test
