// The demo data writer.
#include "masters/common/demo/demo_writer.h"

#include <filesystem>
#include <fstream>

#include "masters/common/demo/demo_content.h"
#include "platform/runtime/cp932.h"
#include "renkit/ZZ-NEN.h"
#include "renkit/renkit.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

// The four files write_demo_data checks before writing; the three masters among them are also the
// ones RECMGR_CREATE_MASTER creates.
const char* const kFiles[] = {"ZZ-ADR", "ZZ-TRH", "ZZ-NEN", "TRHKBN.TBL"};

std::string status_text(const char* what, int16_t status) {
  return std::string(what) + ": record manager status " + std::to_string(status);
}

// Inserts every address through the ADR record module; the first failed insert stops the loop, and
// the file is closed either way, so the result is "" or that one reason.
std::string write_addresses() {
  VALSET_ADR();
  if (int16_t s = OPEN_ADR(0)) return status_text("open ZZ-ADR", s);
  std::string result;
  for (const Address& a : addresses()) {
    ADR_CD = a.code;
    ADR_PREF = double_byte_field(a.pref, 8);
    ADR_CITY = double_byte_field(a.city, 20);
    SET_ADR();
    // A blank buffer five bytes wide, as wide as an address code.
    std::string key(5, ' ');
    if (int16_t s = ADD_ADR(key, BTR_INSERT, ADR_KEY0)) {
      result = status_text("insert into ZZ-ADR", s);
      break;
    }
  }
  CLOSE_ADR();
  return result;
}

std::string write_partners() {
  VALSET_TRH();
  if (int16_t s = OPEN_TRH(0)) return status_text("open ZZ-TRH", s);
  std::string result;
  // A copy, so the listed partners can be appended after the plain ones; they are inserted in that
  // order.
  std::vector<Partner> all = partners();
  all.insert(all.end(), listed_partners().begin(), listed_partners().end());
  for (const Partner& p : all) {
    // Cleared for each partner, so no field keeps the previous partner's value.
    CLR_TRH();
    TRH_CD = p.code;
    TRH_KANA = rt::cp932(p.kana);
    TRH_NAME = double_byte_field(p.name, 40);
    TRH_RNAME = double_byte_field(p.rname, 20);
    TRH_ZIP = p.zip;
    TRH_ADRCD = p.adrcd;
    TRH_ADDR = double_byte_field(p.street, 40);
    TRH_TEL = p.tel;
    TRH_FAX = p.fax;
    const char* groups[3] = {p.flags1, p.flags2, p.flags3};
    std::array<std::string, 11>* slots[3] = {&TRH_KBN1, &TRH_KBN2, &TRH_KBN3};
    // Character i-1 of each flags string goes to slot i; slot 0 stays as CLR_TRH left it, and each
    // string must hold at least ten characters.
    for (int g = 0; g < 3; ++g)
      for (int i = 1; i <= 10; ++i) (*slots[g])[i] = std::string(1, groups[g][i - 1]);
    SET_TRH();
    std::string key(6, ' ');
    if (int16_t s = ADD_TRH(key, BTR_INSERT, TRH_KEY0)) {
      result = status_text("insert into ZZ-TRH", s);
      break;
    }
  }
  CLOSE_TRH();
  return result;
}

// The eras as the era name maintenance program writes them: the dates built from their
// parts, the record from the field variables.
std::string write_eras() {
  VALSET_NEN();
  if (int16_t s = OPEN_NEN(0)) return status_text("open ZZ-NEN", s);
  std::string result;
  for (const Era& e : eras()) {
    NEN_CD = e.code;
    CLR_NEN();
    NEN_ALPHA = e.alpha;
    NEN_KANJI = rt::cp932(e.kanji);
    // The parts are joined as they stand, e.g. "01", "05" and "01" give "010501".
    NEN_FROM = std::string(e.from_yy) + e.from_mm + e.from_dd;
    NEN_TO = std::string(e.to_yy) + e.to_mm + e.to_dd;
    NEN_FROM_Y = e.from_y;
    NEN_TO_Y = e.to_y;
    SET_NEN();
    std::string key(2, ' ');
    if (int16_t s = ADD_NEN(key, BTR_INSERT, NEN_KEY0)) {
      result = status_text("insert into ZZ-NEN", s);
      break;
    }
  }
  CLOSE_NEN();
  return result;
}

std::string write_category_table(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  // Each name ends with CR LF, the line end KbnTableFile reads.
  for (const char* name : category_names()) out << rt::cp932(name) << "\r\n";
  out.close();
  // Checked after close, so a failed open, write or final flush all give the message.
  return out ? "" : "cannot write " + path.string();
}

}  // namespace

std::string double_byte_field(const std::string& text, size_t width) {
  std::string s = rt::cp932(text);
  // A full-width blank is two CP932 bytes, so half the missing bytes are added, e.g. 6 bytes in
  // width 8 get one blank; fit_width then sets the exact width.
  if (s.size() < width) s += rt::wide_blanks((width - s.size()) / 2);
  return rt::fit_width(s, width);
}

std::string write_demo_data(const std::string& dir) {
  fs::path d(dir);
  std::error_code ec;
  fs::create_directories(d, ec);
  if (ec) return "cannot create " + dir + ": " + ec.message();
  // All four are checked before any master is created, so a refusal writes no file, though the
  // directory may already have been made.
  for (const char* f : kFiles)
    if (fs::exists(d / f)) return (d / f).string() + " already exists; nothing was written";

  // `d / ""` adds a trailing separator, so DRVDAT takes a file name appended directly.
  DRVDAT = rt::cp932((d / "").string());
  for (const char* word : {"ZZ-ADR", "ZZ-TRH", "ZZ-NEN"})
    if (int16_t s = RECMGR_CREATE_MASTER(word)) return status_text(word, s);
  std::string r = write_addresses();
  // Each step runs only after the previous one succeeded; the first reason is returned.
  if (r.empty()) r = write_partners();
  if (r.empty()) r = write_eras();
  if (r.empty()) r = write_category_table(d / "TRHKBN.TBL");
  return r;
}

}  // namespace demo
