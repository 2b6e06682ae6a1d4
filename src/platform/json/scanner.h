// Scanner: a byte-at-a-time JSON syntax checker for one value. It keeps the
// open objects and arrays on a stack of its own, so deep nesting costs heap,
// not call stack, and it reports a fault with the faulty byte and where it
// stood ("invalid character 'x' after object key").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.h"

namespace tavrelin::json {

// kMaxDepth is the deepest nesting of objects and arrays that is accepted.
inline constexpr size_t kMaxDepth = 10000;

class Scanner {
 public:
  enum class Step {
    kContinue,    // the byte belongs to the value, which goes on
    kDone,        // the byte completed the value
    kDoneBefore,  // the value was complete before this byte (a number)
    kSpace,       // white space before the value
    kError,       // a syntax fault; see error()
  };

  // Feed examines the next byte. After kDone, kDoneBefore or kError the
  // scanner must not be fed again.
  Step Feed(unsigned char c);
  // PlainInString is how many of the `n` bytes at `p` Feed would take
  // inside a string without any change of state (bytes other than a quote,
  // a backslash and control characters), 0 outside a string. Skipping them
  // is the same as feeding each.
  size_t PlainInString(const unsigned char* p, size_t n) const {
    if (state_ != State::kInString) return 0;
    size_t i = 0;
    while (i < n && p[i] >= 0x20 && p[i] != '"' && p[i] != '\\') ++i;
    return i;
  }

  // Finish reports the end of the input: empty when the value is complete
  // (a number that nothing followed), "EOF" when only white space came,
  // "unexpected EOF" when the input stopped inside the value.
  Error Finish() const;

  // error is the syntax fault after Feed returned kError.
  const Error& error() const { return error_; }

 private:
  enum class State : uint8_t {
    kBeginValue,
    kBeginValueOrEmpty,   // after "["
    kBeginStringOrEmpty,  // after "{"
    kBeginString,         // after "," in an object
    kEndValue,            // after a value inside an object or array
    kInString,
    kInStringEsc,
    kInStringEscU,  // hex_left_ digits still to come
    kNeg,           // after "-"
    kZero,          // after a leading "0"
    kDigits,        // among the integer digits after "1".."9"
    kDot,           // after "."
    kDotDigits,
    kExp,      // after "e" or "E"
    kExpSign,  // after the exponent's sign
    kExpDigits,
    kLiteral,  // inside true, false or null
    kDone,
    kError,
  };
  enum class Open : uint8_t { kObjectKey, kObjectValue, kArrayValue };

  Step BeginValue(unsigned char c);
  Step EndValue(unsigned char c);
  Step ValueEnded();
  Step Push(unsigned char c, Open open, State next);
  Step Fail(unsigned char c, const std::string& context);

  State state_ = State::kBeginValue;
  std::vector<Open> stack_;
  bool started_ = false;
  int hex_left_ = 0;
  const char* literal_ = nullptr;  // "true", "false" or "null"
  int literal_pos_ = 0;            // index of the letter expected next
  Error error_;
};

}  // namespace tavrelin::json
