// Error is the program's failure value: empty on success, otherwise a readable
// text. Operations that can fail return one beside their result; nothing is
// thrown across module boundaries.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace tavrelin {

class [[nodiscard]] Error {
 public:
  // An empty error: success.
  Error() = default;
  // A failure with the given text (which may itself be empty).
  explicit Error(std::string text) : failed_(true), text_(std::move(text)) {}

  // True when this is a failure.
  explicit operator bool() const { return failed_; }
  bool ok() const { return !failed_; }
  const std::string& text() const { return text_; }

  friend bool operator==(const Error& a, const Error& b) {
    return a.failed_ == b.failed_ && a.text_ == b.text_;
  }

 private:
  bool failed_ = false;
  std::string text_;
};

}  // namespace tavrelin
