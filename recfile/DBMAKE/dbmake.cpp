// DBMAKE, the record-file creation program: the file specification, the segment counts
// and the key specifications typed field by field on one screen, a final confirmation,
// and the create through the record manager; then back to the file name for the next file.
#include "masters/common/frame.h"
#include "masters/common/screen.h"
#include "platform/runtime/cp932.h"
#include "recfile/DBMAKE/create_buffer.h"
#include "recfile/common/utility.h"
#include "renkit/renkit.h"

namespace {

using mc::screen_put_u8;
using rf::BASE_NAME;
using rf::field;

// Shared by run's fields, seg_counts, key_specs and CREATE_RECORD_FILE, and never reset between
// files. Values typed for one file stay as the next file's defaults, except the key
// specifications, which seg_counts clears.
dbmake::CreateSpec SPEC;
// Segment count per key number. Only the first FS_KEYS entries count toward SEG_TOTAL, and slot_of
// lays each key's segments after the previous keys' ones.
std::array<int16_t, 11> SEG_CNT{};
// Set by seg_counts and read again at the create to size the data handed over.
int16_t SEG_TOTAL = 0;
// Set by title_set. MAX_SLOT + 1 is the 31 slots the buffer holds.
int16_t MAX_KEYS = 0, MAX_SLOT = 0;
// Used both by the OK field in key_specs (range 0..0) and by confirm's answer.
int16_t YES_ANS = 0;

// The create's call site, as MSGRECM reports it.
constexpr int16_t kSiteCreate = 1;

// Shown when the segment total passes the page size's limit but not the 31 slots.
const char* const kTooManySlots = "  セグメントの合計は、３１までです　！！";

mc::ProgramValues values() {
  mc::ProgramValues v = rf::utility_values(
      "DBMAKE", 30, "■作成■", "＊＊＊＊　Indexed File 初期作成　＊＊＊＊＊＊", "[DBMAKE]");
  // Ordered so that MSG_TABLE[n] in this file is the n-th entry: 1 existing file, 2 blank, 3 not a
  // multiple of 512, 4 too many keys, 5 too many segments, 6 forbidden character, 9 done.
  v.msg = {"  同名のファイルが、存在します　！！    ",
           rf::kTextBlank,
           "  ５１２の倍数にして下さい　！！        ",
           "  索引キーの数が、多すぎます　！！      ",
           "  セグメントキーの数が、多すぎます ！！ ",
           rf::kTextForbidden,
           "",
           "",
           rf::kTextDone,
           rf::kTextError};
  v.job = {"  Indexed File の初期作成を行います ！  "};
  // MAX_KEYS matches the key-count field's upper bound; MAX_SLOT is the highest slot index.
  v.title_set = [] {
    MAX_KEYS = 10;
    MAX_SLOT = 30;
  };
  return v;
}

// Drawn once at start-up. Field positions depend on it: file values at column 19 rows 4–8, segment
// counts at column 13 rows 12–21, key values at column 73, and the key and slot numbers at column
// 36 rows 12 and 16.
void SCREEN_DRAW() {
  rf::frame_box();
  CRT_LINE(19, 5, 25, 5, PEN_SOLID);
  for (int row = 6; row <= 9; ++row) CRT_LINE(19, row, 23, row, PEN_SOLID);
  mc::header_draw();
  screen_put_u8(2, 4, "ファイル名称  :        　　　(  半角英数６文字  )");
  screen_put_u8(2, 5, "レコード長    :              (    16  ～  1024  )");
  screen_put_u8(2, 6, "ページサイズ  :              (   512  ～  4096  )");
  screen_put_u8(2, 7, "索引キー数    :              (     1  ～    10  )");
  screen_put_u8(2, 8, "ﾌﾟﾘｱﾛｹｰﾄｻｲｽﾞ  :              (     0  ～  1000  )");
  CRT_LINE_BOX(2, 10, 20, 24, PEN_SOLID);
  CRT_LINE_BOX(2, 11, 20, 23, PEN_SOLID);
  CRT_LINE(10, 10, 10, 24, PEN_SOLID);
  screen_put_u8(2, 10, " key №  ｾｸﾞﾒﾝﾄ数 ");
  for (int k = 0; k <= 9; ++k) mc::screen_put(4, 12 + k, "key" + NUM_PIC("#", k));
  screen_put_u8(2, 23, "  合計            ");
  screen_put_u8(2, 24, "         (Max=30) ");
  CRT_LINE_BOX(42, 10, 78, 26, PEN_SOLID);
  CRT_LINE(42, 11, 78, 11, PEN_SOLID);
  CRT_LINE(72, 10, 72, 26, PEN_SOLID);
  screen_put_u8(22, 10, "[ 現在のキー番号 ]");
  screen_put_u8(22, 12, "  [ Key № =     ]");
  screen_put_u8(22, 14, "[ セグメント番号 ]");
  screen_put_u8(22, 16, "  [ Seg № =     ]");
  screen_put_u8(42, 10, "     キ  ー  ス  ペ  ッ  ク   ");
  screen_put_u8(72, 10, "  値  ");
  screen_put_u8(42, 12, " キーの開始位置               ");
  screen_put_u8(42, 14, " キーの長さ                   ");
  screen_put_u8(42, 16, " キーフラグ                   ");
  screen_put_u8(42, 18, "    重複許可 ( NO:0  YES: 1 ) ");
  screen_put_u8(42, 20, "    変更可能 ( NO:0  YES: 2 ) ");
  screen_put_u8(42, 22, "    ｾｸﾞﾒﾝﾄｷｰ ( NO:0  YES:16 ) ");
  screen_put_u8(42, 24, "    (  確認  OK = Enter Key ) ");
  rf::frame_yes_enter();
}

// Blanks only the value column of the key-spec box before each segment; the SPEC entries keep
// their values and reappear as field defaults.
void VALUE_BLANK() {
  for (int row = 12; row <= 22; ++row) mc::screen_put(73, row, "    ");
}

// A number through the picture "##" in the job-line mode, then the normal mode again.
void show_marked(int col, int row, int value) {
  mc::screen_mode(G_CRT_MSG_ATTR);
  mc::screen_put(col, row, NUM_PIC("##", value));
  mc::screen_mode(G_CRT_ATTR);
}

// Slot = segments of all earlier keys + S. With counts 1, 2, 2, key 2 segment 1 gives 1 + 2 + 1 =
// 4.
int16_t slot_of(int k, int s) {
  int16_t slot = 0;
  for (int i = 0; i < k; ++i) slot += SEG_CNT[i];
  return static_cast<int16_t>(slot + s);
}

void CREATE_RECORD_FILE() {
  std::string buffer = dbmake::create_buffer(SPEC);
  std::string pos(RECMGR_POS_BLOCK_LEN, ' ');
  // One 16-byte specification plus 16 per segment: 5 segments give 96, 31 give 512.
  uint32_t data_len = dbmake::data_length(SEG_TOTAL);
  std::string key = DRVDAT + BASE_NAME;
  RET_KEY = 0;
  FILE_STAT = RECCALL(BTR_CREATE, pos, buffer, data_len, key, static_cast<int16_t>(key.size()), 0);
  // Success shows the done message and waits. A failure beeps twice and reports the status with
  // call site 1. Either way run goes back to the name.
  if (FILE_STAT == BST_OK) {
    MSGWAIT(MSG_TABLE[9]);
    MSGCLS();
  } else {
    mc::beep();
    mc::beep();
    MSGRECM(BASE_NAME, FILE_STAT, kSiteCreate);
    rf::msg_row_cls();
  }
}

// The steps of the field chain.
enum class Step {
  kName,
  kRecLen,
  kPageSize,
  kKeys,
  kAlloc,
  kSegCounts,
  kKeySpec,
  kConfirm,
  kCreate,
};

// The key-specification stage from key K, segment S (VALUE_BLANK and numbers shown
// first). Returns the step that follows it.
Step key_specs(int k) {
  // Each state shows or asks one field. kStartKey restarts the key at segment 0, and kStartSeg
  // recomputes the slot and blanks the values.
  enum { kStartKey, kStartSeg, kPos, kLen, kDup, kMod, kSeg, kOk } at = kStartKey;
  int s = 0;
  int16_t slot = 0;
  for (;;) {
    switch (at) {
      case kStartKey:
        show_marked(36, 12, k);
        s = 0;
        at = kStartSeg;
        break;
      case kStartSeg:
        slot = slot_of(k, s);
        VALUE_BLANK();
        at = kPos;
        break;
      case kPos:
        show_marked(36, 16, slot);
        if (field([&] {
              return NUME_INT(SPEC.KS_POS[slot], 73, 12, 4, 0, 1, SPEC.FS_RECLEN - 1);
            }) == KC_UP) {
          if (s > 0) {
            --s;
            at = kStartSeg;
          } else if (k > 0) {
            --k;
            at = kStartKey;
          } else {
            return Step::kSegCounts;
          }
        } else {
          at = kLen;
        }
        break;
      case kLen:
        at = field([&] {
               return NUME_INT(SPEC.KS_LEN[slot], 73, 14, 4, 0, 1, SPEC.FS_RECLEN - 1);
             }) == KC_UP
                 ? kPos
                 : kDup;
        break;
      case kDup:
        at = field([&] { return NUME_INT(SPEC.DUP_FLG[slot], 73, 18, 4, 0, 0, RECMGR_KS_DUP); }) ==
                     KC_UP
                 ? kLen
                 : kMod;
        break;
      case kMod:
        // A mod flag other than 0 or RECMGR_KS_MOD leaves the state unchanged, so the field is
        // asked again; the segment flag below works the same.
        if (field([&] { return NUME_INT(SPEC.MOD_FLG[slot], 73, 20, 4, 0, 0, RECMGR_KS_MOD); }) ==
            KC_UP)
          at = kDup;
        else if (SPEC.MOD_FLG[slot] == 0 || SPEC.MOD_FLG[slot] == RECMGR_KS_MOD)
          at = kSeg;
        break;
      case kSeg:
        if (field([&] { return NUME_INT(SPEC.SEG_FLG[slot], 73, 22, 4, 0, 0, RECMGR_KS_SEG); }) ==
            KC_UP) {
          at = kMod;
        } else if (SPEC.SEG_FLG[slot] == 0 || SPEC.SEG_FLG[slot] == RECMGR_KS_SEG) {
          // Flags are summed into one entry: mod 2 + segment 16 gives 18 (0x12 in the buffer).
          SPEC.KS_FLAGS[slot] =
              static_cast<int16_t>(SPEC.DUP_FLG[slot] + SPEC.MOD_FLG[slot] + SPEC.SEG_FLG[slot]);
          at = kOk;
        }
        break;
      case kOk: {
        // Enter moves on. Cursor-up returns to the segment flag. Down only clears the mark and
        // asks the OK field again.
        int16_t key = field([] { return NUME_INT(YES_ANS, 76, 24, 1, 0, 0, 0); });
        if (key == KC_UP) {
          at = kSeg;
          break;
        }
        mc::screen_put(76, 24, " ");
        if (key == KC_DOWN) break;
        // When the key advances, kStartKey resets S to 0. Past the last segment of the last key
        // comes the confirmation.
        if (++s < SEG_CNT[k]) {
          at = kStartSeg;
        } else if (++k < SPEC.FS_KEYS) {
          at = kStartKey;
        } else {
          return Step::kConfirm;
        }
        break;
      }
    }
  }
}

// The segment counts from key 0 and the total's checks; the key specifications are
// cleared when they pass.
Step seg_counts() {
  for (;;) {
    // Cursor-up steps back a key, and from key 0 returns to the pre-allocation. Either failed
    // check below restarts at key 0.
    for (int k = 0; k < SPEC.FS_KEYS;) {
      if (field([&] { return NUME_INT(SEG_CNT[k], 13, 12 + k, 4, 0, 1, 10); }) == KC_UP) {
        if (k == 0) return Step::kAlloc;
        --k;
      } else {
        ++k;
      }
    }
    SEG_TOTAL = 0;
    // Counts beyond FS_KEYS are left in SEG_CNT but not added.
    for (int k = 0; k < SPEC.FS_KEYS; ++k) SEG_TOTAL = static_cast<int16_t>(SEG_TOTAL + SEG_CNT[k]);
    mc::screen_put(13, 23, NUM_PIC("####", SEG_TOTAL));
    // On 512-byte pages the limit is 8, so counts 3, 3, 3 (total 9) are refused.
    if (!dbmake::PAGE_SEGMENT_LIMIT(SPEC.FS_PAGE_SIZE, SEG_TOTAL)) {
      rf::field_error(MSG_TABLE[5]);
      continue;
    }
    // On 4096-byte pages the limit table allows 119, so a total of 40 passes there and is refused
    // here.
    if (SEG_TOTAL > MAX_SLOT + 1) {  // the slots and flag entries hold 31 segments
      rf::field_error(rt::cp932(kTooManySlots));
      continue;
    }
    // Every pass forward through the counts loses the typed key specifications, because the slots
    // move with the counts.
    dbmake::KEY_SPEC_CLEAR(SPEC);
    return Step::kKeySpec;
  }
}

Step name_field() {
  for (;;) {
    // The name is the first field, so cursor-up just asks it again.
    if (field([] { return ACCEPT_ANK(BASE_NAME, 19, 4); }) == KC_UP) continue;
    switch (rf::CHECK_FILE_NAME(BASE_NAME, DRVDAT + BASE_NAME, false)) {
      case rf::NameFault::kForbidden: rf::field_error(MSG_TABLE[6]); break;
      case rf::NameFault::kBlank: rf::field_error(MSG_TABLE[2]); break;
      case rf::NameFault::kExistence: rf::field_error(MSG_TABLE[1]); break;
      case rf::NameFault::kNone: return Step::kRecLen;
    }
  }
}

Step confirm() {
  for (;;) {
    JOBMSG(JOB_TABLE[1]);
    RET_KEY = mc::answer_input(YES_ANS);
    JOBCLS();
    // Cursor-up returns to key 0, segment 0 with every entry kept. Any other key asks again.
    if (RET_KEY == KC_ENTER) return Step::kCreate;
    if (RET_KEY == KC_UP) return Step::kKeySpec;
  }
}

void run() {
  // Each step returns or sets its successor, and cursor-up goes to the previous field. After a
  // create the loop starts over at the name with SPEC and BASE_NAME kept.
  Step step = Step::kName;
  for (;;) {
    switch (step) {
      case Step::kName: step = name_field(); break;
      case Step::kRecLen:
        step = field([] { return NUME_INT(SPEC.FS_RECLEN, 19, 5, 4, 0, 16, 1024); }) == KC_UP
                   ? Step::kName
                   : Step::kPageSize;
        break;
      case Step::kPageSize:
        // Range 512..4096 in multiples of 512 allows only 8 sizes, each held by the limit table.
        if (field([] { return NUME_INT(SPEC.FS_PAGE_SIZE, 19, 6, 4, 0, 512, 4096); }) == KC_UP)
          step = Step::kRecLen;
        else if (SPEC.FS_PAGE_SIZE % 512 != 0)
          rf::field_error(MSG_TABLE[3]);
        else
          step = Step::kKeys;
        break;
      case Step::kKeys:
        // The page size further limits the key count: 9 keys pass the 1..10 range but are refused
        // on 512-byte pages.
        if (field([] { return NUME_INT(SPEC.FS_KEYS, 19, 7, 4, 0, 1, MAX_KEYS); }) == KC_UP)
          step = Step::kPageSize;
        else if (!dbmake::PAGE_SEGMENT_LIMIT(SPEC.FS_PAGE_SIZE, SPEC.FS_KEYS))
          rf::field_error(MSG_TABLE[4]);
        else
          step = Step::kAlloc;
        break;
      case Step::kAlloc:
        step = field([] { return NUME_INT(SPEC.FS_ALLOC, 19, 8, 4, 0, 0, 1000); }) == KC_UP
                   ? Step::kKeys
                   : Step::kSegCounts;
        break;
      case Step::kSegCounts: step = seg_counts(); break;
      case Step::kKeySpec: step = key_specs(0); break;
      case Step::kConfirm: step = confirm(); break;
      case Step::kCreate:
        CREATE_RECORD_FILE();
        step = Step::kName;
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return mc::START_UP(argc, argv, values(), [] {
    // Six blanks, the name's width.
    BASE_NAME.assign(6, ' ');  // VALUE_INIT
    SCREEN_DRAW();
    mc::test_fault_point();
    run();
  });
}
