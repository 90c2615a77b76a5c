// Module RECMGR of the common library: the binding to the record manager and what every
// record module shares. RECCALL loads librecmgr.so by name at its first call and keeps it,
// looks the entry up again on every call, and raises run-time error 5 when the library or
// the entry is missing, after one line on standard error with the loader's reason. It hands the
// manager NUL-ended copies of the strings and copies back what the manager wrote, never changing a
// string's length. Operation codes and statuses: platform/recmgr/recmgr.h; the create
// buffer's bytes: platform/recmgr/formats.h.
//
// Where the library is looked for: RENKIT_RECMGR_LIB when set (a file name or path; meant
// for tests), else librecmgr.so in the directory of the running executable, else the
// loader's usual search.
#pragma once

#include <cstdint>
#include <string>

#include "platform/recmgr/recmgr.h"

// The data directory prefix, put in front of every record file's name. The program's
// start-up sets it (DRV_SET); "./" until then.
extern std::string DRVDAT;

// Calls the record manager: operation OP on position block POS_BLOCK (made 128 bytes long
// if shorter), data buffer DATA_BUF with DATA_LEN, key buffer KEY_BUF with KEY_LEN, key
// number KEY_NO. Returns its status; raises run-time error 5 if it cannot be reached.
int16_t RECCALL(int16_t OP, std::string& POS_BLOCK, std::string& DATA_BUF, uint32_t& DATA_LEN,
                std::string& KEY_BUF, int16_t KEY_LEN, int16_t KEY_NO);

// Creates the empty record file PATH from CREATE_BUFFER (its length is the data length),
// through a fresh position block; returns the status.
int16_t RECMGR_CREATE(const std::string& path, const std::string& create_buffer);

// Returns the create buffer of the suite's master file FILE_WORD ("ZZ-TRH", "ZZ-ADR" or
// "ZZ-NEN"): the record length and keys of its record module's layout (TRH_KEYS, ...), the
// keys the programs rely on; "" for any other word.
std::string RECMGR_MASTER_SPEC(const std::string& file_word);

// Creates the empty master file DRVDAT + FILE_WORD; returns the status
// (BST_BAD_CREATE_BUFFER for a word that names no master).
int16_t RECMGR_CREATE_MASTER(const std::string& file_word);

// ---------------------------------------------------------------------------------------
// The steps every record module (ZZ-TRH, ZZ-ADR, ZZ-NEN) takes with its own state. Each
// hands the manager a copy of the module's record length DATA_LEN, which no call changes.

// Prints TEXT and STATUS as a number on row 0 from column 0, cursor hidden, and ends the
// line: the open and close error line of a record module.
void RECMGR_ERROR_LINE(const std::string& text, int16_t status);

// A module's open: nothing when OPEN_FLAG is 1 (returns 0); else opens FILE_NAME in MODE and
// reads its first record along key 0 to learn that the file's records are DATA_LEN bytes
// long (an empty file passes). Sets OPEN_FLAG on status 0; else leaves the file closed and
// prints OPEN_ERROR_TEXT with the status: the manager's, or BST_BAD_RECORD_LENGTH for a
// file of another record length. Returns the status.
int16_t RECMGR_MODULE_OPEN(const std::string& file_name, int16_t mode, std::string& pos_block,
                           std::string& rec, uint32_t data_len, int16_t& open_flag,
                           const std::string& open_error_text);

// A module's close: nothing when OPEN_FLAG is 0; else closes, clears OPEN_FLAG on status 0
// or prints CLOSE_ERROR_TEXT with the status and leaves the flag.
void RECMGR_MODULE_CLOSE(std::string& pos_block, std::string& rec, uint32_t data_len,
                         int16_t& open_flag, const std::string& close_error_text);

// A module's get, add, update or delete: passes a copy of KEY (its length the key length),
// OP and KEYNO with the module's block and record buffer; returns the status unchanged, but
// BST_BAD_RECORD_LENGTH for a record returned that is not DATA_LEN bytes long.
int16_t RECMGR_MODULE_CALL(const std::string& key, int16_t op, int16_t keyno,
                           std::string& pos_block, std::string& rec, uint32_t data_len);
