// Tests of DecodeStrict: member matching, unknown members, type mismatches,
// the order in which members apply, escapes, and the value at the top level.
#include "platform/json/decode.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavrelin::json {
namespace {

using Kind = DecodeError::Kind;

constexpr char kOld[] = "VK_OLD";

struct Case {
  std::string raw;
  std::string want_key;  // the field's text afterwards
  Kind want_kind = Kind::kNone;
  std::string want_path_or_text = "";  // field path for a mismatch, else the text
};

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    std::string key = kOld;
    const StringField fields[] = {{"key", &key}};
    bool was_null = true;
    DecodeError err = DecodeStrict(c.raw, fields, &was_null);
    SCOPED_TRACE("raw: " + c.raw);
    EXPECT_EQ(key, c.want_key);
    EXPECT_EQ(err.kind, c.want_kind);
    EXPECT_EQ(static_cast<bool>(err), c.want_kind != Kind::kNone);
    if (c.want_kind == Kind::kTypeMismatch) {
      EXPECT_EQ(err.field_path, c.want_path_or_text);
    } else {
      EXPECT_EQ(err.text, c.want_path_or_text);
    }
    EXPECT_FALSE(was_null);
  }
}

TEST(DecodeStrictTest, MemberNamesMatchExactlyOrWithoutRegardToCase) {
  Check({
      {R"({"key":"VK_A"})", "VK_A"},
      {R"( { "KEY" : "VK_A" } )", "VK_A"},
      {R"({"kEy":"VK_A"})", "VK_A"},
      {R"({"k\u0065\u0059":"VK_A"})", "VK_A"},
      {R"({"\u212Aey":"VK_A"})", "VK_A"},  // Kelvin sign, whose small letter is k
      {R"({})", kOld},
      {R"({"Name":"VK_B"})", kOld, Kind::kOther, R"(json: unknown field "Name")"},
      {R"({"key ":"VK_B"})", kOld, Kind::kOther, R"(json: unknown field "key ")"},
      {R"({"ke":"VK_B"})", kOld, Kind::kOther, R"(json: unknown field "ke")"},
      {R"({"keys":"VK_B"})", kOld, Kind::kOther, R"(json: unknown field "keys")"},
      {R"({"":"VK_B"})", kOld, Kind::kOther, R"(json: unknown field "")"},
      {R"({"a\"b\\c":1})", kOld, Kind::kOther, R"(json: unknown field "a\"b\\c")"},
      {R"({"Name":{"key":"VK_B"}})", kOld, Kind::kOther, R"(json: unknown field "Name")"},
  });
}

TEST(DecodeStrictTest, OnlyStringsAndNullFitAField) {
  Check({
      {R"({"key":null})", kOld},
      {R"({"key":""})", ""},
      {R"({"key":5})", kOld, Kind::kTypeMismatch, "key"},
      {R"({"KEY":-1.5e3})", kOld, Kind::kTypeMismatch, "key"},
      {R"({"key":true})", kOld, Kind::kTypeMismatch, "key"},
      {R"({"key":false})", kOld, Kind::kTypeMismatch, "key"},
      {R"({"key":["VK_A"]})", kOld, Kind::kTypeMismatch, "key"},
      {R"({"key":{"key":"VK_A"}})", kOld, Kind::kTypeMismatch, "key"},
      // The names inside a value that does not fit are not looked at.
      {R"({"key":{"Name":1,"x":[{"y":2}]}})", kOld, Kind::kTypeMismatch, "key"},
  });
}

TEST(DecodeStrictTest, MembersApplyInOrderAndTheFirstFaultIsReported) {
  Check({
      {R"({"key":"VK_A","key":"VK_B"})", "VK_B"},
      {R"({"key":"VK_A","Key":null})", "VK_A"},
      {R"({"key":"VK_A","Name":"VK_B"})", "VK_A", Kind::kOther, R"(json: unknown field "Name")"},
      {R"({"Name":"VK_B","key":"VK_C"})", "VK_C", Kind::kOther, R"(json: unknown field "Name")"},
      {R"({"key":5,"Name":"x","key":"VK_D"})", "VK_D", Kind::kTypeMismatch, "key"},
      {R"({"Name":"x","key":5,"key":"VK_E"})", "VK_E", Kind::kOther,
       R"(json: unknown field "Name")"},
      {R"({"a":{"b":[1,{"c":"}"}]},"b":2,"key":"VK_F"})", "VK_F", Kind::kOther,
       R"(json: unknown field "a")"},
  });
}

