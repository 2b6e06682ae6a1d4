// Lexer: template text to items (see lexer.h). The scanning follows the
// usual rules of the text template language: trim markers need a space
// beside the '-', comments must stand alone in their action, newlines may
// appear inside actions but not inside quoted strings.
#include "platform/tmpl/lexer.h"

#include <cstdio>
#include <optional>

#include "platform/strings/ascii.h"
#include "platform/strings/quote.h"
#include "platform/strings/utf8.h"
#include "platform/tmpl/format.h"

namespace tavrelin::tmpl {
namespace {

constexpr std::string_view kLeftDelim = "{{";
constexpr std::string_view kRightDelim = "}}";
constexpr std::string_view kLeftComment = "/*";
constexpr std::string_view kRightComment = "*/";
constexpr size_t kTrimMarkerLen = 2;  // "- " or " -"

bool IsAlphaNumeric(int c) { return c == '_' || strings::IsAlpha(c) || strings::IsDigit(c); }
bool HasLeftTrimMarker(std::string_view s) {
  return s.size() >= 2 && s[0] == '-' && strings::IsSpace(static_cast<unsigned char>(s[1]));
}
bool HasRightTrimMarker(std::string_view s) {
  return s.size() >= 2 && strings::IsSpace(static_cast<unsigned char>(s[0])) && s[1] == '-';
}
size_t RightTrimLength(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && strings::IsSpace(static_cast<unsigned char>(s[s.size() - 1 - n]))) ++n;
  return n;
}
size_t LeftTrimLength(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && strings::IsSpace(static_cast<unsigned char>(s[n]))) ++n;
  return n;
}

ItemType Keyword(std::string_view word) {
  static const std::pair<std::string_view, ItemType> kKeywords[] = {
      {"block", ItemType::kBlock},
      {"break", ItemType::kBreak},
      {"continue", ItemType::kContinue},
      {"define", ItemType::kDefine},
      {"else", ItemType::kElse},
      {"end", ItemType::kEnd},
      {"if", ItemType::kIf},
      {"range", ItemType::kRange},
      {"nil", ItemType::kNil},
      {"template", ItemType::kTemplate},
      {"with", ItemType::kWith},
  };
  for (const auto& [w, t] : kKeywords) {
    if (w == word) return t;
  }
  return ItemType::kError;
}

}  // namespace

std::string RuneName(unsigned r) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "U+%04X", r);
  std::string out = buf;
  bool printable = (r >= 0x20 && r < 0x7F) ||
                   (r >= 0xA0 && r != 0xAD && r <= 0x10FFFF && !(r >= 0xD800 && r <= 0xDFFF) &&
                    r != 0xFFFD && r != 0x2028 && r != 0x2029);
  if (printable) {
    out += " '";
    AppendRune(out, r);
    out += "'";
  }
  return out;
}

std::string Item::String() const {
  if (type == ItemType::kEOF) return "EOF";
  if (type == ItemType::kError) return err;
  if (type > ItemType::kKeyword) {
    std::string s(1, '<');
    s.append(val);
    s.push_back('>');
    return s;
  }
  size_t runes = 0, i = 0;
  while (i < val.size() && runes < 10) {
    char32_t r;
    i += strings::NextRune(val, i, &r);
    ++runes;
  }
  if (i < val.size()) return strings::Quote(val.substr(0, i)) + "...";
  return strings::Quote(val);
}

Item Lexer::Emit(ItemType type) {
  Item it;
  it.type = type;
  it.pos = start_;
  it.val = in_.substr(start_, pos_ - start_);
  it.line = line_;
  Ignore();
  return it;
}

void Lexer::Ignore() {
  for (size_t i = start_; i < pos_; ++i) {
    if (in_[i] == '\n') ++line_;
  }
  start_ = pos_;
}

Item Lexer::Errorf(std::string message) {
  Item it;
  it.type = ItemType::kError;
  it.pos = start_;
  it.err = std::move(message);
  it.line = line_;
  done_ = true;
  return it;
}

bool Lexer::Accept(std::string_view valid) {
  if (pos_ < in_.size() && valid.find(in_[pos_]) != std::string_view::npos) {
    ++pos_;
    return true;
  }
  return false;
}

void Lexer::AcceptRun(std::string_view valid) {
  while (Accept(valid)) {
  }
}

