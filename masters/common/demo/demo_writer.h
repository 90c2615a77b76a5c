// Writes the demo data into a directory: the master files ZZ-ADR, ZZ-TRH and ZZ-NEN
// created with the keys the programs rely on and filled through their record modules
// (ZZ-NEN with the five modern eras, as the era name maintenance program writes them),
// and the category table TRHKBN.TBL (CP932, CR LF line ends).
#pragma once

#include <string>

namespace demo {

// Writes the demo data into DIR (a UTF-8 path, created when missing). Refuses, changing
// nothing, when DIR already holds any of the four files. Returns "" on success, else a
// one-line reason.
std::string write_demo_data(const std::string& dir);

// Returns TEXT (UTF-8) as CP932 padded with full-width blanks to WIDTH bytes (a
// double-byte field's cleared form).
std::string double_byte_field(const std::string& text, size_t width);

}  // namespace demo
