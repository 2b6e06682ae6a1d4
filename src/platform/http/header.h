// Header is an HTTP header map: names are stored in canonical form
// ("content-type" -> "Content-Type"), so lookups ignore letter case; each
// name keeps its values in the order they were added. The map is flat: one
// record per value, the names and values back to back in one string. Adding
// a field never searches, so building a map from a head of many fields
// costs time in proportion to the head, and a map of a few fields costs two
// blocks of memory, which Clear keeps for the next use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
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
  // Field is one value of a name; read it with Name and Value. The value
  // follows its name in the text, so that a head of many short fields
  // (which may wait long for its body) takes 12 bytes a field beside its
  // text.
  struct Field {
    uint32_t name_at = 0;
    uint32_t name_size : 31 = 0;
    uint32_t token : 1 = 1;  // the name is a non-empty token (it may be sent)
    uint32_t value_size = 0;
  };

  // Get returns the first value of `name`, or "" when it has none.
  std::string Get(std::string_view name) const;
  // Has tells whether `name` is present (possibly with an empty value).
  bool Has(std::string_view name) const;
  // Set replaces the values of `name` with `value`; the name keeps its place.
  void Set(std::string_view name, std::string_view value);
  // Add appends `value` to the values of `name`.
  void Add(std::string_view name, std::string_view value);
  // Del removes `name`.
  void Del(std::string_view name);
  // Clear empties the map and keeps its memory.
  void Clear() {
    text_.clear();
    fields_.clear();
  }

  // Find returns the first field of the name `canonical`, already in
  // canonical form, or null when it is absent.
  const Field* Find(std::string_view canonical) const {
    for (const Field& f : fields_) {
      if (f.name_size == canonical.size() && Name(f) == canonical) return &f;
    }
    return nullptr;
  }
  // Count is the number of values of the name `canonical`.
  size_t Count(std::string_view canonical) const;

  // Fields in the order they were added (a Set value stands where the
  // name's first value stood).
  std::span<const Field> fields() const { return fields_; }
  std::string_view Name(const Field& f) const { return {text_.data() + f.name_at, f.name_size}; }
  std::string_view Value(const Field& f) const {
    return {text_.data() + f.name_at + f.name_size, f.value_size};
  }

  // ShrinkToFit hands back the room that growing left beyond the fields.
  void ShrinkToFit() {
    text_.shrink_to_fit();
    fields_.shrink_to_fit();
  }

  // Capacity is the memory the map holds, in bytes.
  size_t Capacity() const { return text_.capacity() + fields_.capacity() * sizeof(Field); }

 private:
  // kFirstFields and kFirstText are the room made when the first field comes.
  static constexpr size_t kFirstFields = 8;
  static constexpr size_t kFirstText = 256;

  // Append stores a field whose name is already canonical.
  void Append(std::string_view canonical, bool token, std::string_view value);
  // AppendText appends `name` and `value` (either may lie in the text) and
  // returns where the name begins.
  uint32_t AppendText(std::string_view name, std::string_view value);

  std::string text_;
  std::vector<Field> fields_;
};

// The helpers below take a name already in canonical form (e.g.
// "Content-Length"); unlike Header's own lookups they do not rewrite it
// first.

// FindField returns the first field named `canonical`, or null when `h`
// has none.
inline const Header::Field* FindField(const Header& h, std::string_view canonical) {
  return h.Find(canonical);
}

// FirstValue is the first value of the field named `canonical`, or "".
inline std::string_view FirstValue(const Header& h, std::string_view canonical) {
  const Header::Field* f = h.Find(canonical);
  return f ? h.Value(*f) : std::string_view();
}

// HasToken tells whether the comma-separated header value `v` holds
// `token`, compared without regard to letter case.
bool HasToken(std::string_view v, std::string_view token);

}  // namespace tavrelin::http
