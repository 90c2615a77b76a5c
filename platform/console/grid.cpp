// The cell grid's text writing: placement of single- and double-byte characters, wrapping
// and scrolling.
#include "platform/console/grid.h"

#include <algorithm>

#include "platform/runtime/cp932.h"

namespace console {

// Discards all content: every cell blank, every row marked changed, cursor back at the top left.
void Grid::resize(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  cells_.assign(static_cast<size_t>(cols) * rows, GridCell{});
  changed_.assign(rows, true);
  cur_col = cur_row = 0;
}

void Grid::clear() {
  for (auto& c : cells_) c = GridCell{};
  mark_all_changed();
  cur_col = cur_row = 0;
}

void Grid::mark_all_changed() { changed_.assign(rows_, true); }

// Keeps double-byte characters whole: overwriting one half of a lead/trail pair turns the other
// half into a blank single cell. For example, with a lead at column 4 and its trail at 5,
// unsplit(5, row) blanks column 4.
void Grid::unsplit(int col, int row) {
  GridCell& c = cells_[idx(col, row)];
  if (c.kind == CellKind::kLead && col + 1 < cols_) {
    GridCell& t = cells_[idx(col + 1, row)];
    t.byte = ' ';
    t.kind = CellKind::kSingle;
  } else if (c.kind == CellKind::kTrail && col > 0) {
    GridCell& l = cells_[idx(col - 1, row)];
    l.byte = ' ';
    l.kind = CellKind::kSingle;
  }
}

void Grid::put(int col, int row, uint8_t byte, CellKind kind, uint8_t fg, uint8_t bg,
               uint8_t mode) {
  unsplit(col, row);
  cells_[idx(col, row)] = GridCell{byte, kind, fg, bg, mode, true};
  changed_[row] = true;
}

// Each row moves up one, the top row is lost and the bottom row is blanked; every row has changed,
// so all are marked.
void Grid::scroll_up() {
  for (int r = 1; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) cells_[idx(c, r - 1)] = cells_[idx(c, r)];
  for (int c = 0; c < cols_; ++c) cells_[idx(c, rows_ - 1)] = GridCell{};
  mark_all_changed();
}

void Grid::newline() {
  cur_col = 0;
  if (++cur_row >= rows_) {
    scroll_up();
    cur_row = rows_ - 1;
  }
}

// After a write fills the last column, cur_col equals cols_; the wrap is deferred until the next
// character arrives.
void Grid::wrap_if_pending() {
  if (cur_col >= cols_) newline();
}

void Grid::write(std::string_view text, uint8_t fg, uint8_t bg, uint8_t mode) {
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    // A lead byte takes the next byte as its trail; a lead byte at the end of TEXT falls to the
    // single-byte branch and is written as a blank.
    if (rt::is_lead_byte(b) && i + 1 < text.size()) {
      uint8_t t = static_cast<uint8_t>(text[i + 1]);
      ++i;
      wrap_if_pending();
      // A grid narrower than two columns cannot hold a double-byte character, so it is dropped.
      if (cols_ < 2) continue;
      // With 80 columns and cur_col 79, column 79 is blanked and the character lands in columns 0
      // and 1 of the next row.
      if (cur_col + 1 >= cols_) {  // no room for both halves: blank the last cell, wrap
        put(cur_col, cur_row, ' ', CellKind::kSingle, fg, bg, mode);
        newline();
      }
      unsplit(cur_col, cur_row);
      unsplit(cur_col + 1, cur_row);
      cells_[idx(cur_col, cur_row)] = GridCell{b, CellKind::kLead, fg, bg, mode, true};
      cells_[idx(cur_col + 1, cur_row)] = GridCell{t, CellKind::kTrail, fg, bg, mode, true};
      changed_[cur_row] = true;
      cur_col += 2;
    } else {
      wrap_if_pending();
      if (rt::is_lead_byte(b)) b = ' ';  // a lead byte without its trail byte
      put(cur_col, cur_row, b, CellKind::kSingle, fg, bg, mode);
      cur_col += 1;
    }
  }
}

std::string Grid::row_bytes(int row) const {
  std::string s;
  s.reserve(cols_);
  for (int c = 0; c < cols_; ++c) s += static_cast<char>(cells_[idx(c, row)].byte);
  return s;
}

// The N cells from COL in ROW, copied as they stand, possibly starting on a trail or ending on a
// lead.
std::vector<GridCell> Grid::cells(int col, int row, int n) const {
  return std::vector<GridCell>(cells_.begin() + idx(col, row), cells_.begin() + idx(col + n, row));
}

// Characters straddling either edge of the target span lose their outside half; a copied trail at
// the start or lead at the end, whose partner lies outside, becomes a blank.
void Grid::put_cells(int col, int row, const std::vector<GridCell>& cells) {
  if (cells.empty()) return;
  int last = col + static_cast<int>(cells.size()) - 1;
  unsplit(col, row);
  unsplit(last, row);
  std::copy(cells.begin(), cells.end(), cells_.begin() + idx(col, row));
  GridCell& first = cells_[idx(col, row)];
  if (first.kind == CellKind::kTrail) first.byte = ' ', first.kind = CellKind::kSingle;
  GridCell& end = cells_[idx(last, row)];
  if (end.kind == CellKind::kLead) end.byte = ' ', end.kind = CellKind::kSingle;
  changed_[row] = true;
}

}  // namespace console
