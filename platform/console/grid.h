// The cell grid: COLS x ROWS cells, each holding one CP932 byte with the colours and display
// mode it was written with; a cell not written since the last clear or scroll has none of
// its own and shows the console's current background. A double-byte character fills two
// neighbouring cells of one row (lead byte left, trail byte right); overwriting either half
// blanks the other half, so the grid never holds half a character. Text writes keep a
// cursor that wraps at the row end (deferred until the next byte) and scroll the whole grid
// up below the last row. The grid remembers which rows changed until they are taken.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace console {

// What a cell holds: a single-byte character, or one half of a double-byte character.
enum class CellKind : uint8_t { kSingle, kLead, kTrail };

struct GridCell {
  uint8_t byte = ' ';
  CellKind kind = CellKind::kSingle;
  uint8_t fg = 7, bg = 0, mode = 4;
  bool written = false;  // false: cleared and not written since; shows the current background
};

class Grid {
 public:
  void resize(int cols, int rows);  // and clear
  void clear();
  int cols() const { return cols_; }
  int rows() const { return rows_; }
  const GridCell& at(int col, int row) const { return cells_[idx(col, row)]; }

  // Cursor; col may equal cols() after the last cell of a row (wrap pending).
  int cur_col = 0, cur_row = 0;

  // Writes TEXT at the cursor with the given attributes (see the file comment).
  void write(std::string_view text, uint8_t fg, uint8_t bg, uint8_t mode);
  // Line end: column 0 of the next row, scrolling below the last row.
  void newline();

  // Calls ON_ROW(row) for every row changed since the last call, top to bottom, and
  // forgets those changes.
  template <typename F>
  void take_changed_rows(F&& on_row) {
    for (int r = 0; r < rows_; ++r)
      if (changed_[r]) {
        changed_[r] = false;
        on_row(r);
      }
  }
  // Counts every row as changed (e.g. when the background all cleared cells show changes).
  void mark_all_changed();

  std::string row_bytes(int row) const;

  // N cells of ROW from COL, as they are (a copy to put back later).
  std::vector<GridCell> cells(int col, int row, int n) const;
  // Puts CELLS back into ROW from COL; a half character at either end of them, or left
  // beside them, is blanked so that the grid stays whole.
  void put_cells(int col, int row, const std::vector<GridCell>& cells);

 private:
  size_t idx(int c, int r) const { return static_cast<size_t>(r) * cols_ + c; }
  void put(int col, int row, uint8_t byte, CellKind kind, uint8_t fg, uint8_t bg, uint8_t mode);
  void unsplit(int col, int row);  // blanks the other half of a character at (col,row)
  void scroll_up();
  void wrap_if_pending();

  int cols_ = 0, rows_ = 0;
  std::vector<GridCell> cells_;
  std::vector<bool> changed_;
};

}  // namespace console
