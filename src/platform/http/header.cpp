// Header map with canonical names (see header.h).
#include "platform/http/header.h"

#include <algorithm>

namespace tavrelin::http {
namespace {

bool IsTokenChar(unsigned char c) {
  if (c >= '0' && c <= '9') return true;
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string CanonicalHeaderKey(std::string_view name) {
  for (unsigned char c : name) {
    if (!IsTokenChar(c)) return std::string(name);
  }
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
    else if (!upper && c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
    upper = c == '-';
  }
  return out;
}

std::vector<Header::Entry>::iterator Header::Find(std::string_view canonical) {
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const Entry& e) { return e.first == canonical; });
}

std::vector<Header::Entry>::const_iterator Header::Find(std::string_view canonical) const {
  return std::find_if(entries_.begin(), entries_.end(),
                      [&](const Entry& e) { return e.first == canonical; });
}

std::string Header::Get(std::string_view name) const {
  auto it = Find(CanonicalHeaderKey(name));
  if (it == entries_.end() || it->second.empty()) return "";
  return it->second.front();
}

bool Header::Has(std::string_view name) const {
  return Find(CanonicalHeaderKey(name)) != entries_.end();
}

const std::vector<std::string>& Header::Values(std::string_view name) const {
  static const std::vector<std::string> kNone;
  auto it = Find(CanonicalHeaderKey(name));
  return it == entries_.end() ? kNone : it->second;
}

void Header::Set(std::string_view name, std::string_view value) {
  std::string key = CanonicalHeaderKey(name);
  auto it = Find(key);
  if (it == entries_.end()) {
    entries_.emplace_back(std::move(key), std::vector<std::string>{std::string(value)});
  } else {
    it->second.assign(1, std::string(value));
  }
}

void Header::Add(std::string_view name, std::string_view value) {
  std::string key = CanonicalHeaderKey(name);
  auto it = Find(key);
  if (it == entries_.end()) {
    entries_.emplace_back(std::move(key), std::vector<std::string>{std::string(value)});
  } else {
    it->second.emplace_back(value);
  }
}

void Header::Del(std::string_view name) {
  auto it = Find(CanonicalHeaderKey(name));
  if (it != entries_.end()) entries_.erase(it);
}

}  // namespace tavrelin::http
