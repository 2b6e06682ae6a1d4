// The type table: file-name extension (".css") to content type. It starts
// with built-in entries and is completed once, at first use, from the
// system's own registrations (the registry on Windows, mime.types files
// elsewhere); later lookups only read it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

  // Lookup is TypeByExtension on this table; the text stays valid until
  // the next Register.
  std::string_view Lookup(std::string_view ext) const;

 private:
  // The table is kept small: a system registers about two thousand
  // extensions but far fewer distinct types. All text sits in one pool,
  // each type once; the extensions as written are one sorted vector, and
  // the lower-case view keeps only the keys where it differs from that one
  // (an extension last registered in another case).
  struct Text {
    uint32_t off;
    uint32_t len;
  };
  struct Entry {
    Text ext;
    uint32_t type;  // index into types_
  };
  std::string_view View(Text t) const { return std::string_view(pool_).substr(t.off, t.len); }
  Text Store(std::string_view s);
  uint32_t Intern(std::string_view type);
  void Put(std::vector<Entry>* entries, std::string_view ext, uint32_t type);
  const Entry* Find(const std::vector<Entry>& entries, std::string_view ext) const;
  // Position is where `ext` stands or would stand in `entries`; Holds
  // tells whether the entry there is `ext`.
  size_t Position(const std::vector<Entry>& entries, std::string_view ext) const;
  bool Holds(const std::vector<Entry>& entries, size_t i, std::string_view ext) const;

  std::string pool_;
  std::vector<Text> types_;
  std::vector<uint32_t> types_by_text_;  // indices into types_, sorted by their text
  std::vector<Entry> exact_;             // sorted by ext
  std::vector<Entry> lower_extra_;       // sorted by ext; lower-case keys only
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
