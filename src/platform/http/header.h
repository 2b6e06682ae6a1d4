// Header is an HTTP header map: names are stored in canonical form
// ("content-type" -> "Content-Type"), so lookups ignore letter case; each
// name keeps its values in the order they were added.
#pragma once

#include <string>
#include <string_view>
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
  void Clear() { entries_.clear(); }

  // Entries in the order their names were first added.
  const std::vector<Entry>& entries() const { return entries_; }

 private:
  std::vector<Entry>::iterator Find(std::string_view canonical);
  std::vector<Entry>::const_iterator Find(std::string_view canonical) const;

  std::vector<Entry> entries_;
};

}  // namespace tavrelin::http
