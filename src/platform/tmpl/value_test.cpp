// Values: copies and slices of strings share their bytes and outlive the
// value they came from; kinds, truth and type names.
#include "platform/tmpl/value.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrelin::tmpl {
namespace {

TEST(Value, StringsOutliveWhatTheyCameFrom) {
  Value part, copy;
  {
    // Longer than a short-string buffer, so the bytes are on the heap.
    Value whole(std::string(40, 'a') + "tail");
    part = whole.Substr(40, 4);
    copy = whole;
  }
  EXPECT_EQ(part.AsString(), "tail");
  EXPECT_EQ(copy.AsString().size(), 44u);
  EXPECT_EQ(copy.Substr(0, 2).Substr(1, 1).AsString(), "a");

  std::string text = "borrowed text";
  Value b = Value::Borrowed(text);
  EXPECT_EQ(b.AsString().data(), text.data());
  EXPECT_EQ(b.Substr(9, 4).AsString().data(), text.data() + 9);
  EXPECT_TRUE(b.is(Value::Kind::kString));
}

TEST(Value, KindsTruthAndNames) {
  struct {
    Value v;
    Value::Kind kind;
    bool truth;
    const char* name;
  } cases[] = {
      {Value::Missing(), Value::Kind::kMissing, false, "<nil>"},
      {Value(), Value::Kind::kNil, false, "<nil>"},
      {Value(false), Value::Kind::kBool, false, "bool"},
      {Value(true), Value::Kind::kBool, true, "bool"},
      {Value(0), Value::Kind::kInt, false, "int"},
      {Value(-3), Value::Kind::kInt, true, "int"},
      {Value(0.0), Value::Kind::kFloat, false, "float64"},
      {Value(0.5), Value::Kind::kFloat, true, "float64"},
      {Value(""), Value::Kind::kString, false, "string"},
      {Value("x"), Value::Kind::kString, true, "string"},
      {Value("xy").Substr(1, 0), Value::Kind::kString, false, "string"},
      {Value(Value::List{}), Value::Kind::kList, false, "[]interface {}"},
      {Value(Value::List{1}), Value::Kind::kList, true, "[]interface {}"},
      {Value(Value::Map{}), Value::Kind::kMap, false, "map[string]interface {}"},
      {Value(Value::Map{{"k", 1}}), Value::Kind::kMap, true, "map[string]interface {}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.v.kind(), c.kind) << c.name;
    EXPECT_EQ(c.v.Truth(), c.truth) << c.name;
    EXPECT_EQ(c.v.TypeName(), c.name);
  }
  EXPECT_EQ(Value(int64_t{1} << 40).AsInt(), int64_t{1} << 40);
  EXPECT_EQ(Value(Value::List{1, "b"}).AsList()[1].AsString(), "b");
}

}  // namespace
}  // namespace tavrelin::tmpl
