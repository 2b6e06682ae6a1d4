// DecodeStrict (see decode.h). The value is checked with the Scanner first,
// so the walk below may rely on it being well-formed; nested values that are
// skipped are stepped over with a depth count, never by recursion.
#include "platform/json/decode.h"

#include <utility>

#include "platform/error.h"
#include "platform/json/scanner.h"
#include "platform/json/text.h"
#include "platform/strings/ascii.h"
#include "platform/strings/quote.h"

namespace tavrelin::json {
namespace {

size_t SkipSpace(std::string_view s, size_t i) {
  while (i < s.size() && strings::IsSpace(s[i])) ++i;
  return i;
}

// Validate checks that `raw` is one JSON value with nothing but white space
// around it.
Error Validate(std::string_view raw) {
  Scanner scanner;
  const auto* p = reinterpret_cast<const unsigned char*>(raw.data());
  size_t i = 0;
  bool done = false;
  for (; i < raw.size() && !done; ++i) {
    i += scanner.PlainInString(p + i, raw.size() - i);
    if (i == raw.size()) break;
    switch (scanner.Feed(p[i])) {
      case Scanner::Step::kError:
        return scanner.error();
      case Scanner::Step::kDone:
        done = true;
        break;
      case Scanner::Step::kDoneBefore:
        done = true;
        --i;  // this byte is not part of the value
        break;
      default:
        break;
    }
  }
  if (!done) return scanner.Finish();
  for (; i < raw.size(); ++i) {
    if (!strings::IsSpace(raw[i])) {
      return Error("invalid character " + strings::QuoteChar(static_cast<unsigned char>(raw[i])) +
                   " after top-level value");
    }
  }
  return Error();
}

// StringEnd returns the index after the string literal that starts at s[i].
size_t StringEnd(std::string_view s, size_t i) {
  for (++i; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '"') {
      return i + 1;
    }
  }
  return s.size();
}

// SkipValue returns the index after the value that starts at s[i].
size_t SkipValue(std::string_view s, size_t i) {
  size_t depth = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == '"') {
      i = StringEnd(s, i);
    } else if (c == '{' || c == '[') {
      ++depth;
      ++i;
    } else if (c == '}' || c == ']') {
      --depth;
      ++i;
    } else if (depth == 0) {  // a number or literal on its own
      while (i < s.size() && !strings::IsSpace(s[i]) && s[i] != ',' && s[i] != '}' && s[i] != ']')
        ++i;
    } else {
      ++i;
    }
    if (depth == 0) return i;
  }
  return i;
}

const char* TypeName(char first) {
  switch (first) {
    case '"':
      return "string";
    case '{':
      return "object";
    case '[':
      return "array";
    case 't':
    case 'f':
      return "bool";
    case 'n':
      return "null";
  }
  return "number";
}

DecodeError Mismatch(std::string_view field, char first) {
  DecodeError e;
  e.kind = DecodeError::Kind::kTypeMismatch;
  e.field_path = std::string(field);
  e.text = std::string("json: cannot unmarshal ") + TypeName(first) +
           (field.empty() ? " into record" : " into field " + e.field_path);
  return e;
}

// Match finds the field for a member name: an exact match first, else one
// that differs only in letter case.
const StringField* Match(std::span<const StringField> fields, const std::string& name) {
  for (const StringField& f : fields) {
    if (f.name == name) return &f;
  }
  std::string folded = FoldName(name);
  for (const StringField& f : fields) {
    if (FoldName(f.name) == folded) return &f;
  }
  return nullptr;
}

}  // namespace

DecodeError DecodeStrict(std::string_view raw, std::span<const StringField> fields,
                         bool* was_null) {
  if (was_null != nullptr) *was_null = false;
  if (Error err = Validate(raw)) {
    DecodeError e;
    e.kind = DecodeError::Kind::kOther;
    e.text = err.text();
    return e;
  }
  size_t pos = SkipSpace(raw, 0);
  char first = raw[pos];
  if (first == 'n') {
    if (was_null != nullptr) *was_null = true;
    return DecodeError();
  }
  if (first != '{') return Mismatch("", first);

  DecodeError result;
  auto note = [&result](DecodeError e) {
    if (!result) result = std::move(e);
  };
  pos = SkipSpace(raw, pos + 1);
  if (raw[pos] == '}') return result;
  for (;;) {
    size_t name_end = StringEnd(raw, pos);
    std::string name = Unquote(raw.substr(pos, name_end - pos));
    pos = SkipSpace(raw, SkipSpace(raw, name_end) + 1);  // past the colon
    size_t value_end = SkipValue(raw, pos);
    const StringField* field = Match(fields, name);
    if (field == nullptr) {
      DecodeError e;
      e.kind = DecodeError::Kind::kOther;
      e.text = "json: unknown field " + strings::Quote(name);
      note(std::move(e));
    } else if (raw[pos] == '"') {
      *field->target = Unquote(raw.substr(pos, value_end - pos));
    } else if (raw[pos] != 'n') {
      note(Mismatch(field->name, raw[pos]));
    }
    pos = SkipSpace(raw, value_end);
    if (raw[pos] != ',') break;  // the closing brace
    pos = SkipSpace(raw, pos + 1);
  }
  return result;
}

}  // namespace tavrelin::json
