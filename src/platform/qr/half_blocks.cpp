// QR codes drawn in half blocks (see half_blocks.h).
#include "platform/qr/half_blocks.h"

namespace tavrelin::qr {

std::vector<std::string> HalfBlockRows(const Matrix& code, int quiet) {
  static constexpr const char* kCells[4] = {
      " ",             // neither
      "\xe2\x96\x84",  // U+2584 LOWER HALF BLOCK
      "\xe2\x96\x80",  // U+2580 UPPER HALF BLOCK
      "\xe2\x96\x88",  // U+2588 FULL BLOCK
  };
  int first = -quiet, end = code.size + quiet;
  std::vector<std::string> rows;
  for (int y = first; y < end; y += 2) {
    std::string row;
    for (int x = first; x < end; ++x) {
      int cell = (code.Dark(x, y) ? 2 : 0) | (code.Dark(x, y + 1) ? 1 : 0);
      row += kCells[cell];
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tavrelin::qr
