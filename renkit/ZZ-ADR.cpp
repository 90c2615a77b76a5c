// Module ZZ-ADR: the address name master's state, field moves and record-manager calls.
#include "renkit/ZZ-ADR.h"

#include "platform/runtime/cp932.h"
#include "renkit/RECMGR.h"

std::string ADR_FILE_NAME;
uint32_t ADR_DATA_LEN = 85;
int16_t ADR_OPEN_FLAG = 0;
std::string ADR_POS_BLOCK(RECMGR_POS_BLOCK_LEN, ' ');
std::string ADR_REC(85, ' ');
std::string ADR_CD, ADR_PREF, ADR_CITY, ADR_FILLER;
std::string ADR_PREFCD, ADR_CITYCD;

namespace {

constexpr size_t kRecLen = 85;
const char kOpenError[] = "  ZZ-ADR  OPEN   ERROR  !!       STAT = ";
const char kCloseError[] = "  ZZ-ADR  CLOSE  ERROR  !!       STAT = ";

}  // namespace

void VALSET_ADR() {
  ADR_FILE_NAME = DRVDAT + "ZZ-ADR";
  ADR_DATA_LEN = kRecLen;
  ADR_OPEN_FLAG = 0;
  ADR_POS_BLOCK.assign(RECMGR_POS_BLOCK_LEN, ' ');
}

int16_t OPEN_ADR(int16_t MODE) {
  return RECMGR_MODULE_OPEN(ADR_FILE_NAME, MODE, ADR_POS_BLOCK, ADR_REC, ADR_DATA_LEN,
                            ADR_OPEN_FLAG, kOpenError);
}

void CLOSE_ADR() {
  RECMGR_MODULE_CLOSE(ADR_POS_BLOCK, ADR_REC, ADR_DATA_LEN, ADR_OPEN_FLAG, kCloseError);
}

void REC_ADR() {
  if (ADR_REC.size() < kRecLen) ADR_REC.resize(kRecLen, ' ');
  ADR_CD = ADR_REC.substr(0, 5);
  ADR_PREF = ADR_REC.substr(5, 8);
  ADR_CITY = ADR_REC.substr(13, 20);
  ADR_FILLER = ADR_REC.substr(33, 52);
  ADR_PREFCD = ADR_CD.substr(0, 2);
  ADR_CITYCD = ADR_CD.substr(2, 3);
}

void SET_ADR() {
  ADR_REC = rt::fit_width(ADR_CD, 5) + rt::fit_width(ADR_PREF, 8) + rt::fit_width(ADR_CITY, 20) +
            std::string(52, ' ');
}

void CLR_ADR() {
  ADR_PREF = rt::wide_blanks(4);
  ADR_CITY = rt::wide_blanks(10);
}

int16_t GET_ADR(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, ADR_POS_BLOCK, ADR_REC, ADR_DATA_LEN);
}
int16_t ADD_ADR(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, ADR_POS_BLOCK, ADR_REC, ADR_DATA_LEN);
}
int16_t UPD_ADR(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, ADR_POS_BLOCK, ADR_REC, ADR_DATA_LEN);
}
int16_t DEL_ADR(const std::string& KEY, int16_t OP, int16_t KEYNO) {
  return RECMGR_MODULE_CALL(KEY, OP, KEYNO, ADR_POS_BLOCK, ADR_REC, ADR_DATA_LEN);
}
