// The frame the three record-file utilities share: their table of values, the screen
// frame and the grid of DBDUMP and DBFILL, the field and error conventions, the file-name
// check, the record-length and key-length fields with the start confirmation, the direct
// record-manager calls with their call sites, and the result counters.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "masters/common/frame.h"
#include "platform/recmgr/recmgr.h"

namespace rf {

// Message texts the utilities share (UTF-8, 40 bytes in CP932), each in the slot of its
// program's table: the name check's, the result's, and the error text no path shows.
inline constexpr const char* kTextForbidden = "  使用出来ない文字を含んでいます　！！  ";
inline constexpr const char* kTextBlank = "  スペースを含まないでください　！！    ";
inline constexpr const char* kTextMissing = "  該当ファイル　ありません　！！        ";
inline constexpr const char* kTextNoData = "  該当データ、ありません　！！          ";
inline constexpr const char* kTextDone = "  正常終了しました　！！                ";
inline constexpr const char* kTextError = "  エラーを  検出しました  ！！          ";

// Module-level variables of the utilities (CP932 bytes).
extern std::string BASE_NAME;  // the six-character name typed in the first field
extern int16_t RECLEN;         // record length, 16..1024 (DBDUMP, DBFILL)
extern int16_t KEYLEN;         // key length, 1..RECLEN (DBDUMP, DBFILL)

// The values every utility shares in the program frame (version, blank note, the error
// trap that closes nothing), with the program's own NAME, ROWS and header texts.
mc::ProgramValues utility_values(const std::string& name, int16_t rows, const std::string& mode,
                                 const std::string& title, const std::string& tag);

// The frame: clears the screen and draws the box round it.
void frame_box();
// "Yes : Enter" beside the answer cell of the confirmations.
void frame_yes_enter();
// The whole first screen of DBDUMP and DBFILL: frame, the grid's underlines, header, the
// program's labels of rows 4 and 6 (UTF-8), the shared labels, "Yes : Enter".
void grid_draw(const char* row4_label, const char* row6_label);

// One field in the field convention: ENDMSG, EDITOR, MSGCLS; ESC asks the end question
// and then the field again, as does every key but Enter, cursor down and cursor up.
// Returns 13, 31 or 30 (also in RET_KEY).
int16_t field(const std::function<int16_t()>& editor);

// An input error: two beeps and TEXT on the message line until a key is pressed.
void field_error(const std::string& text);

// MSGCLS over the whole message row: also the cells from column 40 on, which a report
// longer than the 40-byte texts (MSGRECM's status and call site) writes.
void msg_row_cls();

// The file-name check over the six bytes of NAME: forbidden characters first, then
// blanks, then the existence of the file at PATH (a directory counts as missing), which
// must exist when MUST_EXIST, else must not.
enum class NameFault { kNone, kForbidden, kBlank, kExistence };
NameFault CHECK_FILE_NAME(const std::string& name, const std::string& path, bool must_exist);

// Record length, key length and the start confirmation (DBDUMP, DBFILL). RECLEN_CHECK,
// when given, runs after Enter or cursor down on the record length and, having shown its
// error, sends the operator back to the record length or to the file name. Returns true
// to start the run, false to go back to the file-name field.
enum class Check { kPass, kAgain, kToName };
bool LENGTH_INPUT(const std::function<Check()>& reclen_check = nullptr);

// ---- Direct record-manager calls of DBDUMP and DBFILL.
extern std::string POS_BLOCK, DATA_BUF, KEY_BUF;
extern uint32_t DATA_LEN;
extern int16_t FILE_OP, FILE_KEYNO;
extern int32_t READ_CNT, WRITE_CNT;

// Call sites reported by MSGRECM.
constexpr int16_t kSiteOpen = 1;
constexpr int16_t kSiteRecord = 2;
constexpr int16_t kSiteClose = 11;

// The start of a run: 128-blank position block, DATA_LEN = RECLEN, RECLEN blanks.
void run_start();
// FILE_STAT = RECCALL(OP, POS_BLOCK, DATA_BUF, DATA_LEN, KEY_BUF, its length, KEY_NO).
int16_t call(int16_t op, int16_t key_no = 0);
// MSGRECM(PRG_NAME, FILE_STAT, SITE) and the abnormal end.
[[noreturn]] void abort_at(int16_t site);
// Opens (site 1, in open mode MODE) and closes (site 11) DRVDAT + BASE_NAME; any status but
// 0 ends the run through abort_at, after BEFORE_ABORT when given. The close passes DATA_BUF
// as it stands.
void OPEN_FILE(int16_t mode = RECMGR_OPEN_NORMAL);
void CLOSE_FILE(const std::function<void()>& before_abort = nullptr);

// The counters: zero them (the cells keep the last figures), or add one and show it; the
// written counter can also be set back to a smaller COUNT, and shown.
void counters_zero();
void count_read();
void count_write();
void recount_written(int32_t count);
// The figure of a counter: right-aligned so that it ends in the last of the six counter
// cells, in eight cells (the six and the two blanks of the label before them), so that a
// count up to 99,999,999 is shown whole.
void show_count(int32_t count, int row);
// After the close: JOBCLS, slot 9 when something was written, else slot 8, MSGCLS.
void RESULT();

}  // namespace rf
