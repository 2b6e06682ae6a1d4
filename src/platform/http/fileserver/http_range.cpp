// Range header parsing (see http_range.h).
#include "platform/http/fileserver/http_range.h"

#include <limits>

#include "platform/strings/ascii.h"

namespace tavrelin::http {
namespace {

constexpr std::string_view kInvalid = "invalid range";
constexpr std::string_view kNoOverlap = "invalid range: failed to overlap";

// ParseDigits reads 1*DIGIT into a non-negative int64; false on anything
// else, including overflow.
bool ParseDigits(std::string_view s, int64_t* out) {
  if (s.empty()) return false;
  int64_t v = 0;
  for (char c : s) {
    if (!strings::IsDigit(c)) return false;
    int digit = c - '0';
    if (v > (std::numeric_limits<int64_t>::max() - digit) / 10) return false;
    v = v * 10 + digit;
  }
  *out = v;
  return true;
}

RangeSet Invalid() {
  RangeSet r;
  r.err = Error(std::string(kInvalid));
  return r;
}

}  // namespace

std::string HttpRange::ContentRange(int64_t size) const {
  return "bytes " + std::to_string(start) + "-" + std::to_string(start + length - 1) + "/" +
         std::to_string(size);
}

RangeSet ParseRange(std::string_view header, int64_t size) {
  RangeSet out;
  if (header.empty()) return out;
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit) return Invalid();
  std::string_view rest = header.substr(kUnit.size());
  bool no_overlap = false;
  while (true) {
    size_t comma = rest.find(',');
    std::string_view range_text = strings::Trim(rest.substr(0, comma));
    if (!range_text.empty()) {
      size_t dash = range_text.find('-');
      if (dash == std::string_view::npos) return Invalid();
      std::string_view first = strings::Trim(range_text.substr(0, dash));
      std::string_view last = strings::Trim(range_text.substr(dash + 1));
      HttpRange r;
      if (first.empty()) {
        // A suffix: the final `n` bytes. A zero suffix selects nothing.
        int64_t n;
        if (!ParseDigits(last, &n)) return Invalid();
        if (n == 0) {
          no_overlap = true;
        } else {
          if (n > size) n = size;
          r.start = size - n;
          r.length = n;
          if (r.length > 0)
            out.ranges.push_back(r);
          else
            no_overlap = true;
        }
      } else {
        int64_t a;
        if (!ParseDigits(first, &a)) return Invalid();
        if (a >= size) {
          // Nothing of the file is in it, whatever its end says: dropped
          // before the end is read, so "20-10" beside a good range leaves
          // that range, and alone it overlaps nothing.
          no_overlap = true;
        } else {
          int64_t b = size - 1;
          if (!last.empty()) {
            if (!ParseDigits(last, &b) || b < a) return Invalid();
            if (b >= size) b = size - 1;
          }
          r.start = a;
          r.length = b - a + 1;
          out.ranges.push_back(r);
        }
      }
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (no_overlap && out.ranges.empty()) {
    out.err = Error(std::string(kNoOverlap));
    out.no_overlap = true;
  }
  return out;
}

int64_t SumRangeLengths(const std::vector<HttpRange>& ranges) {
  int64_t sum = 0;
  for (const HttpRange& r : ranges) {
    if (r.length > std::numeric_limits<int64_t>::max() - sum) {
      return std::numeric_limits<int64_t>::max();
    }
    sum += r.length;
  }
  return sum;
}

}  // namespace tavrelin::http
