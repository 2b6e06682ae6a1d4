// Drawing a QR code as text: each character cell holds two modules, one
// above the other, as a Unicode half block, so that the code comes out
// about square in a terminal whose cells are twice as tall as wide.
#pragma once

#include <string>
#include <vector>

#include "platform/qr/qr_code.h"

namespace tavrelin::qr {

// HalfBlockRows draws `code` inside a quiet zone `quiet` modules wide, as
// UTF-8 rows of "█" (both modules dark), "▀" (the upper one), "▄" (the
// lower one) and " " (neither): the cells' foreground stands for dark
// modules and their background for light ones. Each row is size + 2 *
// quiet cells wide; an odd last module row gets a light one below it.
std::vector<std::string> HalfBlockRows(const Matrix& code, int quiet);

}  // namespace tavrelin::qr
