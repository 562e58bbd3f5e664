// Drawing: the console's changed rows built as the terminal's glyphs (pens looked
// up by attribute and blink phase) and handed to the screen writer, which knows
// what the terminal shows and sends only the cells that look different; blinking
// done here, by drawing the blinking rows again at a change of phase.
#include <algorithm>

#include "machine/blink.hpp"
#include "terminal/platform_impl.hpp"

namespace dk::term {

// The terminal's glyphs of console row `row` (1-based); notes whether the row
// holds blinking cells, which a change of phase draws again.
void TerminalPlatform::Impl::BuildRow(int row, Glyph* cells) {
  const int off = blink_hidden ? 1 : 0;
  const Cell* line = &con.At(1, row);
  bool blinks = false;
  for (int col = 0; col < Console::kCols; ++col) {
    const Cell& c = line[col];
    cells[col].pen = pens[off][c.attr];
    cells[col].ch = hides[off][c.attr] || BlankByte(c.ch) ? uint8_t{' '} : c.ch;
    blinks |= Attr::Blink(c.attr);
  }
  const uint32_t bit = 1u << (row - 1);
  blink_rows = blinks ? (blink_rows | bit) : (blink_rows & ~bit);
}

// Brings the terminal up to date with the console: the changed rows, the rows
// whose blinking cells change phase, the cursor. The writer knows what the
// terminal shows and sends only the cells that look different. Costs nothing
// when nothing changed.
void TerminalPlatform::Impl::Render() {
  if (too_small || writer == nullptr) return;
  uint32_t rows = con.TakeDirtyRows();
  // The clock is read only where a phase can matter.
  if (rows != 0 || blink_rows != 0) {
    bool hidden = !BlinkVisible(MonotonicNs() / 1000000);
    if (hidden != blink_hidden) {
      blink_hidden = hidden;
      rows |= blink_rows;
    }
  }
  int crow = std::clamp(con.CursorRow(), 1, Console::kRows) - 1;
  int ccol = std::clamp(con.CursorCol(), 1, Console::kCols) - 1;
  if (rows == 0 && writer->CursorAt(crow, ccol) && pending.empty()) return;
  Glyph* cells = row_glyphs.data();
  for (int r = 1; r <= Console::kRows; ++r) {
    if ((rows & (1u << (r - 1))) == 0) continue;
    BuildRow(r, cells);
    writer->DrawRow(r - 1, cells, pending);
  }
  writer->MoveTo(crow, ccol, pending);
  Flush();
}

void TerminalPlatform::Impl::Flush() {
  WriteAll(pending);
  pending.clear();
}

}  // namespace dk::term
