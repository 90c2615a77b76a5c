// Test kit for printed PDFs, read back with poppler's tools: the words of a page with their
// boxes (pdftotext -bbox), the page count, size and title (pdfinfo), the fonts and whether
// they are embedded (pdffonts), and where a print position lands on the page. Tests only.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/printer/printer.h"
#include "platform/runtime/test_support.h"

namespace pdftest {

// The printable area's corner on the page, in points from the paper's corner.
using prn::kMarginPt;

// Page sizes as pdfinfo gives them ("WIDTH x HEIGHT" in points).
inline constexpr const char* kA4Portrait = "595.276 x 841.89";
inline constexpr const char* kA4Landscape = "841.89 x 595.276";

// A word of pdftotext -bbox: its page (from 1), its text (UTF-8) and its box in points from
// the page's corner.
struct Word {
  int page = 0;
  std::string text;
  double x_min = 0, y_min = 0, x_max = 0, y_max = 0;
};

// TEXT with the XML escapes of pdftotext undone.
inline std::string unescape(std::string text) {
  const std::pair<const char*, const char*> kEscapes[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
  for (const auto& [from, to] : kEscapes)
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += std::strlen(to))
      text.replace(at, std::strlen(from), to);
  return text;
}

// Every word of PDF, page by page, in the order pdftotext gives them.
inline std::vector<Word> words(const std::string& pdf) {
  std::string out = testsupport::command_output("pdftotext -bbox '" + pdf + "' -");
  std::vector<Word> ws;
  const std::regex item(
      "<page |<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" "
      "yMax=\"([-0-9.]+)\">([^<]*)</word>");
  int page = 0;
  for (std::sregex_iterator it(out.begin(), out.end(), item), end; it != end; ++it) {
    const std::smatch& m = *it;
    if (!m[1].matched) {
      ++page;
      continue;
    }
    ws.push_back(
        {page, unescape(m[5]), std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return ws;
}

// The first word on PAGE whose text is TEXT; fails the test when there is none.
inline Word word(const std::vector<Word>& ws, int page, const std::string& text) {
  for (const Word& w : ws)
    if (w.page == page && w.text == text) return w;
  ADD_FAILURE() << "no word \"" << text << "\" on page " << page;
  return {};
}

// What pdfinfo says of PDF: its page count, the size of its pages ("WIDTH x HEIGHT" in
// points, as kA4Portrait), its title, and the whole report for failure messages.
struct Info {
  int pages = 0;
  std::string size, title, report;
};
inline Info info(const std::string& pdf) {
  Info i;
  i.report = testsupport::command_output("pdfinfo '" + pdf + "'");
  std::smatch m;
  if (std::regex_search(i.report, m, std::regex("Pages: +([0-9]+)\n"))) i.pages = std::stoi(m[1]);
  if (std::regex_search(i.report, m, std::regex("Page size: +([0-9.]+ x [0-9.]+) pts")))
    i.size = m[1];
  if (std::regex_search(i.report, m, std::regex("Title: +([^\n]*)\n"))) i.title = m[1];
  return i;
}

// Expects PDF to have PAGES pages of SIZE (as kA4Portrait).
inline void expect_pages(const std::string& pdf, int pages, const std::string& size) {
  Info i = info(pdf);
  EXPECT_EQ(i.pages, pages) << i.report;
  EXPECT_EQ(i.size, size) << i.report;
}

// Expects PDF's fonts to include FAMILY (as "IPAMincho") and every one to be embedded.
inline void expect_fonts(const std::string& pdf, const std::string& family) {
  std::string report = testsupport::command_output("pdffonts '" + pdf + "'");
  std::istringstream lines(report);
  std::string line;
  int fonts = 0, embedded = 0;
  bool found = false;
  for (int n = 0; std::getline(lines, line); ++n) {
    if (n < 2) continue;  // the heading and its rule
    std::vector<std::string> cols;
    std::istringstream ls(line);
    for (std::string c; ls >> c;) cols.push_back(c);
    if (cols.size() < 6) continue;
    ++fonts;
    embedded += cols[cols.size() - 5] == "yes";  // emb sub uni object generation
    found = found || cols[0].find(family) != std::string::npos;
  }
  EXPECT_TRUE(found) << report;
  EXPECT_GT(fonts, 0) << report;
  EXPECT_EQ(embedded, fonts) << "every font embedded:\n" << report;
}

// Where print column COL of UNIT twips (or print line COL of UNIT twips) lands on the page,
// in points from the paper's corner: drawn at COL x UNIT - 1 twips (0 when negative) from the
// printable area's corner.
inline double print_pt(double col, double unit) {
  return kMarginPt + std::max(0.0, col * unit - 1) / 20;
}

}  // namespace pdftest
