// DecodeStrict: the second phase of reading a JSON document: it applies a
// value that ReadFirstValue took off the body to a record of text fields.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tavrelin::json {

// StringField is one field of the record: the member name it answers to and
// the text it sets.
struct StringField {
  std::string_view name;  // ASCII
  std::string* target;
};

// DecodeError is the first fault met while applying a value; kind kNone
// means success.
struct DecodeError {
  enum class Kind {
    kNone,
    kTypeMismatch,  // a value of the wrong type; field_path names the field
    kOther,         // e.g. "json: unknown field \"x\"", or a malformed value
  };
  Kind kind = Kind::kNone;
  std::string field_path;  // for kTypeMismatch: the field's name, "" at the top
  std::string text;

  explicit operator bool() const { return kind != Kind::kNone; }
};

// DecodeStrict applies the JSON value `raw` (white space around it allowed)
// to the record `fields`:
//   - an object: its members in order. A member whose name, with escapes
//     resolved, equals a field's name, or else equals it without regard to
//     letter case, is that field: a string sets the target, null leaves it
//     unchanged, any other value is a type mismatch with the field's name as
//     field_path. Any other member is "json: unknown field " and the quoted
//     name. Such values are skipped whole, and the members after a fault are
//     still applied (a later member wins); the first fault is returned.
//   - a string, number, true, false or array: a type mismatch with an empty
//     field_path; nothing changes.
//   - null: nothing changes, no error, and `*was_null` (if given) is set.
// `*was_null` is cleared otherwise. A value that is not well-formed JSON
// gives kOther with the syntax fault's text and changes nothing.
DecodeError DecodeStrict(std::string_view raw, std::span<const StringField> fields, bool* was_null);

}  // namespace tavrelin::json
