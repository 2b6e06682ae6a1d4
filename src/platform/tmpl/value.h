// Value: the data that templates compute with and print. A value is missing
// (no data at all, printed as "<no value>"), nil, a bool, a 64-bit integer, a
// double, a string, a list or a string-keyed map. Lists and maps are shared
// and never change once built, so copies are cheap.
#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tavrelin::tmpl {

class Value {
 public:
  enum class Kind { kMissing, kNil, kBool, kInt, kFloat, kString, kList, kMap };
  using List = std::vector<Value>;
  using Map = std::map<std::string, Value, std::less<>>;

  // Value() is nil.
  Value() : v_(nullptr) {}
  Value(std::nullptr_t) : v_(nullptr) {}
  Value(bool b) : v_(b) {}
  template <std::integral T>
  requires(!std::same_as<T, bool>) Value(T i) : v_(static_cast<int64_t>(i)) {}
  Value(double f) : v_(f) {}
  Value(std::string s) : v_(std::move(s)) {}
  Value(std::string_view s) : v_(std::string(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(List l) : v_(std::make_shared<const List>(std::move(l))) {}
  Value(Map m) : v_(std::make_shared<const Map>(std::move(m))) {}

  // Missing is the absent value: what `.` is when a template runs without data.
  static Value Missing() {
    Value v;
    v.v_ = MissingTag{};
    return v;
  }

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool is(Kind k) const { return kind() == k; }
  // IsNilish: missing or nil, which the builtins treat alike.
  bool IsNilish() const { return is(Kind::kMissing) || is(Kind::kNil); }

  bool AsBool() const { return std::get<bool>(v_); }
  int64_t AsInt() const { return std::get<int64_t>(v_); }
  double AsFloat() const { return std::get<double>(v_); }
  const std::string& AsString() const { return std::get<std::string>(v_); }
  const List& AsList() const { return *std::get<std::shared_ptr<const List>>(v_); }
  const Map& AsMap() const { return *std::get<std::shared_ptr<const Map>>(v_); }

  // TypeName names the value's type the way messages show it, e.g. "int",
  // "string", "[]interface {}".
  std::string_view TypeName() const;

  // Truth: empty strings, lists and maps, zero numbers, false, nil and
  // missing are false; everything else is true.
  bool Truth() const;

 private:
  struct MissingTag {};
  std::variant<MissingTag, std::nullptr_t, bool, int64_t, double, std::string,
               std::shared_ptr<const List>, std::shared_ptr<const Map>>
      v_;
};

}  // namespace tavrelin::tmpl
