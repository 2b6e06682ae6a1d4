// QR codes through the QR Code generator library's C edition (see
// qr_code.h): it works in buffers of the caller's and needs neither the heap
// nor C++ streams, whose locale machinery would otherwise be linked into the
// static program (and be resident) for a code drawn once at start-up.
#include "platform/qr/qr_code.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "qrcodegen.h"

namespace tavrelin::qr {

std::pair<Matrix, Error> Encode(std::string_view text, int max_size) {
  // A version's width is 17 modules plus 4 per version; version 1 is the least.
  int max_version = (max_size - 17) / 4;
  if (max_version < 1)
    return {Matrix{}, Error("no QR code is as small as " + std::to_string(max_size) + " modules")};
  if (max_version > qrcodegen_VERSION_MAX) max_version = qrcodegen_VERSION_MAX;
  // The library takes the text in a buffer as long as the code's and uses
  // it as scratch space too; a longer text cannot fit.
  size_t len = qrcodegen_BUFFER_LEN_FOR_VERSION(max_version);
  std::vector<uint8_t> data(len);
  std::vector<uint8_t> code(len);
  if (text.size() <= len) std::copy(text.begin(), text.end(), data.begin());
  if (text.size() > len ||
      !qrcodegen_encodeBinary(data.data(), text.size(), code.data(), qrcodegen_Ecc_LOW,
                              qrcodegen_VERSION_MIN, max_version, qrcodegen_Mask_AUTO,
                              /*boostEcl=*/true)) {
    return {Matrix{}, Error("no QR code of " + std::to_string(max_size) +
                            " modules or less holds " + std::to_string(text.size()) + " bytes")};
  }
  Matrix m;
  m.size = qrcodegen_getSize(code.data());
  m.dark.resize(static_cast<size_t>(m.size) * static_cast<size_t>(m.size));
  for (int y = 0; y < m.size; ++y) {
    for (int x = 0; x < m.size; ++x) {
      m.dark[static_cast<size_t>(y) * static_cast<size_t>(m.size) + static_cast<size_t>(x)] =
          qrcodegen_getModule(code.data(), x, y);
    }
  }
  return {std::move(m), Error()};
}

}  // namespace tavrelin::qr
