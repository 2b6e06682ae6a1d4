// A QR code of a text: the square of dark and light modules that a camera
// reads, made by the QR Code generator library.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "platform/error.h"

namespace tavrelin::qr {

// Matrix is a QR code's modules, `size` by `size`, row after row.
struct Matrix {
  int size = 0;
  std::vector<bool> dark;

  // Dark tells whether the module in column `x` and row `y` is dark; every
  // module outside the square is light (the quiet zone).
  bool Dark(int x, int y) const {
    return x >= 0 && y >= 0 && x < size && y < size &&
           dark[static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)];
  }
};

// Encode makes the smallest QR code that holds `text` (its bytes as they
// stand) and is at most `max_size` modules wide, with the highest error
// correction that size allows. An error when the text does not fit.
std::pair<Matrix, Error> Encode(std::string_view text, int max_size);

}  // namespace tavrelin::qr
