// Module ZZ-TRH: the partner master's state, field moves and record-manager calls.
#include "renkit/ZZ-TRH.h"

#include "platform/runtime/cp932.h"
#include "renkit/RECMGR.h"

std::string TRH_FILE_NAME;
uint32_t TRH_DATA_LEN = 240;
int16_t TRH_OPEN_FLAG = 0;
std::string TRH_POS_BLOCK(RECMGR_POS_BLOCK_LEN, ' ');
std::string TRH_REC(240, ' ');
std::string TRH_CD, TRH_KANA, TRH_NAME, TRH_RNAME, TRH_ZIP, TRH_ADRCD, TRH_ADDR, TRH_TEL, TRH_FAX;
std::array<std::string, 11> TRH_KBN1, TRH_KBN2, TRH_KBN3;
std::string TRH_PREFCD, TRH_CITYCD;

namespace {

constexpr size_t kRecLen = 240;
constexpr size_t kKbn1 = 179, kKbn2 = 190, kKbn3 = 201, kFiller = 212;
const char kOpenError[] = "  ZZ-TRH  OPEN   ERROR  !!       STAT = ";
const char kCloseError[] = "  ZZ-TRH  CLOSE  ERROR  !!       STAT = ";

}  // namespace

void VALSET_TRH() {
  TRH_FILE_NAME = DRVDAT + "ZZ-TRH";
  TRH_DATA_LEN = kRecLen;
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
  if (TRH_REC.size() < kRecLen) TRH_REC.resize(kRecLen, ' ');
  const std::string& r = TRH_REC;
  TRH_CD = r.substr(0, 6);
  TRH_KANA = r.substr(6, 20);
  TRH_NAME = r.substr(26, 40);
  TRH_RNAME = r.substr(66, 20);
  TRH_ZIP = r.substr(86, 8);
  TRH_ADRCD = r.substr(94, 5);
  TRH_ADDR = r.substr(99, 40);
  TRH_TEL = r.substr(139, 20);
  TRH_FAX = r.substr(159, 20);
  for (size_t i = 0; i <= 10; ++i) {
    TRH_KBN1[i] = r.substr(kKbn1 + i, 1);
    TRH_KBN2[i] = r.substr(kKbn2 + i, 1);
    TRH_KBN3[i] = r.substr(kKbn3 + i, 1);
  }
  TRH_PREFCD = TRH_ADRCD.substr(0, 2);
  TRH_CITYCD = TRH_ADRCD.substr(2, 3);
}

void SET_TRH() {
  std::string r;
  r.reserve(kRecLen);
  r += rt::fit_width(TRH_CD, 6);
  r += rt::fit_width(TRH_KANA, 20);
  r += rt::fit_width(TRH_NAME, 40);
  r += rt::fit_width(TRH_RNAME, 20);
  r += rt::fit_width(TRH_ZIP, 8);
  r += rt::fit_width(TRH_ADRCD, 5);
  r += rt::fit_width(TRH_ADDR, 40);
  r += rt::fit_width(TRH_TEL, 20);
  r += rt::fit_width(TRH_FAX, 20);
  for (const auto* group : {&TRH_KBN1, &TRH_KBN2, &TRH_KBN3}) {
    for (const std::string& slot : *group) r += rt::fit_width(slot, 1);
  }
  r.append(kRecLen - kFiller, ' ');
  TRH_REC = r;
}

void CLR_TRH() {
  TRH_KANA.assign(20, ' ');
  TRH_NAME = rt::wide_blanks(20);
  TRH_RNAME = rt::wide_blanks(10);
  TRH_ZIP.assign(8, ' ');
  TRH_ADRCD = "00000";
  TRH_ADDR = rt::wide_blanks(20);
  TRH_TEL.assign(20, ' ');
  TRH_FAX.assign(20, ' ');
  TRH_KBN1.fill("0");
  TRH_KBN2.fill("0");
  TRH_KBN3.fill("0");
  TRH_PREFCD = "00";
  TRH_CITYCD = "000";
}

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
