// Test helpers for header maps: every value of a name, and every name with
// its values, read through the map's fields, for tests that compare whole
// maps.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/http/header.h"

namespace tavrelin::http::testing {

// HeaderEntry is a name with all its values.
using HeaderEntry = std::pair<std::string, std::vector<std::string>>;

// ValuesOf returns every value of `name` (any letter case) in order.
inline std::vector<std::string> ValuesOf(const Header& h, std::string_view name) {
  const std::string canonical = CanonicalHeaderKey(name);
  std::vector<std::string> out;
  for (const Header::Field& f : h.fields()) {
    if (h.Name(f) == canonical) out.emplace_back(h.Value(f));
  }
  return out;
}

// EntriesOf lists every name with its values, names in the order they were
// first added.
inline std::vector<HeaderEntry> EntriesOf(const Header& h) {
  std::vector<HeaderEntry> out;
  std::unordered_map<std::string_view, size_t> place;
  for (const Header::Field& f : h.fields()) {
    auto [it, added] = place.emplace(h.Name(f), out.size());
    if (added) out.emplace_back(std::string(h.Name(f)), std::vector<std::string>());
    out[it->second].second.emplace_back(h.Value(f));
  }
  return out;
}

}  // namespace tavrelin::http::testing
