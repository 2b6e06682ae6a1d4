// Path handling of the file responder (see fileserver.h): the ".." check,
// splitting, the valid-local-name check, lexical joining and the escaping of
// names in listings.
#include "platform/fs/path.h"
#include "platform/http/fileserver/fileserver.h"
#include "platform/http/path.h"
#include "platform/strings/ascii.h"

namespace tavrelin::http {
namespace {

// IsReservedBase: a device name that Windows opens in place of a file.
bool IsReservedBase(std::string_view base) {
  for (std::string_view dev : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (strings::EqualFold(base, dev)) return true;
  }
  if (base.size() >= 4 && (strings::EqualFold(base.substr(0, 3), "COM") ||
                           strings::EqualFold(base.substr(0, 3), "LPT"))) {
    std::string_view num = base.substr(3);
    if (num.size() == 1 && num[0] >= '1' && num[0] <= '9') return true;
    // Superscript one, two and three count as digits too.
    if (num == "\xc2\xb9" || num == "\xc2\xb2" || num == "\xc2\xb3") return true;
  }
  return false;
}

// IsReservedElement: the device name rule for one path element; what follows
// the first dot is an extension, and trailing spaces are ignored.
bool IsReservedElement(std::string_view elem) {
  std::string_view base = elem.substr(0, elem.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return IsReservedBase(base);
}

bool ShouldEscapeInPath(unsigned char c) {
  if (strings::IsAlpha(c) || strings::IsDigit(c)) return false;
  switch (c) {
    case '-':
    case '_':
    case '.':
    case '~':
    case '$':
    case '&':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '@':
      return false;
    default:
      return true;  // including '?', '#', '%', space and every byte >= 0x80
  }
}

}  // namespace

bool ContainsDotDot(std::string_view url_path) {
  if (url_path.find("..") == std::string_view::npos) return false;
  size_t i = 0;
  while (i < url_path.size()) {
    size_t j = i;
    while (j < url_path.size() && !fs::IsSeparator(url_path[j])) ++j;
    if (url_path.substr(i, j - i) == "..") return true;
    i = j + 1;
  }
  return false;
}

void SplitFileName(std::string_view name, std::string* dir, std::string* file) {
  size_t vol = fs::VolumeName(name).size();
  size_t i = name.size();
  while (i > vol && !fs::IsSeparator(name[i - 1])) --i;
  *dir = std::string(name.substr(0, i));
  *file = std::string(name.substr(i));
}

bool IsValidLocalName(std::string_view rel) {
  for (char c : rel) {
    if (c == ':' || c == '\\' || c == '\0') return false;
  }
  size_t i = 0;
  while (i <= rel.size()) {
    size_t j = rel.find('/', i);
    if (j == std::string_view::npos) j = rel.size();
    if (IsReservedElement(rel.substr(i, j - i))) return false;
    i = j + 1;
  }
  return true;
}

bool LocalPath(std::string_view dir, std::string_view element, std::string* out) {
  std::string rooted(1, '/');
  rooted.append(element);
  std::string rel = CleanPath(rooted).substr(1);
  if (rel.empty()) rel.push_back('.');
  if (!IsValidLocalName(rel)) return false;
  // The element is joined as a rooted path, so that inside a bare drive
  // name it names the drive's root entry ("C:" and "x" give "C:\\x").
  *out = fs::JoinPath(dir.empty() ? "." : dir, "/" + rel);
  return true;
}

std::string HrefForName(std::string_view name) {
  if (name == "*") return "*";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  std::string_view first = name.substr(0, name.find('/'));
  if (first.find(':') != std::string_view::npos) out = "./";
  for (char ch : name) {
    auto c = static_cast<unsigned char>(ch);
    if (ShouldEscapeInPath(c)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

}  // namespace tavrelin::http