TEST(DecodeStrictTest, EscapesInValuesAreResolved) {
  Check({
      {R"({"key":"A\"\\\/\b\f\n\r\t"})", "A\"\\/\b\f\n\r\t"},
      {R"({"key":"\u0041\u00e9\u20AC\ud83d\ude00"})", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {R"({"key":"\u0000"})", std::string(1, '\0')},
      {"{\"key\":\"\xC3\xA9\xF0\x9F\x98\x80\"}", "\xC3\xA9\xF0\x9F\x98\x80"},
      // Plain runs between escapes and other UTF-8 keep their place.
      {"{\"key\":\"ab\\ncd \xC3\xA9 ef\\\\gh\"}", "ab\ncd \xC3\xA9 ef\\gh"},
      // A surrogate outside a pair, and bytes that are not UTF-8, become
      // U+FFFD.
      {R"({"key":"\ud83d"})", "\xEF\xBF\xBD"},
      {R"({"key":"\ude00x"})", "\xEF\xBF\xBDx"},
      {R"({"key":"\ud83d\u0041"})",
       "\xEF\xBF\xBD"
       "A"},
      {R"({"key":"\ud83d\ud83d\ude00"})", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
      {"{\"key\":\"a\xFF\xC3\"}", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"{\"key\":\"\xED\xA0\x80\"}", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"{\"key\":\"\xC0\xAF\"}", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  });
}

TEST(DecodeStrictTest, AValueOtherThanAnObjectChangesNothing) {
  Check({
      {R"("VK_A")", kOld, Kind::kTypeMismatch, ""},
      {"5", kOld, Kind::kTypeMismatch, ""},
      {"true", kOld, Kind::kTypeMismatch, ""},
      {"false", kOld, Kind::kTypeMismatch, ""},
      {R"([{"key":"VK_A"}])", kOld, Kind::kTypeMismatch, ""},
      // Not well-formed: the syntax fault, and nothing changes.
      {R"({"key":"VK_A")", kOld, Kind::kOther, "unexpected EOF"},
      {"", kOld, Kind::kOther, "EOF"},
      {R"({"key":"VK_A"} x)", kOld, Kind::kOther, "invalid character 'x' after top-level value"},
      {R"({"key":"VK_A",})", kOld, Kind::kOther,
       "invalid character '}' looking for beginning of object key string"},
  });
}

TEST(DecodeStrictTest, NullAtTheTopIsReportedApart) {
  for (const char* raw : {"null", " null\n"}) {
    std::string key = kOld;
    const StringField fields[] = {{"key", &key}};
    bool was_null = false;
    DecodeError err = DecodeStrict(raw, fields, &was_null);
    EXPECT_FALSE(err) << raw;
    EXPECT_TRUE(was_null) << raw;
    EXPECT_EQ(key, kOld);
  }
  std::string key;
  const StringField fields[] = {{"key", &key}};
  EXPECT_FALSE(DecodeStrict("null", fields, nullptr));
  EXPECT_FALSE(DecodeStrict(R"({"key":"VK_A"})", fields, nullptr));
  EXPECT_EQ(key, "VK_A");
}

TEST(DecodeStrictTest, AnExactMatchIsPreferredOverOneWithoutRegardToCase) {
  std::string lower, upper;
  const StringField fields[] = {{"key", &lower}, {"KEY", &upper}};
  EXPECT_FALSE(DecodeStrict(R"({"KEY":"1","key":"2","Key":"3"})", fields, nullptr));
  EXPECT_EQ(upper, "1");
  EXPECT_EQ(lower, "3");  // "Key" fits both; the first field takes it
}

TEST(DecodeStrictTest, TypeMismatchNamesTheFieldAsTheRecordSpellsIt) {
  std::string key;
  const StringField fields[] = {{"key", &key}};
  DecodeError err = DecodeStrict(R"({"KEY":[]})", fields, nullptr);
  EXPECT_EQ(err.kind, Kind::kTypeMismatch);
  EXPECT_EQ(err.field_path, "key");
  EXPECT_EQ(err.text, "json: cannot unmarshal array into field key");
}

}  // namespace
}  // namespace tavrelin::json
