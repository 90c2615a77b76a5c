// Module RECMGR: the run-time binding to librecmgr.so, the master files' create buffers,
// and the open, close and pass-through steps shared by the record modules.
#include "renkit/RECMGR.h"

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <span>
#include <vector>

#include "platform/console/console.h"
#include "platform/recmgr/create_spec.h"
#include "platform/runtime/number_text.h"
#include "platform/runtime/process.h"
#include "platform/runtime/rt_error.h"
#include "renkit/RECLAYOUT.h"
#include "renkit/ZZ-ADR.h"
#include "renkit/ZZ-NEN.h"
#include "renkit/ZZ-TRH.h"

std::string DRVDAT = "./";

namespace {

void* g_library = nullptr;  // loaded at the first call, kept for the process's life
constexpr size_t kMaxBackedLength = 1 << 20;

// Writes why the record manager cannot be reached to standard error; the screen shows
// only run-time error 5.
void report_unreachable(const std::string& cause) {
  std::fprintf(stderr, "RECCALL: record manager unreachable: %s\n", cause.c_str());
  std::fflush(stderr);
}

// Opens NAME; on failure adds the loader's reason to CAUSES.
void* open_library(const std::string& name, std::string& causes) {
  void* lib = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* why = dlerror();
    causes += (causes.empty() ? "" : "; ") + std::string(why ? why : name + ": not loaded");
  }
  return lib;
}

void* load_library() {
  std::string causes;
  void* lib = nullptr;
  const std::string chosen = rt::env("RENKIT_RECMGR_LIB");
  if (!chosen.empty()) {
    lib = open_library(chosen, causes);
  } else {
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
      std::string dir(exe, static_cast<size_t>(n));
      dir.erase(dir.find_last_of('/') + 1);
      lib = open_library(dir + "librecmgr.so", causes);
    }
    if (!lib) lib = open_library("librecmgr.so", causes);
  }
  if (!lib) report_unreachable(causes);
  return lib;
}

// A NUL-ended copy of S, at least LEN bytes before the NUL (zero-filled beyond S).
std::vector<char> copy_of(const std::string& s, size_t len) {
  std::vector<char> c(std::max(s.size(), len) + 1, '\0');
  std::copy(s.begin(), s.end(), c.begin());
  return c;
}

}  // namespace

int16_t RECCALL(int16_t OP, std::string& POS_BLOCK, std::string& DATA_BUF, uint32_t& DATA_LEN,
                std::string& KEY_BUF, int16_t KEY_LEN, int16_t KEY_NO) {
  if (!g_library) g_library = load_library();
  if (!g_library) RT_RAISE(5);
  auto entry = reinterpret_cast<RECCALL_FN>(dlsym(g_library, "RECCALL"));
  if (!entry) {
    const char* why = dlerror();
    report_unreachable(why ? why : "no entry RECCALL");
    RT_RAISE(5);
  }
  if (POS_BLOCK.size() < RECMGR_POS_BLOCK_LEN) POS_BLOCK.resize(RECMGR_POS_BLOCK_LEN, ' ');
  std::vector<char> pos = copy_of(POS_BLOCK, RECMGR_POS_BLOCK_LEN);
  // A data length beyond the string is backed by zero bytes, up to a sane bound; beyond
  // that the manager is told the string's own length.
  const uint32_t passed = DATA_LEN <= std::max<size_t>(DATA_BUF.size(), kMaxBackedLength)
                              ? DATA_LEN
                              : static_cast<uint32_t>(DATA_BUF.size());
  std::vector<char> data = copy_of(DATA_BUF, passed);
  std::vector<char> key = copy_of(KEY_BUF, KEY_LEN > 0 ? static_cast<size_t>(KEY_LEN) : 0);
  uint32_t len = passed;
  int16_t status = entry(OP, pos.data(), data.data(), &len, key.data(), KEY_LEN, KEY_NO);
  std::copy_n(pos.begin(), POS_BLOCK.size(), POS_BLOCK.begin());
  std::copy_n(data.begin(), DATA_BUF.size(), DATA_BUF.begin());
  std::copy_n(key.begin(), KEY_BUF.size(), KEY_BUF.begin());
  if (len != passed) DATA_LEN = len;
  return status;
}

int16_t RECMGR_CREATE(const std::string& path, const std::string& create_buffer) {
  std::string pos(RECMGR_POS_BLOCK_LEN, ' ');
  std::string data = create_buffer;
  uint32_t len = static_cast<uint32_t>(create_buffer.size());
  std::string key = path;
  return RECCALL(BTR_CREATE, pos, data, len, key, static_cast<int16_t>(key.size()), 0);
}

