// Module ZZ-TRH: the partner master's state, field moves and record-manager calls.
#include "renkit/ZZ-TRH.h"

#include "renkit/RECMGR.h"

// Built by VALSET_TRH from DRVDAT; OPEN_TRH needs it set first.
std::string TRH_FILE_NAME;
uint32_t TRH_DATA_LEN = TRH_REC_LEN;
int16_t TRH_OPEN_FLAG = 0;
std::string TRH_POS_BLOCK(RECMGR_POS_BLOCK_LEN, ' ');
std::string TRH_REC(TRH_REC_LEN, ' ');
std::string TRH_CD, TRH_KANA, TRH_NAME, TRH_RNAME, TRH_ZIP, TRH_ADRCD, TRH_ADDR, TRH_TEL, TRH_FAX;
// Each category group has eleven one-byte slots, laid out back to back from offsets 179, 190 and
// 201.
std::array<std::string, 11> TRH_KBN1, TRH_KBN2, TRH_KBN3;
std::string TRH_PREFCD, TRH_CITYCD;

namespace {

const char kOpenError[] = "  ZZ-TRH  OPEN   ERROR  !!       STAT = ";
const char kCloseError[] = "  ZZ-TRH  CLOSE  ERROR  !!       STAT = ";

}  // namespace

void VALSET_TRH() {
  TRH_FILE_NAME = DRVDAT + "ZZ-TRH";
  TRH_DATA_LEN = TRH_REC_LEN;
  TRH_OPEN_FLAG = 0;
  TRH_POS_BLOCK.assign(RECMGR_POS_BLOCK_LEN, ' ');
}

int16_t OPEN_TRH(int16_t MODE) {
  return RECMGR_MODULE_OPEN(TRH_FILE_NAME, MODE, TRH_POS_BLOCK, TRH_REC, TRH_DATA_LEN,
                            TRH_OPEN_FLAG, kOpenError);
}

void CLOSE_TRH() {
  RECMGR_MODULE_CLOSE(TRH_POS_BLOCK, TRH_REC, TRH_DATA_LEN, TRH_OPEN_FLAG, kCloseError);
}

void REC_TRH() {
  RECLAYOUT_TO_FIELDS(TRH_LAYOUT, TRH_REC, TRH_REC_LEN);
  // Cut from TRH_ADRCD after the read, so "13101" gives "13" and "101", and "00000" gives "00" and
  // "000".
  TRH_PREFCD = TRH_ADRCD.substr(0, 2);
  TRH_CITYCD = TRH_ADRCD.substr(2, 3);
}

// TRH_PREFCD and TRH_CITYCD are not written; a new address code must go in TRH_ADRCD.
void SET_TRH() { RECLAYOUT_TO_RECORD(TRH_LAYOUT, TRH_REC, TRH_REC_LEN); }

void CLR_TRH() {
  RECLAYOUT_CLEAR(TRH_LAYOUT);
  // These match the zeros the clear puts in TRH_ADRCD, the same values REC_TRH would derive from
  // "00000".
  TRH_PREFCD = "00";
  TRH_CITYCD = "000";
}

// All four routines share this body: OP decides the operation and KEYNO the key, and the record
// manager's status is returned.
int16_t GET_TRH(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, TRH_POS_BLOCK, TRH_REC, TRH_DATA_LEN);
}
int16_t ADD_TRH(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, TRH_POS_BLOCK, TRH_REC, TRH_DATA_LEN);
}
int16_t UPD_TRH(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, TRH_POS_BLOCK, TRH_REC, TRH_DATA_LEN);
}
int16_t DEL_TRH(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, TRH_POS_BLOCK, TRH_REC, TRH_DATA_LEN);
}
