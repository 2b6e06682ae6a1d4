// The type table (see mime_types.h): built-in entries, the registration
// rules and the mime.types text format. System sources live in
// mime_types_linux.cpp and mime_types_win32.cpp.
#include "platform/http/fileserver/mime_types.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <utility>

#include "platform/process/memory.h"
#include "platform/strings/ascii.h"

namespace tavrelin::http {
namespace {

constexpr std::pair<std::string_view, std::string_view> kBuiltin[] = {
    {".avif", "image/avif"},
    {".css", "text/css; charset=utf-8"},
    {".gif", "image/gif"},
    {".htm", "text/html; charset=utf-8"},
    {".html", "text/html; charset=utf-8"},
    {".jpeg", "image/jpeg"},
    {".jpg", "image/jpeg"},
    {".js", "text/javascript; charset=utf-8"},
    {".json", "application/json"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".pdf", "application/pdf"},
    {".png", "image/png"},
    {".svg", "image/svg+xml"},
    {".wasm", "application/wasm"},
    {".webp", "image/webp"},
    {".xml", "text/xml; charset=utf-8"},
};

// IsMimeTokenChar: a token character of MIME (no controls, space or
// tspecials), which allows more than an HTTP token does ("{", "}").
bool IsMimeTokenChar(char c) {
  auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u >= 0x7f) return false;
  return std::string_view("()<>@,;:\\\"/[]?=").find(c) == std::string_view::npos;
}

size_t TokenLength(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && IsMimeTokenChar(s[n])) ++n;
  return n;
}

// QuotedString reads a quoted string at the start of `s` into `out` and
// returns the length it took, or 0 when there is none.
size_t QuotedString(std::string_view s, std::string* out) {
  if (s.empty() || s[0] != '"') return 0;
  std::string v;
  for (size_t i = 1; i < s.size(); ++i) {
    char c = s[i];
    if (c == '"') {
      *out = std::move(v);
      return i + 1;
    }
    if (c == '\\') {
      if (++i == s.size()) return 0;
      c = s[i];
    }
    v.push_back(c);
  }
  return 0;
}

