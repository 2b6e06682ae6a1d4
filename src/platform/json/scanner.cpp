// Scanner (see scanner.h): one state per place in the grammar, plus a stack
// that says for each open object or array what may come next.
#include "platform/json/scanner.h"

#include "platform/strings/ascii.h"
#include "platform/strings/hex.h"
#include "platform/strings/quote.h"

namespace tavrelin::json {

Scanner::Step Scanner::Feed(unsigned char c) {
  switch (state_) {
    case State::kBeginValue:
      if (strings::IsSpace(c)) return started_ ? Step::kContinue : Step::kSpace;
      return BeginValue(c);
    case State::kBeginValueOrEmpty:
      if (strings::IsSpace(c)) return Step::kContinue;
      if (c == ']') return EndValue(c);
      return BeginValue(c);
    case State::kBeginStringOrEmpty:
      if (strings::IsSpace(c)) return Step::kContinue;
      if (c == '}') {
        stack_.back() = Open::kObjectValue;
        return EndValue(c);
      }
      [[fallthrough]];
    case State::kBeginString:
      if (strings::IsSpace(c)) return Step::kContinue;
      if (c == '"') {
        state_ = State::kInString;
        return Step::kContinue;
      }
      return Fail(c, "looking for beginning of object key string");
    case State::kEndValue:
      return EndValue(c);
    case State::kInString:
      if (c == '"') return ValueEnded();
      if (c == '\\') {
        state_ = State::kInStringEsc;
        return Step::kContinue;
      }
      if (c < 0x20) return Fail(c, "in string literal");
      return Step::kContinue;
    case State::kInStringEsc:
      switch (c) {
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
        case '\\':
        case '/':
        case '"':
          state_ = State::kInString;
          return Step::kContinue;
        case 'u':
          state_ = State::kInStringEscU;
          hex_left_ = 4;
          return Step::kContinue;
      }
      return Fail(c, "in string escape code");
    case State::kInStringEscU:
      if (!strings::IsHexDigit(c)) return Fail(c, "in \\u hexadecimal character escape");
      if (--hex_left_ == 0) state_ = State::kInString;
      return Step::kContinue;
    case State::kNeg:
      if (c == '0') {
        state_ = State::kZero;
        return Step::kContinue;
      }
      if (strings::IsDigit(c)) {
        state_ = State::kDigits;
        return Step::kContinue;
      }
      return Fail(c, "in numeric literal");
    case State::kDigits:
      if (strings::IsDigit(c)) return Step::kContinue;
      [[fallthrough]];
    case State::kZero:
      if (c == '.') {
        state_ = State::kDot;
        return Step::kContinue;
      }
      if (c == 'e' || c == 'E') {
        state_ = State::kExp;
        return Step::kContinue;
      }
      return EndValue(c);
    case State::kDot:
      if (strings::IsDigit(c)) {
        state_ = State::kDotDigits;
        return Step::kContinue;
      }
      return Fail(c, "after decimal point in numeric literal");
    case State::kDotDigits:
      if (strings::IsDigit(c)) return Step::kContinue;
      if (c == 'e' || c == 'E') {
        state_ = State::kExp;
        return Step::kContinue;
      }
      return EndValue(c);
    case State::kExp:
      if (c == '+' || c == '-') {
        state_ = State::kExpSign;
        return Step::kContinue;
      }
      [[fallthrough]];
    case State::kExpSign:
      if (strings::IsDigit(c)) {
        state_ = State::kExpDigits;
        return Step::kContinue;
      }
      return Fail(c, "in exponent of numeric literal");
    case State::kExpDigits:
      if (strings::IsDigit(c)) return Step::kContinue;
      return EndValue(c);
    case State::kLiteral: {
      char want = literal_[literal_pos_];
      if (c != static_cast<unsigned char>(want)) {
        return Fail(c, std::string("in literal ") + literal_ + " (expecting '" + want + "')");
      }
      if (literal_[++literal_pos_] == '\0') return ValueEnded();
      return Step::kContinue;
    }
    case State::kDone:
      return Step::kDoneBefore;
    case State::kError:
      return Step::kError;
  }
  return Step::kError;
}

Error Scanner::Finish() const {
  switch (state_) {
    case State::kDone:
      return Error();
    case State::kError:
      return error_;
    case State::kZero:
    case State::kDigits:
    case State::kDotDigits:
    case State::kExpDigits:
      // A number at the top level ends with the input.
      if (stack_.empty()) return Error();
      break;
    default:
      break;
  }
  return Error(started_ ? "unexpected EOF" : "EOF");
}

// BeginValue handles the first byte of a value.
Scanner::Step Scanner::BeginValue(unsigned char c) {
  started_ = true;
  switch (c) {
    case '{':
      return Push(c, Open::kObjectKey, State::kBeginStringOrEmpty);
    case '[':
      return Push(c, Open::kArrayValue, State::kBeginValueOrEmpty);
    case '"':
      state_ = State::kInString;
      return Step::kContinue;
    case '-':
      state_ = State::kNeg;
      return Step::kContinue;
    case '0':
      state_ = State::kZero;
      return Step::kContinue;
    case 't':
    case 'f':
    case 'n':
      literal_ = c == 't' ? "true" : c == 'f' ? "false" : "null";
      literal_pos_ = 1;
      state_ = State::kLiteral;
      return Step::kContinue;
  }
  if (c >= '1' && c <= '9') {
    state_ = State::kDigits;
    return Step::kContinue;
  }
  return Fail(c, "looking for beginning of value");
}

// EndValue handles the byte after a value that this byte does not belong to
// (a number, or an empty object or array): inside an object or array it must
// be white space, a separator or the closing bracket.
Scanner::Step Scanner::EndValue(unsigned char c) {
  if (stack_.empty()) {
    state_ = State::kDone;
    return Step::kDoneBefore;
  }
  state_ = State::kEndValue;
  if (strings::IsSpace(c)) return Step::kContinue;
  switch (stack_.back()) {
    case Open::kObjectKey:
      if (c == ':') {
        stack_.back() = Open::kObjectValue;
        state_ = State::kBeginValue;
        return Step::kContinue;
      }
      return Fail(c, "after object key");
    case Open::kObjectValue:
      if (c == ',') {
        stack_.back() = Open::kObjectKey;
        state_ = State::kBeginString;
        return Step::kContinue;
      }
      if (c == '}') {
        stack_.pop_back();
        return ValueEnded();
      }
      return Fail(c, "after object key:value pair");
    case Open::kArrayValue:
      if (c == ',') {
        state_ = State::kBeginValue;
        return Step::kContinue;
      }
      if (c == ']') {
        stack_.pop_back();
        return ValueEnded();
      }
      return Fail(c, "after array element");
  }
  return Fail(c, "");
}

// ValueEnded is called when the current byte completed a value.
Scanner::Step Scanner::ValueEnded() {
  if (stack_.empty()) {
    state_ = State::kDone;
    return Step::kDone;
  }
  state_ = State::kEndValue;
  return Step::kContinue;
}

Scanner::Step Scanner::Push(unsigned char c, Open open, State next) {
  stack_.push_back(open);
  if (stack_.size() > kMaxDepth) return Fail(c, "exceeded max depth");
  state_ = next;
  return Step::kContinue;
}

Scanner::Step Scanner::Fail(unsigned char c, const std::string& context) {
  error_ = Error("invalid character " + strings::QuoteChar(c) + " " + context);
  state_ = State::kError;
  return Step::kError;
}

}  // namespace tavrelin::json
