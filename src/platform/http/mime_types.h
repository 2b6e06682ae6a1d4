// The type table: file-name extension (".css") to content type. It starts
// with built-in entries and is completed once, at first use, from the
// system's own registrations (the registry on Windows, mime.types files
// elsewhere); later lookups only read it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tavrelin::http {

// TypeByExtension returns the content type registered for `ext` (with its
// leading dot), looked up as written and then in lower case; "" if none. The
// text lives as long as the process.
std::string_view TypeByExtension(std::string_view ext);

// TypeTable is one instance of the table; the process-wide one sits behind
// TypeByExtension. Exposed so that the completion rules can be tested.
class TypeTable {
 public:
  // A table holding the built-in entries only.
  TypeTable();

  // Register sets the type of `ext` by the rules every system source
  // follows: `type` must be a valid media type, a "text/" type without a
  // charset gets "; charset=utf-8", and ".js" registered as plain text is
  // ignored. Returns whether the entry was taken.
  bool Register(std::string_view ext, std::string_view type);

  // Lookup is TypeByExtension on this table; the text lives as long as the
  // table.
  std::string_view Lookup(std::string_view ext) const;

 private:
  // The table is kept small: a system registers about two thousand
  // extensions but far fewer distinct types. Each type is stored once
  // (types_, with stable addresses for the index by text), the extensions
  // as written sit in one sorted vector, and the lower-case view keeps only
  // the keys where it differs from that one (an extension last registered
  // in another case).
  struct Entry {
    std::string ext;
    uint32_t type;
  };
  uint32_t Intern(std::string&& type);
  static void Put(std::vector<Entry>* entries, std::string_view ext, uint32_t type);
  static const Entry* Find(const std::vector<Entry>& entries, std::string_view ext);

  std::deque<std::string> types_;
  std::unordered_map<std::string_view, uint32_t> type_index_;
  std::vector<Entry> exact_;        // sorted by ext
  std::vector<Entry> lower_extra_;  // sorted by ext; lower-case keys only
};

// LoadMimeTypesText registers every entry of a text in the mime.types
// format: per line a media type followed by extensions without dots,
// separated by white space; "#" starts a comment.
void LoadMimeTypesText(std::string_view text, TypeTable* table);

// CompleteFromSystem adds the system's registrations to `table` (one file per
// platform: mime_types_linux.cpp, mime_types_win32.cpp).
void CompleteFromSystem(TypeTable* table);

// ValidMediaType tells whether `v` is "type/subtype" with optional
// "; name=value" parameters (value a token or a quoted string). When it is,
// `formatted` (if given) receives it with a "text/" type's missing charset
// added as "utf-8".
bool ValidMediaType(std::string_view v, std::string* formatted);

}  // namespace tavrelin::http
