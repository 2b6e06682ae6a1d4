// Value: the data that templates compute with and print. A value is missing
// (no data at all, printed as "<no value>"), nil, a bool, a 64-bit integer, a
// double, a string, a list or a string-keyed map. Strings, lists and maps are
// shared and never change once built, so copies are cheap.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavrelin::tmpl {

class Value {
 public:
  enum class Kind : uint8_t { kMissing, kNil, kBool, kInt, kFloat, kString, kList, kMap };
  using List = std::vector<Value>;
  using Map = std::map<std::string, Value, std::less<>>;

  // Value() is nil.
  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool b) : kind_(Kind::kBool) { num_.b = b; }
  template <std::integral T>
  requires(!std::same_as<T, bool>) Value(T i) : kind_(Kind::kInt) {
    num_.i = static_cast<int64_t>(i);
  }
  Value(double f) : kind_(Kind::kFloat) { num_.f = f; }
  Value(std::string s) : kind_(Kind::kString) {
    auto owned = std::make_shared<const std::string>(std::move(s));
    str_ = *owned;
    ref_ = std::move(owned);
  }
  Value(std::string_view s) : Value(std::string(s)) {}
  Value(const char* s) : Value(std::string(s)) {}
  Value(List l) : kind_(Kind::kList), ref_(std::make_shared<const List>(std::move(l))) {}
  Value(Map m) : kind_(Kind::kMap), ref_(std::make_shared<const Map>(std::move(m))) {}

  // Missing is the absent value: what `.` is when a template runs without data.
  static Value Missing() {
    Value v;
    v.kind_ = Kind::kMissing;
    return v;
  }
  // Borrowed is a string value that refers to `s` without a copy: the bytes
  // must outlive the value and its copies (the text of a parsed template
  // outlives every execution of it).
  static Value Borrowed(std::string_view s) {
    Value v;
    v.kind_ = Kind::kString;
    v.str_ = s;
    return v;
  }
  // Substr is the part of a string value from `pos` of `n` bytes; it shares
  // the bytes of this one.
  Value Substr(size_t pos, size_t n) const {
    Value v = *this;
    v.str_ = str_.substr(pos, n);
    return v;
  }

  Kind kind() const { return kind_; }
  bool is(Kind k) const { return kind_ == k; }
  // IsNilish: missing or nil, which the builtins treat alike.
  bool IsNilish() const { return kind_ == Kind::kMissing || kind_ == Kind::kNil; }

  bool AsBool() const { return num_.b; }
  int64_t AsInt() const { return num_.i; }
  double AsFloat() const { return num_.f; }
  std::string_view AsString() const { return str_; }
  const List& AsList() const { return *static_cast<const List*>(ref_.get()); }
  const Map& AsMap() const { return *static_cast<const Map*>(ref_.get()); }

  // TypeName names the value's type the way messages show it, e.g. "int",
  // "string", "[]interface {}".
  std::string_view TypeName() const;

  // Truth: empty strings, lists and maps, zero numbers, false, nil and
  // missing are false; everything else is true.
  bool Truth() const;

 private:
  Kind kind_ = Kind::kNil;
  union {
    bool b;
    int64_t i;
    double f;
  } num_{.i = 0};
  std::string_view str_;  // a string's bytes, in ref_ unless borrowed
  // What keeps the string, list or map alive: shared by copies, so that a
  // copy costs no allocation.
  std::shared_ptr<const void> ref_;
};

}  // namespace tavrelin::tmpl
