// Header is an HTTP header map: names are stored in canonical form
// ("content-type" -> "Content-Type"), so lookups ignore letter case; each
// name keeps its values in the order they were added. A map of more than a
// few names is indexed, so that building one from a head of many fields
// costs time in proportion to the head.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tavrelin::http {

// CanonicalHeaderKey upper-cases the first letter and every letter after a
// '-', and lower-cases the rest. Names holding a space or a byte that is not
// a token character are returned unchanged.
std::string CanonicalHeaderKey(std::string_view name);

class Header {
 public:
  using Entry = std::pair<std::string, std::vector<std::string>>;

  // Get returns the first value of `name`, or "" when it has none.
  std::string Get(std::string_view name) const;
  // Has tells whether `name` is present (possibly with an empty value).
  bool Has(std::string_view name) const;
  // Values returns every value of `name` in order (empty when absent).
  const std::vector<std::string>& Values(std::string_view name) const;
  // Set replaces the values of `name` with `value`.
  void Set(std::string_view name, std::string_view value);
  // Add appends `value` to the values of `name`.
  void Add(std::string_view name, std::string_view value);
  // Del removes `name`.
  void Del(std::string_view name);
  void Clear() {
    entries_.clear();
    index_.clear();
  }

  // Find returns the values of the name `canonical`, already in canonical
  // form, or null when it is absent.
  const std::vector<std::string>* Find(std::string_view canonical) const;

  // Entries in the order their names were first added.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  // kIndexFrom is the number of names from which lookups go through the
  // index; below it a scan is quicker than hashing.
  static constexpr size_t kIndexFrom = 16;
  static constexpr size_t kNone = static_cast<size_t>(-1);
  // kFirstCapacity is the room made for names when the first one comes.
  static constexpr size_t kFirstCapacity = 8;

  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  // Position is the place of `canonical` in entries_, or kNone.
  size_t Position(std::string_view canonical) const;
  // Append adds a name that is not present yet.
  void Append(std::string_view key, std::string_view value);

  std::vector<Entry> entries_;
  // index_ maps each name to its place in entries_; empty while the map
  // holds fewer than kIndexFrom names.
  std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> index_;
};

// The helpers below take a name already in canonical form (e.g.
// "Content-Length"); unlike Header's own lookups they do not rewrite it
// first, so they neither allocate nor copy.

// FindField returns the values of the field named `canonical`, or null when
// `h` has none.
const std::vector<std::string>* FindField(const Header& h, std::string_view canonical);

// FirstValue is the first value of the field named `canonical`, or "".
std::string_view FirstValue(const Header& h, std::string_view canonical);

// HasToken tells whether the comma-separated header value `v` holds
// `token`, compared without regard to letter case.
bool HasToken(std::string_view v, std::string_view token);

}  // namespace tavrelin::http
