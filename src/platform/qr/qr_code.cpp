// QR codes through the QR Code generator library (see qr_code.h). The
// library reports a text too long by throwing; that ends here, as an Error.
#include "platform/qr/qr_code.h"

#include <cstdint>
#include <exception>
#include <string>

#include "qrcodegen.hpp"

namespace tavrelin::qr {

std::pair<Matrix, Error> Encode(std::string_view text, int max_size) {
  using qrcodegen::QrCode;
  using qrcodegen::QrSegment;
  // A version's width is 17 modules plus 4 per version; version 1 is the least.
  int max_version = (max_size - 17) / 4;
  if (max_version < 1)
    return {Matrix{}, Error("no QR code is as small as " + std::to_string(max_size) + " modules")};
  if (max_version > 40) max_version = 40;
  std::vector<std::uint8_t> bytes(text.begin(), text.end());
  try {
    QrCode code = QrCode::encodeSegments({QrSegment::makeBytes(bytes)}, QrCode::Ecc::LOW, 1,
                                         max_version, -1, /*boostEcl=*/true);
    Matrix m;
    m.size = code.getSize();
    m.dark.resize(static_cast<size_t>(m.size) * static_cast<size_t>(m.size));
    for (int y = 0; y < m.size; ++y) {
      for (int x = 0; x < m.size; ++x) {
        m.dark[static_cast<size_t>(y) * static_cast<size_t>(m.size) + static_cast<size_t>(x)] =
            code.getModule(x, y);
      }
    }
    return {std::move(m), Error()};
  } catch (const std::exception& e) {
    return {Matrix{},
            Error("no QR code of " + std::to_string(max_size) + " modules or less holds " +
                  std::to_string(text.size()) + " bytes: " + e.what())};
  }
}

}  // namespace tavrelin::qr
