// Range request headers ("Range: bytes=0-99,200-"): parsing against a known
// representation size into byte ranges, and their Content-Range form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace tavrelin::http {

// HttpRange is one satisfiable byte range: `length` bytes from `start`.
struct HttpRange {
  int64_t start = 0;
  int64_t length = 0;

  // ContentRange is the "Content-Range" value "bytes first-last/size".
  std::string ContentRange(int64_t size) const;
  friend bool operator==(const HttpRange&, const HttpRange&) = default;
};

// RangeSet is the outcome of ParseRange. `err` holds "invalid range" for a
// header that does not parse, or "invalid range: failed to overlap" (with
// `no_overlap` set) when no requested range overlaps the representation.
struct RangeSet {
  std::vector<HttpRange> ranges;
  Error err;
  bool no_overlap = false;
};

// ParseRange reads a "Range" value for a representation of `size` bytes. An
// empty header gives no ranges and no error. Ranges are kept in the order
// asked, clipped to the size, neither merged nor reordered; a range that
// starts at or beyond the size is dropped before its end is read (so
// "bytes=20-10" of 11 bytes overlaps nothing rather than being malformed).
RangeSet ParseRange(std::string_view header, int64_t size);

// SumRangeLengths adds up the lengths (saturating instead of overflowing).
int64_t SumRangeLengths(const std::vector<HttpRange>& ranges);

}  // namespace tavrelin::http