bool Lexer::AtRightDelim(bool* trim) const {
  std::string_view rest = in_.substr(pos_);
  if (HasRightTrimMarker(rest) && rest.substr(kTrimMarkerLen).starts_with(kRightDelim)) {
    *trim = true;
    return true;
  }
  *trim = false;
  return rest.starts_with(kRightDelim);
}

bool Lexer::AtTerminator() const {
  int r = Peek();
  if (r < 0 || strings::IsSpace(r)) return true;
  switch (r) {
    case '.':
    case ',':
    case '|':
    case ':':
    case ')':
    case '(':
      return true;
  }
  return in_.substr(pos_).starts_with(kRightDelim);
}

Item Lexer::Next() {
  if (done_) {
    Item it;
    it.pos = in_.size();
    it.line = line_;
    return it;
  }
  // Comments yield no item, so the scan loops until one is made.
  for (;;) {
    Item it = inside_ ? LexInsideAction() : LexText();
    if (it.type == ItemType::kError && it.err.empty() && it.val.data() == nullptr) continue;
    if (it.type == ItemType::kEOF || it.type == ItemType::kError) done_ = true;
    return it;
  }
}

namespace {
// kNone marks "no item yet" between scanning steps: an error item without text.
Item None() {
  Item it;
  it.type = ItemType::kError;
  return it;
}
}  // namespace

Item Lexer::LexText() {
  size_t x = in_.find(kLeftDelim, pos_);
  if (x == std::string_view::npos) {
    pos_ = in_.size();
    if (pos_ > start_) return Emit(ItemType::kText);
    return Emit(ItemType::kEOF);
  }
  if (x > pos_) {
    size_t trim = 0;
    if (HasLeftTrimMarker(in_.substr(x + kLeftDelim.size()))) {
      trim = RightTrimLength(in_.substr(start_, x - start_));
    }
    pos_ = x - trim;
    bool empty = pos_ == start_;
    Item it = empty ? None() : Emit(ItemType::kText);
    pos_ = x;
    Ignore();
    if (!empty) return it;
  }
  return LexLeftDelim();
}

Item Lexer::LexLeftDelim() {
  pos_ += kLeftDelim.size();
  bool trim = HasLeftTrimMarker(in_.substr(pos_));
  size_t after = trim ? kTrimMarkerLen : 0;
  if (in_.substr(pos_ + after).starts_with(kLeftComment)) {
    pos_ += after;
    Ignore();
    return LexComment();
  }
  Item it = Emit(ItemType::kLeftDelim);
  inside_ = true;
  pos_ += after;
  Ignore();
  paren_depth_ = 0;
  return it;
}

Item Lexer::LexComment() {
  pos_ += kLeftComment.size();
  size_t x = in_.find(kRightComment, pos_);
  if (x == std::string_view::npos) return Errorf("unclosed comment");
  pos_ = x + kRightComment.size();
  bool trim;
  if (!AtRightDelim(&trim)) return Errorf("comment ends before closing delimiter");
  if (trim) pos_ += kTrimMarkerLen;
  pos_ += kRightDelim.size();
  if (trim) pos_ += LeftTrimLength(in_.substr(pos_));
  Ignore();
  return None();
}

Item Lexer::LexRightDelim(bool trim) {
  if (trim) {
    pos_ += kTrimMarkerLen;
    Ignore();
  }
  pos_ += kRightDelim.size();
  Item it = Emit(ItemType::kRightDelim);
  if (trim) {
    pos_ += LeftTrimLength(in_.substr(pos_));
    Ignore();
  }
  inside_ = false;
  return it;
}

Item Lexer::LexInsideAction() {
  bool trim;
  if (AtRightDelim(&trim)) {
    if (paren_depth_ == 0) return LexRightDelim(trim);
    return Errorf("unclosed left paren");
  }
  int r = Peek();
  if (r < 0) return Errorf("unclosed action");
  if (strings::IsSpace(r)) return LexSpace();
  ++pos_;
  switch (r) {
    case '=':
      return Emit(ItemType::kAssign);
    case ':':
      if (Peek() != '=') return Errorf("expected :=");
      ++pos_;
      return Emit(ItemType::kDeclare);
    case '|':
      return Emit(ItemType::kPipe);
    case '"':
      return LexQuoted('"', ItemType::kString, "unterminated quoted string");
    case '`':
      return LexRawQuote();
    case '$':
      return LexFieldOrVariable(ItemType::kVariable);
    case '\'':
      return LexQuoted('\'', ItemType::kCharConstant, "unterminated character constant");
    case '.':
      if (Peek() < '0' || Peek() > '9') return LexFieldOrVariable(ItemType::kField);
      --pos_;
      return LexNumber();
    case '(':
      ++paren_depth_;
      return Emit(ItemType::kLeftParen);
    case ')':
      if (--paren_depth_ < 0) return Errorf("unexpected right paren");
      return Emit(ItemType::kRightParen);
  }
  if (r == '+' || r == '-' || (r >= '0' && r <= '9')) {
    --pos_;
    return LexNumber();
  }
  if (IsAlphaNumeric(r)) {
    --pos_;
    return LexIdentifier();
  }
  if (r >= 0x20 && r < 0x7F) return Emit(ItemType::kChar);
  char32_t rune;
  strings::NextRune(in_, pos_ - 1, &rune);
  return Errorf("unrecognized character in action: " + RuneName(rune));
}

