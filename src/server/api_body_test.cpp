// The key command's body as the endpoint reads it: the first JSON value
// through the request-body limit, where white space counts against the
// limit like any other byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/http/handler.h"
#include "platform/http/testing/recorder.h"
#include "platform/json/read.h"

namespace tavrelin::server {
namespace {

// StringBody hands out `data` as a request body, then ends.
class StringBody : public http::Body {
 public:
  explicit StringBody(std::string data) : data_(std::move(data)) {}
  size_t Read(char* buf, size_t cap, Error* err) override {
    *err = Error();
    size_t n = std::min(cap, data_.size() - pos_);
    data_.copy(buf, n, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string data_;
  size_t pos_ = 0;
};

TEST(KeyCommandBody, BlanksBeyondTheBodyLimitGiveTheLimitsError) {
  constexpr size_t kLimit = 1 << 20;
  struct {
    std::string data;
    std::string want;
  } cases[] = {
      {std::string(kLimit, ' ') + R"({"key":"VK_A"})", "error: http: request body too large"},
      {std::string(kLimit - 2, ' ') + R"({"key":"VK_A"})", "error: http: request body too large"},
      {std::string(kLimit - 14, ' ') + R"({"key":"VK_A"})" + "more", R"({"key":"VK_A"})"},
      {std::string(kLimit, ' '), "error: EOF"},
      {R"({"key":"VK_A"})" + std::string(3 * kLimit, 'x'), R"({"key":"VK_A"})"},
  };
  for (const auto& c : cases) {
    StringBody inner(c.data);
    http::ResponseRecorder w;
    http::MaxBytesBody body(w, &inner, kLimit);
    std::string raw;
    Error err = json::ReadFirstValue(body, &raw);
    EXPECT_EQ(err ? "error: " + err.text() : raw, c.want) << c.data.size() << " bytes";
  }
}

}  // namespace
}  // namespace tavrelin::server
