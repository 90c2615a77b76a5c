// Module ZZ-NEN: the era name master's state, field moves and record-manager calls.
#include "renkit/ZZ-NEN.h"

#include "renkit/RECMGR.h"

// Built by VALSET_NEN from DRVDAT; OPEN_NEN uses whatever it holds, so VALSET_NEN must run first.
std::string NEN_FILE_NAME;
uint32_t NEN_DATA_LEN = NEN_REC_LEN;
int16_t NEN_OPEN_FLAG = 0;
std::string NEN_POS_BLOCK(RECMGR_POS_BLOCK_LEN, ' ');
std::string NEN_REC(NEN_REC_LEN, ' ');
// These are the variables the layout reads and writes; the next two lines hold values that derive
// and CLR_NEN compute and that SET_NEN ignores.
std::string NEN_CD, NEN_ALPHA, NEN_KANJI, NEN_FROM, NEN_TO, NEN_FROM_Y, NEN_TO_Y;
std::string NEN_FROM_YY, NEN_FROM_MM, NEN_FROM_DD, NEN_TO_YY, NEN_TO_MM, NEN_TO_DD;
std::string NEN_CD_FROM, NEN_CD_TO;

namespace {

const char kOpenError[] = "  ZZ-NEN  OPEN   ERROR  !!       STAT = ";
const char kCloseError[] = "  ZZ-NEN  CLOSE  ERROR  !!       STAT = ";

// The derived variables from NEN_CD, NEN_FROM and NEN_TO.
void derive() {
  // Splits the YYMMDD dates, so NEN_FROM "640107" gives "64", "01" and "07".
  NEN_FROM_YY = NEN_FROM.substr(0, 2);
  NEN_FROM_MM = NEN_FROM.substr(2, 2);
  NEN_FROM_DD = NEN_FROM.substr(4, 2);
  NEN_TO_YY = NEN_TO.substr(0, 2);
  NEN_TO_MM = NEN_TO.substr(2, 2);
  NEN_TO_DD = NEN_TO.substr(4, 2);
  // Joins the code and a date, so NEN_CD "04" and NEN_FROM "640107" give "04640107".
  NEN_CD_FROM = NEN_CD + NEN_FROM;
  NEN_CD_TO = NEN_CD + NEN_TO;
}

}  // namespace

void VALSET_NEN() {
  NEN_FILE_NAME = DRVDAT + "ZZ-NEN";
  NEN_DATA_LEN = NEN_REC_LEN;
  NEN_OPEN_FLAG = 0;
  NEN_POS_BLOCK.assign(RECMGR_POS_BLOCK_LEN, ' ');
}

int16_t OPEN_NEN(int16_t MODE) {
  return RECMGR_MODULE_OPEN(NEN_FILE_NAME, MODE, NEN_POS_BLOCK, NEN_REC, NEN_DATA_LEN,
                            NEN_OPEN_FLAG, kOpenError);
}

void CLOSE_NEN() {
  RECMGR_MODULE_CLOSE(NEN_POS_BLOCK, NEN_REC, NEN_DATA_LEN, NEN_OPEN_FLAG, kCloseError);
}

// derive runs after the layout read, so the parts match the record just loaded.
void REC_NEN() {
  RECLAYOUT_TO_FIELDS(NEN_LAYOUT, NEN_REC, NEN_REC_LEN);
  derive();
}

// Parts such as NEN_FROM_YY are not written; to store a new date, change NEN_FROM or NEN_TO.
void SET_NEN() { RECLAYOUT_TO_RECORD(NEN_LAYOUT, NEN_REC, NEN_REC_LEN); }

void CLR_NEN() {
  RECLAYOUT_CLEAR(NEN_LAYOUT);
  // Set directly rather than by derive: NEN_CD is kept, so derive would give the code plus zeros,
  // such as "04000000", not "00000000".
  NEN_FROM_YY = NEN_FROM_MM = NEN_FROM_DD = "00";
  NEN_TO_YY = NEN_TO_MM = NEN_TO_DD = "00";
  NEN_CD_FROM = NEN_CD_TO = "00000000";
}

int16_t GET_NEN(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, NEN_POS_BLOCK, NEN_REC, NEN_DATA_LEN);
}
int16_t ADD_NEN(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, NEN_POS_BLOCK, NEN_REC, NEN_DATA_LEN);
}
int16_t UPD_NEN(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, NEN_POS_BLOCK, NEN_REC, NEN_DATA_LEN);
}
int16_t DEL_NEN(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, NEN_POS_BLOCK, NEN_REC, NEN_DATA_LEN);
}
