// Header map with canonical names (see header.h).
#include "platform/http/header.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <stdexcept>

#include "platform/strings/ascii.h"

namespace tavrelin::http {
namespace {

// kCased maps each byte to its canonical form, [0] inside a word and [1]
// at its start (the first byte, or after '-'); bytes that may not stand in
// a token map to 0, which is not one either.
constexpr std::array<std::array<char, 256>, 2> kCased = [] {
  std::array<std::array<char, 256>, 2> table{};
  for (int c = 1; c < 256; ++c) {
    if (!strings::IsTokenChar(c)) continue;
    table[0][static_cast<size_t>(c)] = strings::LowerChar(static_cast<char>(c));
    table[1][static_cast<size_t>(c)] = strings::UpperChar(static_cast<char>(c));
  }
  return table;
}();

// Canonicalize writes the canonical form of `name` to `out` (room for
// name.size() bytes) in one pass; it tells whether the name is a non-empty
// token. A name that is not a token is written unchanged.
bool Canonicalize(std::string_view name, char* out) {
  size_t start = 1;
  for (size_t i = 0; i < name.size(); ++i) {
    auto c = static_cast<unsigned char>(name[i]);
    char cased = kCased[start][c];
    if (cased == 0) {
      std::memcpy(out, name.data(), name.size());
      return false;
    }
    out[i] = cased;
    start = c == '-';
  }
  return !name.empty();
}

// Known names: handlers pass the same few names, mostly in canonical form
// already, request after request. Each thread remembers a few such names
// (plain data, as a thread-local object with a destructor would corrupt the
// heap at thread exit with mingw-w64's emulated thread-local storage); a
// name found among them needs one comparison, not a rewrite. No function
// here reads or writes an exchange, so a handler stays on one thread while
// they look (see platform/http/handler.h).
constexpr size_t kKnownSlots = 16;
constexpr size_t kKnownMax = 32;  // the longest name remembered

struct KnownName {
  size_t size = 0;  // 0: the slot is empty
  char bytes[kKnownMax];
};

thread_local KnownName known_names[kKnownSlots];

KnownName& KnownSlot(std::string_view name) {
  size_t h = name.size() * 31 + static_cast<unsigned char>(name.front()) * 7 +
             static_cast<unsigned char>(name.back());
  return known_names[h % kKnownSlots];
}

// CanonicalName is a name in canonical form, kept on the stack when short.
class CanonicalName {
 public:
  static constexpr size_t kOnStack = 64;
  static_assert(kKnownMax <= kOnStack);

  explicit CanonicalName(std::string_view name) {
    char* out = stack_;
    if (name.size() > kOnStack) {
      heap_.resize(name.size());
      out = heap_.data();
    }
    view_ = std::string_view(out, name.size());
    bool rememberable = !name.empty() && name.size() <= kKnownMax;
    if (rememberable) {
      KnownName& k = KnownSlot(name);
      if (k.size == name.size() && std::memcmp(k.bytes, name.data(), name.size()) == 0) {
        // A copy all the same: the caller's name may lie in the map itself.
        std::memcpy(out, name.data(), name.size());
        token_ = true;
        return;
      }
    }
    token_ = Canonicalize(name, out);
    if (rememberable && token_ && view_ == name) {
      KnownName& k = KnownSlot(name);
      std::memcpy(k.bytes, name.data(), name.size());
      k.size = name.size();
    }
  }
  CanonicalName(const CanonicalName&) = delete;
  CanonicalName& operator=(const CanonicalName&) = delete;

  std::string_view view() const { return view_; }
  bool token() const { return token_; }