Item Lexer::LexSpace() {
  size_t n = 0;
  while (strings::IsSpace(Peek())) {
    ++pos_;
    ++n;
  }
  // A run of spaces may end in the space of a trim-marked " -}}".
  std::string_view last = in_.substr(pos_ - 1);
  if (HasRightTrimMarker(last) && last.substr(kTrimMarkerLen).starts_with(kRightDelim)) {
    --pos_;
    if (n == 1) return LexRightDelim(true);
  }
  return Emit(ItemType::kSpace);
}

Item Lexer::LexIdentifier() {
  while (IsAlphaNumeric(Peek())) ++pos_;
  if (!AtTerminator()) {
    char32_t r;
    strings::NextRune(in_, pos_, &r);
    return Errorf("bad character " + RuneName(r));
  }
  std::string_view word = in_.substr(start_, pos_ - start_);
  ItemType kw = Keyword(word);
  if (kw != ItemType::kError) return Emit(kw);
  if (word == "true" || word == "false") return Emit(ItemType::kBool);
  return Emit(ItemType::kIdentifier);
}

Item Lexer::LexFieldOrVariable(ItemType type) {
  if (AtTerminator())
    return Emit(type == ItemType::kVariable ? ItemType::kVariable : ItemType::kDot);
  while (IsAlphaNumeric(Peek())) ++pos_;
  if (!AtTerminator()) {
    char32_t r;
    strings::NextRune(in_, pos_, &r);
    return Errorf("bad character " + RuneName(r));
  }
  return Emit(type);
}

bool Lexer::ScanNumber() {
  Accept("+-");
  std::string_view digits = "0123456789_";
  if (Accept("0")) {
    if (Accept("xX")) {
      digits = "0123456789abcdefABCDEF_";
    } else if (Accept("oO")) {
      digits = "01234567_";
    } else if (Accept("bB")) {
      digits = "01_";
    }
  }
  AcceptRun(digits);
  if (Accept(".")) AcceptRun(digits);
  if (digits.size() == 11 && Accept("eE")) {
    Accept("+-");
    AcceptRun("0123456789_");
  }
  if (digits.size() == 23 && Accept("pP")) {
    Accept("+-");
    AcceptRun("0123456789_");
  }
  Accept("i");
  if (IsAlphaNumeric(Peek())) {
    ++pos_;
    return false;
  }
  return true;
}

Item Lexer::LexNumber() {
  if (!ScanNumber()) {
    return Errorf("bad number syntax: " + strings::Quote(in_.substr(start_, pos_ - start_)));
  }
  if (Peek() == '+' || Peek() == '-') {
    // A complex constant such as 1+2i; the parser rejects it.
    if (!ScanNumber() || in_[pos_ - 1] != 'i') {
      return Errorf("bad number syntax: " + strings::Quote(in_.substr(start_, pos_ - start_)));
    }
  }
  return Emit(ItemType::kNumber);
}

Item Lexer::LexQuoted(char quote, ItemType type, std::string_view unterminated) {
  for (;;) {
    int c = Peek();
    if (c < 0 || c == '\n') return Errorf(std::string(unterminated));
    ++pos_;
    if (c == '\\') {
      int d = Peek();
      if (d < 0 || d == '\n') return Errorf(std::string(unterminated));
      ++pos_;
    } else if (c == quote) {
      return Emit(type);
    }
  }
}

Item Lexer::LexRawQuote() {
  size_t x = in_.find('`', pos_);
  if (x == std::string_view::npos) return Errorf("unterminated raw quoted string");
  pos_ = x + 1;
  return Emit(ItemType::kRawString);
}

}  // namespace tavrelin::tmpl