std::string FormatParamValue(const std::string& v) {
  if (!v.empty() && TokenLength(v) == v.size()) return v;
  std::string out = "\"";
  for (char c : v) {
    if (c == '"' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

}  // namespace

bool ValidMediaType(std::string_view v, std::string* formatted) {
  size_t semi = v.find(';');
  std::string_view base = strings::Trim(v.substr(0, semi));
  size_t t = TokenLength(base);
  if (t == 0 || t >= base.size() || base[t] != '/') return false;
  size_t sub = TokenLength(base.substr(t + 1));
  if (sub == 0 || t + 1 + sub != base.size()) return false;

  std::map<std::string, std::string> params;
  std::string_view rest = semi == std::string_view::npos ? "" : v.substr(semi);
  while (true) {
    rest = strings::TrimLeft(rest);
    if (rest.empty()) break;
    if (rest[0] != ';') return false;
    rest = strings::TrimLeft(rest.substr(1));
    if (rest.empty()) break;  // a trailing ";" is tolerated
    size_t k = TokenLength(rest);
    if (k == 0) return false;
    std::string key = strings::Lower(rest.substr(0, k));
    rest = strings::TrimLeft(rest.substr(k));
    if (rest.empty() || rest[0] != '=') return false;
    rest = strings::TrimLeft(rest.substr(1));
    std::string value;
    size_t n = TokenLength(rest);
    if (n > 0) {
      value = std::string(rest.substr(0, n));
    } else {
      n = QuotedString(rest, &value);
      if (n == 0) return false;
    }
    rest = rest.substr(n);
    if (!params.emplace(std::move(key), std::move(value)).second) return false;
  }
  if (formatted == nullptr) return true;

  std::string lower_base = strings::Lower(base);
  if (lower_base.rfind("text/", 0) != 0 || params.count("charset") != 0) {
    *formatted = std::string(strings::Trim(v));
    return true;
  }
  params["charset"] = "utf-8";
  std::string out = lower_base;
  for (const auto& [key, value] : params) out += "; " + key + "=" + FormatParamValue(value);
  *formatted = std::move(out);
  return true;
}

TypeTable::TypeTable() {
  for (const auto& [ext, type] : kBuiltin) Put(&exact_, ext, Intern(type));
}

TypeTable::Text TypeTable::Store(std::string_view s) {
  Text t{static_cast<uint32_t>(pool_.size()), static_cast<uint32_t>(s.size())};
  pool_.append(s);
  return t;
}

uint32_t TypeTable::Intern(std::string_view type) {
  auto it =
      std::lower_bound(types_by_text_.begin(), types_by_text_.end(), type,
                       [this](uint32_t i, std::string_view key) { return View(types_[i]) < key; });
  if (it != types_by_text_.end() && View(types_[*it]) == type) return *it;
  auto index = static_cast<uint32_t>(types_.size());
  types_.push_back(Store(type));
  types_by_text_.insert(it, index);
  return index;
}

size_t TypeTable::Position(const std::vector<Entry>& entries, std::string_view ext) const {
  auto it =
      std::lower_bound(entries.begin(), entries.end(), ext,
                       [this](const Entry& e, std::string_view key) { return View(e.ext) < key; });
  return static_cast<size_t>(it - entries.begin());
}

bool TypeTable::Holds(const std::vector<Entry>& entries, size_t i, std::string_view ext) const {
  return i < entries.size() && View(entries[i].ext) == ext;
}

void TypeTable::Put(std::vector<Entry>* entries, std::string_view ext, uint32_t type) {
  size_t i = Position(*entries, ext);
  if (Holds(*entries, i, ext)) {
    (*entries)[i].type = type;
  } else {
    entries->insert(entries->begin() + static_cast<ptrdiff_t>(i), Entry{Store(ext), type});
  }
}

const TypeTable::Entry* TypeTable::Find(const std::vector<Entry>& entries,
                                        std::string_view ext) const {
  size_t i = Position(entries, ext);
  return Holds(entries, i, ext) ? &entries[i] : nullptr;
}

bool TypeTable::Register(std::string_view ext, std::string_view type) {
  if (ext.size() < 2 || ext[0] != '.') return false;
  if (ext == ".js" && (type == "text/plain" || type == "text/plain; charset=utf-8")) return false;
  std::string formatted;
  if (!ValidMediaType(type, &formatted)) return false;
  uint32_t index = Intern(formatted);
  Put(&exact_, ext, index);
  // The lower-case view of an extension is the type of the last of its
  // spellings registered. When that is the lower-case spelling itself the
  // exact entry says it already.
  std::string lower = strings::Lower(ext);
  if (lower == ext) {
    size_t i = Position(lower_extra_, lower);
    if (Holds(lower_extra_, i, lower))
      lower_extra_.erase(lower_extra_.begin() + static_cast<ptrdiff_t>(i));
  } else {
    Put(&lower_extra_, lower, index);
  }
  return true;
}

std::string_view TypeTable::Lookup(std::string_view ext) const {
  if (const Entry* e = Find(exact_, ext)) return View(types_[e->type]);
  bool has_upper = std::any_of(ext.begin(), ext.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string lower = has_upper ? strings::Lower(ext) : std::string();
  std::string_view key = has_upper ? std::string_view(lower) : ext;
  if (const Entry* e = Find(lower_extra_, key)) return View(types_[e->type]);
  if (has_upper) {
    if (const Entry* e = Find(exact_, key)) return View(types_[e->type]);
  }
  return "";
}

void LoadMimeTypesText(std::string_view text, TypeTable* table) {
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? "" : text.substr(nl + 1);
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    std::string_view type;
    while (true) {
      line = strings::TrimLeft(line);
      if (line.empty()) break;
      size_t end = 0;
      while (end < line.size() && !strings::IsSpace(line[end])) ++end;
      std::string_view field = line.substr(0, end);
      line = line.substr(end);
      if (type.empty()) {
        type = field;
      } else {
        std::string ext(1, '.');
        ext.append(field);
        table->Register(ext, type);
      }
    }
  }
}

std::string_view TypeByExtension(std::string_view ext) {
  // The table is filled once; callers that arrive meanwhile wait for it.
  static const TypeTable* const table = [] {
    auto* t = new TypeTable();
    CompleteFromSystem(t);
    // Reading the system's files left freed blocks behind the table.
    process::ReleaseFreeMemory();
    return t;
  }();
  return table->Lookup(ext);
}

}  // namespace tavrelin::http
