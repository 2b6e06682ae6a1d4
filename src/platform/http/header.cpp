// Header map with canonical names (see header.h).
#include "platform/http/header.h"

#include <array>

#include "platform/strings/ascii.h"

namespace tavrelin::http {
namespace {

// kTokenChar holds strings::IsTokenChar for every byte; a lookup costs less
// than its tests.
constexpr std::array<bool, 256> kTokenChar = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[static_cast<size_t>(c)] = strings::IsTokenChar(c);
  return table;
}();

// IsCanonical tells whether `name` is already what CanonicalHeaderKey makes
// of it, so that lookups may use it as it is.
bool IsCanonical(std::string_view name) {
  bool upper = true;
  for (unsigned char c : name) {
    if (!kTokenChar[c]) return true;
    char want =
        upper ? strings::UpperChar(static_cast<char>(c)) : strings::LowerChar(static_cast<char>(c));
    if (want != static_cast<char>(c)) return false;
    upper = c == '-';
  }
  return true;
}

// CanonicalKeyOf is name in canonical form: name itself when it is already
// (handlers mostly pass such names), else its rewritten copy in *storage.
std::string_view CanonicalKeyOf(std::string_view name, std::string* storage) {
  if (IsCanonical(name)) return name;
  *storage = CanonicalHeaderKey(name);
  return *storage;
}

}  // namespace

std::string CanonicalHeaderKey(std::string_view name) {
  if (IsCanonical(name)) return std::string(name);
  for (unsigned char c : name) {
    if (!strings::IsTokenChar(c)) return std::string(name);
  }
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    c = upper ? strings::UpperChar(c) : strings::LowerChar(c);
    upper = c == '-';
  }
  return out;
}

size_t Header::Position(std::string_view canonical) const {
  if (!index_.empty()) {
    auto it = index_.find(canonical);
    return it == index_.end() ? kNone : it->second;
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].first == canonical) return i;
  }
  return kNone;
}

void Header::Append(std::string_view key, std::string_view value) {
  if (!index_.empty()) {
    index_.emplace(key, entries_.size());
  } else if (entries_.size() + 1 >= kIndexFrom) {
    for (size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    index_.emplace(key, entries_.size());
  }
  // An answer's handful of fields then fit without the vector growing.
  if (entries_.empty()) entries_.reserve(kFirstCapacity);
  entries_.emplace_back(std::string(key), std::vector<std::string>());
  entries_.back().second.emplace_back(value);
}

const std::vector<std::string>* Header::Find(std::string_view canonical) const {
  size_t at = Position(canonical);
  return at == kNone ? nullptr : &entries_[at].second;
}

std::string Header::Get(std::string_view name) const {
  const auto* values = Find(CanonicalHeaderKey(name));
  if (!values || values->empty()) return "";
  return values->front();
}

bool Header::Has(std::string_view name) const { return Find(CanonicalHeaderKey(name)) != nullptr; }

const std::vector<std::string>& Header::Values(std::string_view name) const {
  static const std::vector<std::string> kNoValues;
  const auto* values = Find(CanonicalHeaderKey(name));
  return values ? *values : kNoValues;
}

void Header::Set(std::string_view name, std::string_view value) {
  std::string rewritten;
  std::string_view key = CanonicalKeyOf(name, &rewritten);
  size_t at = Position(key);
  if (at == kNone) {
    Append(key, value);
  } else if (std::vector<std::string>& values = entries_[at].second; values.size() == 1) {
    values.front().assign(value);
  } else {
    values.assign(1, std::string(value));
  }
}

void Header::Add(std::string_view name, std::string_view value) {
  std::string rewritten;
  std::string_view key = CanonicalKeyOf(name, &rewritten);
  size_t at = Position(key);
  if (at == kNone) {
    Append(key, value);
  } else {
    entries_[at].second.emplace_back(value);
  }
}

void Header::Del(std::string_view name) {
  size_t at = Position(CanonicalHeaderKey(name));
  if (at == kNone) return;
  if (!index_.empty()) {
    index_.erase(entries_[at].first);
    for (auto& [key, place] : index_) {
      if (place > at) --place;
    }
  }
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
}

const std::vector<std::string>* FindField(const Header& h, std::string_view canonical) {
  return h.Find(canonical);
}

std::string_view FirstValue(const Header& h, std::string_view canonical) {
  const std::vector<std::string>* v = h.Find(canonical);
  return v && !v->empty() ? std::string_view(v->front()) : std::string_view();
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
