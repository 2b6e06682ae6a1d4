// Tests of ReadFirstValue: syntax faults with their contexts, the end of the
// body, failed reads, and that nothing past the value is taken or examined.
#include "platform/json/read.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tavrelin::json {
namespace {

// FakeBody hands out `data` in pieces of at most `per_read` bytes, then
// either ends or fails with `fail` (fail_with_data: together with the last
// bytes). It counts the bytes handed out.
class FakeBody : public io::Reader {
 public:
  explicit FakeBody(std::string data, size_t per_read = 1 << 20, std::string fail = "",
                    bool fail_with_data = false)
      : data_(std::move(data)),
        per_read_(per_read),
        fail_(std::move(fail)),
        fail_with_data_(fail_with_data) {}

  size_t Read(char* buf, size_t cap, Error* err) override {
    max_cap_ = std::max(max_cap_, cap);
    size_t n = std::min({cap, per_read_, data_.size() - pos_});
    data_.copy(buf, n, pos_);
    pos_ += n;
    bool at_end = pos_ == data_.size();
    *err = Error();
    if (at_end && !fail_.empty() && (n == 0 || fail_with_data_)) *err = Error(fail_);
    return n;
  }
  size_t handed_out() const { return pos_; }
  size_t max_cap() const { return max_cap_; }

 private:
  std::string data_;
  size_t per_read_;
  std::string fail_;
  bool fail_with_data_;
  size_t pos_ = 0;
  size_t max_cap_ = 0;
};

// Read runs ReadFirstValue over `body` cut into pieces of `per_read` bytes;
// the result is the raw value on success, else "error: " and the text.
std::string Read(const std::string& body, size_t per_read) {
  FakeBody b(body, per_read);
  std::string raw = "untouched";
  Error err = ReadFirstValue(b, &raw);
  return err ? "error: " + err.text() : raw;
}

struct Case {
  std::string body;
  std::string want;  // the raw value, or "error: " and the text
};

void CheckAllChunkings(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    for (size_t per_read : {size_t{1}, size_t{3}, size_t{1} << 20}) {
      EXPECT_EQ(Read(c.body, per_read), c.want)
          << "body: " << c.body << "\nread " << per_read << " bytes at a time";
    }
  }
}

