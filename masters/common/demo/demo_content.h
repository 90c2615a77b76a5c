// The demo data's content: the 47 prefectures with their two-digit codes, a few
// municipalities for several of them, a handful of made-up partners and the category
// table's 33 names. Texts are UTF-8 here; the writer turns them into CP932 records.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace demo {

struct Address {
  const char* code;  // 5 digits: prefecture code + municipality number ("000": the prefecture)
  const char* pref;  // prefecture name (up to 4 full-width characters)
  const char* city;  // municipality name, "" for the prefecture's own record
};

struct Partner {
  const char *code, *kana, *name, *rname, *zip, *adrcd, *street, *tel, *fax;
  const char *flags1, *flags2, *flags3;  // slots 1 to 10 of each group, "0"/"1" each
};

// An era: code, Latin letter, kanji name, first and last day in the era's own count
// (year, month, day, 2 digits each) and the Western years of those days.
struct Era {
  const char *code, *alpha, *kanji;
  const char *from_yy, *from_mm, *from_dd, *to_yy, *to_mm, *to_dd;
  const char *from_y, *to_y;
};

// Every address record, prefectures first in code order, then the municipalities.
std::vector<Address> addresses();

// The made-up partners.
const std::vector<Partner>& partners();
// More made-up partners (codes from 001001), for browsing, paging and lists.
const std::vector<Partner>& listed_partners();

// The five modern eras, 明治 to 令和 (the last one open: to its year 99).
const std::vector<Era>& eras();

// The category table's 33 lines: three groups of a heading (slot 0) and ten names.
const std::array<const char*, 33>& category_names();

}  // namespace demo