namespace {

// The page size every master file is created with: the file's choice, not its layout's.
constexpr uint16_t kMasterPageSize = 512;

// A master file: its word, its record layout and length, and its keys by number.
struct Master {
  const char* word;
  std::span<const RecField> layout;
  size_t rec_len;
  std::span<const RecKey> keys;
};

const Master kMasters[] = {
    {"ZZ-TRH", TRH_LAYOUT, TRH_REC_LEN, TRH_KEYS},
    {"ZZ-ADR", ADR_LAYOUT, ADR_REC_LEN, ADR_KEYS},
    {"ZZ-NEN", NEN_LAYOUT, NEN_REC_LEN, NEN_KEYS},
};

// The create specification of master M: one segment per key field, at the field's
// position (from 1) and of its length.
recmgr::FileSpec master_file_spec(const Master& m) {
  recmgr::FileSpec spec{static_cast<uint16_t>(m.rec_len), kMasterPageSize, 0, {}};
  for (const RecKey& k : m.keys) {
    recmgr::KeySpec& key = spec.keys.emplace_back(recmgr::KeySpec{k.dup, k.mod, {}});
    for (const std::string* var : k.fields) {
      if (const RecField* f = RECLAYOUT_FIELD(m.layout, var)) {
        key.segments.emplace_back(static_cast<uint16_t>(f->offset + 1),
                                  static_cast<uint16_t>(f->width * f->count));
      }
    }
  }
  return spec;
}

}  // namespace

std::string RECMGR_MASTER_SPEC(const std::string& file_word) {
  for (const Master& m : kMasters) {
    if (file_word == m.word) return recmgr::create_buffer(master_file_spec(m));
  }
  return "";
}

int16_t RECMGR_CREATE_MASTER(const std::string& file_word) {
  std::string spec = RECMGR_MASTER_SPEC(file_word);
  if (spec.empty()) return BST_BAD_CREATE_BUFFER;
  return RECMGR_CREATE(DRVDAT + file_word, spec);
}

void RECMGR_ERROR_LINE(const std::string& text, int16_t status) {
  console::locate(0, 0, false);
  console::print_line(text + rt::number_text(status));
}

namespace {

// Whether the record file FILE_NAME holds records of DATA_LEN bytes, read through a block of
// its own so that the module's position stays as the open left it: BST_OK, or
// BST_BAD_RECORD_LENGTH when its first record along key 0 is shorter or longer. An empty
// file has no record to tell, and the manager refuses a write of another length itself.
// Any other failure is returned as it is.
int16_t record_length_check(const std::string& file_name, uint32_t data_len) {
  std::string pos(RECMGR_POS_BLOCK_LEN, ' '), probe(data_len, ' '), key = file_name + '\0';
  uint32_t len = data_len;
  int16_t status = RECCALL(BTR_OPEN, pos, probe, len, key, static_cast<int16_t>(key.size()), 0);
  if (status != BST_OK) return status;
  key.clear();
  status = RECCALL(BTR_GET_FIRST, pos, probe, len, key, 0, 0);
  if (status == BST_END_OF_FILE) status = BST_OK;
  if (status == BST_DATA_BUFFER_SHORT || (status == BST_OK && len != data_len))
    status = BST_BAD_RECORD_LENGTH;
  key.clear();
  RECCALL(BTR_CLOSE, pos, probe, len, key, 0, 0);
  return status;
}

}  // namespace

int16_t RECMGR_MODULE_OPEN(const std::string& file_name, int16_t mode, std::string& pos_block,
                           std::string& rec, uint32_t data_len, int16_t& open_flag,
                           const std::string& open_error_text) {
  if (open_flag == 1) return BST_OK;
  std::string key = file_name + '\0';
  uint32_t len = data_len;  // the module's record length is never changed by a call
  int16_t status =
      RECCALL(BTR_OPEN, pos_block, rec, len, key, static_cast<int16_t>(key.size()), mode);
  if (status == BST_OK) {
    status = record_length_check(file_name, data_len);
    if (status != BST_OK) {
      key.clear();
      RECCALL(BTR_CLOSE, pos_block, rec, len, key, 0, 0);
    }
  }
  if (status == BST_OK) {
    open_flag = 1;
  } else {
    RECMGR_ERROR_LINE(open_error_text, status);
  }
  return status;
}

void RECMGR_MODULE_CLOSE(std::string& pos_block, std::string& rec, uint32_t data_len,
                         int16_t& open_flag, const std::string& close_error_text) {
  if (open_flag == 0) return;
  std::string key;
  int16_t status = RECCALL(BTR_CLOSE, pos_block, rec, data_len, key, 0, 0);
  if (status == BST_OK) {
    open_flag = 0;
  } else {
    RECMGR_ERROR_LINE(close_error_text, status);
  }
}

int16_t RECMGR_MODULE_CALL(const std::string& key, int16_t op, int16_t keyno,
                           std::string& pos_block, std::string& rec, uint32_t data_len) {
  std::string copy = key;  // what the manager writes back into it is dropped
  uint32_t len = data_len;
  int16_t status = RECCALL(op, pos_block, rec, len, copy, static_cast<int16_t>(copy.size()), keyno);
  // A record of another length would leave the buffer part old, part new.
  return status == BST_OK && len != data_len ? BST_BAD_RECORD_LENGTH : status;
}