TEST(ReadFirstValueTest, SyntaxFaultsNameTheCharacterAndWhereItStood) {
  CheckAllChunkings({
      // Where a value must begin.
      {"x", "error: invalid character 'x' looking for beginning of value"},
      {"  }", "error: invalid character '}' looking for beginning of value"},
      {"'a'", "error: invalid character '\\'' looking for beginning of value"},
      {R"({"a":x})", "error: invalid character 'x' looking for beginning of value"},
      {"[x]", "error: invalid character 'x' looking for beginning of value"},
      {"[1,]", "error: invalid character ']' looking for beginning of value"},
      {"[,", "error: invalid character ',' looking for beginning of value"},
      {"+1", "error: invalid character '+' looking for beginning of value"},
      {".5", "error: invalid character '.' looking for beginning of value"},
      // Where a member name must begin.
      {R"({key:"VK_A"})",
       "error: invalid character 'k' looking for beginning of object key string"},
      {R"({"a":1,})", "error: invalid character '}' looking for beginning of object key string"},
      {"{'a'", "error: invalid character '\\'' looking for beginning of object key string"},
      // In the place of the colon, of "," or "}", of "," or "]".
      {R"({"a" 1})", "error: invalid character '1' after object key"},
      {R"({"a",)", "error: invalid character ',' after object key"},
      {R"({"a":1 "b":2})", "error: invalid character '\"' after object key:value pair"},
      {R"({"a":1])", "error: invalid character ']' after object key:value pair"},
      {R"({"a":01})", "error: invalid character '1' after object key:value pair"},
      {R"({"a":"b"x)", "error: invalid character 'x' after object key:value pair"},
      {R"({"a":{}x)", "error: invalid character 'x' after object key:value pair"},
      {"[1 2]", "error: invalid character '2' after array element"},
      {"[1}", "error: invalid character '}' after array element"},
      {"[01]", "error: invalid character '1' after array element"},
      {"[true false]", "error: invalid character 'f' after array element"},
      // Inside strings.
      {"\"a\tb\"", "error: invalid character '\\t' in string literal"},
      {std::string("{\"k\0", 4), "error: invalid character '\\x00' in string literal"},
      {R"("\x")", "error: invalid character 'x' in string escape code"},
      {R"("\'")", "error: invalid character '\\'' in string escape code"},
      {R"({"\U0041":1})", "error: invalid character 'U' in string escape code"},
      {R"("\u12g4")", "error: invalid character 'g' in \\u hexadecimal character escape"},
      {R"("\u123")", "error: invalid character '\"' in \\u hexadecimal character escape"},
      // Numbers.
      {"-x", "error: invalid character 'x' in numeric literal"},
      {"[-]", "error: invalid character ']' in numeric literal"},
      {"- 1", "error: invalid character ' ' in numeric literal"},
      {"1.x", "error: invalid character 'x' after decimal point in numeric literal"},
      {"[1.]", "error: invalid character ']' after decimal point in numeric literal"},
      {"1.e5", "error: invalid character 'e' after decimal point in numeric literal"},
      {"1ex", "error: invalid character 'x' in exponent of numeric literal"},
      {"1e+x", "error: invalid character 'x' in exponent of numeric literal"},
      {"[2.5E-]", "error: invalid character ']' in exponent of numeric literal"},
      {"0e--1", "error: invalid character '-' in exponent of numeric literal"},
      // Literals.
      {"tx", "error: invalid character 'x' in literal true (expecting 'r')"},
      {"trUe", "error: invalid character 'U' in literal true (expecting 'u')"},
      {"[trux", "error: invalid character 'x' in literal true (expecting 'e')"},
      {"fx", "error: invalid character 'x' in literal false (expecting 'a')"},
      {R"({"a":fals })", "error: invalid character ' ' in literal false (expecting 'e')"},
      {"falze", "error: invalid character 'z' in literal false (expecting 's')"},
      {"Null", "error: invalid character 'N' looking for beginning of value"},
      {"nil", "error: invalid character 'i' in literal null (expecting 'u')"},
      {"nuLL", "error: invalid character 'L' in literal null (expecting 'l')"},
      {"[nul]", "error: invalid character ']' in literal null (expecting 'l')"},
  });
}

TEST(ReadFirstValueTest, EndOfBody) {
  CheckAllChunkings({
      {"", "error: EOF"},
      {" \t\r\n ", "error: EOF"},
      {R"({"key":"VK_A")", "error: unexpected EOF"},
      {"  {", "error: unexpected EOF"},
      {R"({"key")", "error: unexpected EOF"},
      {R"({"key":)", "error: unexpected EOF"},
      {R"({"key":"VK)", "error: unexpected EOF"},
      {R"("\)", "error: unexpected EOF"},
      {R"("\u12)", "error: unexpected EOF"},
      {"[1,", "error: unexpected EOF"},
      {"[1", "error: unexpected EOF"},
      {"tru", "error: unexpected EOF"},
      {"fa", "error: unexpected EOF"},
      {"-", "error: unexpected EOF"},
      {"1.", "error: unexpected EOF"},
      {"1e+", "error: unexpected EOF"},
      // A number at the top level is complete when the body ends.
      {"12", "12"},
      {" -0.5e+3", "-0.5e+3"},
      {"0", "0"},
  });
}

TEST(ReadFirstValueTest, StopsAtTheEndOfTheFirstValue) {
  CheckAllChunkings({
      {R"(  {"key":"VK_A"}garbage)", R"({"key":"VK_A"})"},
      {"\r\n\t {\"key\" : \"VK_A\" , \"x\":[1, {}]} {\"key\":",
       "{\"key\" : \"VK_A\" , \"x\":[1, {}]}"},
      {R"({"key":"VK_A"}})", R"({"key":"VK_A"})"},
      {"[]]]", "[]"},
      {"{}x", "{}"},
      {R"("a\"b\u00e9"x)", R"("a\"b\u00e9")"},
      {"true1", "true"},
      {"false\x01", "false"},
      {"null}", "null"},
      // A number ends with the first byte that cannot continue it, whatever
      // that byte is.
      {"123 x", "123"},
      {"12x", "12"},
      {"01", "0"},
      {"-0.5e+3,", "-0.5e+3"},
      {"1E5]", "1E5"},
  });
}

TEST(ReadFirstValueTest, TakesNoMoreFromTheBodyThanTheValueNeeds) {
  struct {
    std::string value;
    size_t needed;  // bytes that must be taken to know the value is complete
  } cases[] = {
      {R"( {"key":"VK_A"})", 15},
      {R"("VK_A")", 6},
      {"[[1],[2]]", 9},
      {"true", 4},
      {"123", 4},  // the byte after the number is needed
  };
  for (const auto& c : cases) {
    FakeBody body(c.value + std::string(1 << 20, '}'), 1);
    std::string raw;
    EXPECT_EQ(ReadFirstValue(body, &raw), Error()) << c.value;
    EXPECT_EQ(body.handed_out(), c.needed) << c.value;
  }
  // Pieces are asked for in small chunks.
  FakeBody body(std::string(10000, ' ') + "{}");
  std::string raw;
  EXPECT_EQ(ReadFirstValue(body, &raw), Error());
  EXPECT_EQ(raw, "{}");
  EXPECT_LE(body.max_cap(), 512u);
}

TEST(ReadFirstValueTest, AFailedReadIsReportedUnchangedUnlessAFaultCameFirst) {
  const std::string kFail = "read tcp: connection reset by peer";
  struct {
    std::string data;
    bool fail_with_data;
    std::string want;
  } cases[] = {
      {"", false, "error: " + kFail},
      {"   ", false, "error: " + kFail},
      {R"({"key":)", false, "error: " + kFail},
      {R"({"key":)", true, "error: " + kFail},
      {"12", false, "error: " + kFail},  // a following byte might continue it
      {R"({"key":x)", false, "error: invalid character 'x' looking for beginning of value"},
      {R"({"key":x)", true, "error: invalid character 'x' looking for beginning of value"},
      {R"({"key":"VK_A"})", false, R"({"key":"VK_A"})"},
      {R"({"key":"VK_A"})", true, R"({"key":"VK_A"})"},
      {"12 ", true, "12"},
  };
  for (const auto& c : cases) {
    for (size_t per_read : {size_t{1}, size_t{1} << 20}) {
      FakeBody body(c.data, per_read, kFail, c.fail_with_data);
      std::string raw;
      Error err = ReadFirstValue(body, &raw);
      EXPECT_EQ(err ? "error: " + err.text() : raw, c.want)
          << c.data << " fail_with_data=" << c.fail_with_data << " per_read=" << per_read;
    }
  }
}

TEST(ReadFirstValueTest, NestingUpTo10000LevelsIsAccepted) {
  auto nest = [](size_t depth, const std::string& open, const std::string& close) {
    std::string s;
    for (size_t i = 0; i < depth; ++i) s += open;
    for (size_t i = 0; i < depth; ++i) s += close;
    return s;
  };
  std::string arrays = nest(10000, "[", "]");
  std::string objects = nest(10000, R"({"a":)", "}");
  objects.insert(objects.begin() + objects.rfind(':') + 1, '1');  // innermost {"a":1}
  std::string mixed = nest(5000, R"([{"a":)", "}]");
  mixed.insert(mixed.begin() + mixed.rfind(':') + 1, '1');
  CheckAllChunkings({
      {arrays, arrays},
      {objects, objects},
      {mixed, mixed},
      {nest(10001, "[", "]"), "error: invalid character '[' exceeded max depth"},
      {std::string("[").append(nest(10000, R"({"a":)", "}")),
       "error: invalid character '{' exceeded max depth"},
      // The fault is met at the opening bracket; what would follow is not
      // looked at.
      {std::string(10001, '[') + "x", "error: invalid character '[' exceeded max depth"},
      {std::string(10000, '[') + "x",
       "error: invalid character 'x' looking for beginning of value"},
      {std::string(100000, '['), "error: invalid character '[' exceeded max depth"},
  });
}

}  // namespace
}  // namespace tavrelin::json