 private:
  char stack_[kOnStack];
  std::string heap_;
  std::string_view view_;
  bool token_ = false;
};

}  // namespace

std::string CanonicalHeaderKey(std::string_view name) {
  std::string out(name.size(), '\0');
  Canonicalize(name, out.data());
  return out;
}

static_assert(sizeof(Header::Field) == 12);

uint32_t Header::AppendText(std::string_view name, std::string_view value) {
  size_t at = text_.size();
  // Within 2 GiB, so that a name's size fits its 31 bits.
  if (at + name.size() + value.size() > std::numeric_limits<int32_t>::max()) {
    throw std::length_error("http: header too large");
  }
  // A name or value taken from the map itself is found again once the text
  // grows.
  std::less<const char*> before;
  auto offset = [&](std::string_view s) -> size_t {
    bool inside =
        !s.empty() && !before(s.data(), text_.data()) && before(s.data(), text_.data() + at);
    return inside ? static_cast<size_t>(s.data() - text_.data()) : SIZE_MAX;
  };
  size_t name_in = offset(name), value_in = offset(value);
  text_.reserve(at + name.size() + value.size());
  if (name_in != SIZE_MAX) name = std::string_view(text_.data() + name_in, name.size());
  if (value_in != SIZE_MAX) value = std::string_view(text_.data() + value_in, value.size());
  text_.append(name).append(value);
  return static_cast<uint32_t>(at);
}

void Header::Append(std::string_view canonical, bool token, std::string_view value) {
  if (fields_.empty()) {
    // A usual head, or an answer's usual fields, then fit without growing.
    if (fields_.capacity() < kFirstFields) fields_.reserve(kFirstFields);
    if (text_.capacity() < kFirstText) text_.reserve(kFirstText);
  }
  Field f;
  f.name_at = AppendText(canonical, value);
  f.name_size = static_cast<uint32_t>(canonical.size());
  f.value_size = static_cast<uint32_t>(value.size());
  f.token = token;
  fields_.push_back(f);
}

size_t Header::Count(std::string_view canonical) const {
  size_t n = 0;
  for (const Field& f : fields_) {
    if (Name(f) == canonical) ++n;
  }
  return n;
}

std::string Header::Get(std::string_view name) const {
  CanonicalName key(name);
  const Field* f = Find(key.view());
  return f ? std::string(Value(*f)) : std::string();
}

bool Header::Has(std::string_view name) const {
  CanonicalName key(name);
  return Find(key.view()) != nullptr;
}

void Header::Add(std::string_view name, std::string_view value) {
  CanonicalName key(name);
  Append(key.view(), key.token(), value);
}

void Header::Set(std::string_view name, std::string_view value) {
  CanonicalName key(name);
  const Field* found = Find(key.view());
  if (!found) {
    Append(key.view(), key.token(), value);
    return;
  }
  size_t first = static_cast<size_t>(found - fields_.data());
  Field& f = fields_[first];
  if (value.size() <= f.value_size) {
    // The old value's bytes take the new one (memmove: `value` may lie in them).
    std::memmove(text_.data() + f.name_at + f.name_size, value.data(), value.size());
  } else {
    // The name goes again at the end, with the new value after it.
    f.name_at = AppendText(std::string_view(text_.data() + f.name_at, f.name_size), value);
  }
  f.value_size = static_cast<uint32_t>(value.size());
  auto later = std::remove_if(fields_.begin() + static_cast<std::ptrdiff_t>(first) + 1,
                              fields_.end(), [&](const Field& g) { return Name(g) == key.view(); });
  fields_.erase(later, fields_.end());
}

void Header::Del(std::string_view name) {
  CanonicalName key(name);
  auto gone = std::remove_if(fields_.begin(), fields_.end(),
                             [&](const Field& f) { return Name(f) == key.view(); });
  fields_.erase(gone, fields_.end());
  if (fields_.empty()) text_.clear();
}

bool HasToken(std::string_view v, std::string_view token) {
  size_t i = 0;
  while (i <= v.size()) {
    size_t j = v.find(',', i);
    if (j == std::string_view::npos) j = v.size();
    if (strings::EqualFold(strings::Trim(v.substr(i, j - i)), token)) return true;
    i = j + 1;
  }
  return false;
}

}  // namespace tavrelin::http
