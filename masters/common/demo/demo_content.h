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
  const char* code, *kana, *name, *rname, *zip, *adrcd, *street, *tel, *fax;
  const char* flags1, *flags2, *flags3;  // slots 1 to 10 of each group, "0"/"1" each
};

// Every address record, prefectures first in code order, then the municipalities.
std::vector<Address> addresses();

// The made-up partners.
const std::vector<Partner>& partners();
// More made-up partners (codes from 001001), for browsing, paging and lists.
const std::vector<Partner>& listed_partners();

// The category table's 33 lines: three groups of a heading (slot 0) and ten names.
const std::array<const char*, 33>& category_names();

}  // namespace demo
