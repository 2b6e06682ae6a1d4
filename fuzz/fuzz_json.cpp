// Fuzz target: the key command's JSON reading. The first input byte picks
// how the body is cut into reads; the rest is the body. Properties:
// ReadFirstValue gives the same result however the body is cut; a value it
// accepts is the body's text after leading white space, and the strict
// decoder finds no syntax fault in it; the decoder, fed the raw body too,
// never sets the field from a value that is not an object.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/io/reader.h"
#include "platform/json/decode.h"
#include "platform/json/read.h"

namespace {

namespace json = tavrelin::json;
using tavrelin::Error;

// CutBody hands out `data` in reads whose sizes follow `pattern`.
class CutBody : public tavrelin::io::Reader {
 public:
  CutBody(std::string_view data, uint8_t pattern) : data_(data), pattern_(pattern) {}
  size_t Read(char* buf, size_t cap, Error* err) override {
    *err = Error();
    // Sizes 1..8, or whatever the reader asks for when the pattern is 0.
    size_t want = pattern_ == 0 ? cap : 1 + ((pattern_ >> (turn_++ % 6)) & 7);
    size_t n = std::min({cap, want, data_.size() - pos_});
    std::copy_n(data_.data() + pos_, n, buf);
    pos_ += n;
    return n;
  }

 private:
  std::string_view data_;
  uint8_t pattern_;
  size_t pos_ = 0;
  unsigned turn_ = 0;
};

struct Result {
  Error err;
  std::string raw;
};

Result ReadAll(std::string_view body, uint8_t pattern) {
  CutBody b(body, pattern);
  Result r;
  r.err = json::ReadFirstValue(b, &r.raw);
  return r;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  uint8_t pattern = data[0];
  std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);

  Result whole = ReadAll(body, 0);
  Result cut = ReadAll(body, pattern);
  if (!(whole.err == cut.err) || (!whole.err && whole.raw != cut.raw)) std::abort();

  if (!whole.err) {
    size_t lead = 0;
    while (lead < body.size() && IsSpace(body[lead])) ++lead;
    if (body.substr(lead, whole.raw.size()) != whole.raw) std::abort();
    std::string name = "before";
    const std::array<json::StringField, 1> fields{{{"key", &name}}};
    bool was_null = false;
    json::DecodeError de = json::DecodeStrict(whole.raw, fields, &was_null);
    if (de.kind == json::DecodeError::Kind::kOther &&
        de.text.rfind("json: unknown field ", 0) != 0) {
      std::abort();  // the reader accepted what the decoder calls malformed
    }
    if (was_null != (whole.raw == "null")) std::abort();
  }

  std::string name = "before";
  const std::array<json::StringField, 1> fields{{{"key", &name}}};
  json::DecodeError de = json::DecodeStrict(body, fields, nullptr);
  bool syntax_fault =
      de.kind == json::DecodeError::Kind::kOther && de.text.rfind("json: unknown field ", 0) != 0;
  if (syntax_fault && name != "before") std::abort();  // a malformed value changes nothing
  if (name != "before") {
    size_t lead = 0;
    while (lead < body.size() && IsSpace(body[lead])) ++lead;
    if (lead == body.size() || body[lead] != '{') std::abort();
  }
  if (de.kind == json::DecodeError::Kind::kTypeMismatch && de.field_path != "key" &&
      !de.field_path.empty()) {
    std::abort();
  }
  return 0;
}
