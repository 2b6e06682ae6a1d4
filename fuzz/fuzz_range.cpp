// Fuzz target: ParseRange on arbitrary headers, for a few sizes. Every range it
// accepts must lie inside the representation, and its error texts are the
// two the responder sends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "platform/http/fileserver/http_range.h"

using tavrelin::http::HttpRange;
using tavrelin::http::ParseRange;
using tavrelin::http::RangeSet;

namespace {

void Check(std::string_view header, int64_t rep_size) {
  RangeSet rs = ParseRange(header, rep_size);
  if (rs.err) {
    if (!rs.ranges.empty()) std::abort();
    std::string_view text = rs.err.text();
    if (text != "invalid range" && text != "invalid range: failed to overlap") std::abort();
    if (rs.no_overlap != (text == "invalid range: failed to overlap")) std::abort();
    return;
  }
  for (const HttpRange& r : rs.ranges) {
    if (r.start < 0 || r.length <= 0 || r.start >= rep_size || r.length > rep_size - r.start) {
      std::abort();
    }
    (void)r.ContentRange(rep_size);
  }
  (void)tavrelin::http::SumRangeLengths(rs.ranges);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view header(reinterpret_cast<const char*>(data), size);
  for (int64_t rep_size : {int64_t{0}, int64_t{1}, int64_t{100}, int64_t{1} << 40,
                           std::numeric_limits<int64_t>::max()}) {
    Check(header, rep_size);
  }
  return 0;
}
