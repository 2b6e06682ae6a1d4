// ResponseRecorder: an in-memory ResponseWriter for tests of handlers. It
// keeps the status, a snapshot of the headers taken when the status was
// committed, and the body. It refuses what the connection's writer refuses,
// by the same rules and with the same errors (protocol/framing.h): a body
// after a status that allows none (1xx, 204, 304), and bytes past a declared
// Content-Length. A body written for HEAD, which the connection drops, is
// kept, so tests see that it was written.
#pragma once

#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/http/handler.h"
#include "platform/http/protocol/framing.h"

namespace tavrelin::http {

class ResponseRecorder : public ResponseWriter {
 public:
  Header& header() override { return header_; }
  void WriteHeader(int status) override {
    if (written_) {
      ++superfluous_;
      return;
    }
    written_ = true;
    status_ = status;
    sent_header_ = header_;
    declared_ = DeclaredLength(FirstValue(sent_header_, "Content-Length"));
  }
  Error Write(std::string_view data) override {
    if (!written_) WriteHeader(200);
    if (Error err = Admit(data.size())) return err;
    body_.append(data);
    return Error();
  }
  Error WriteFile(int fd, uint64_t offset, uint64_t length) override {
    if (!written_) WriteHeader(200);
    if (Error err = Admit(length)) return err;
    std::string buf(length, '\0');
    if (lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0) return Error("seek failed");
    auto n = read(fd, buf.data(), static_cast<unsigned>(length));
    if (n < 0) return Error("read failed");
    body_.append(buf.data(), static_cast<size_t>(n));
    if (static_cast<uint64_t>(n) < length) return Error("short file");
    return Error();
  }
  void CloseAfterReply() override { close_ = true; }
  bool Written() const override { return written_; }

  int status() const { return status_; }
  // Headers as they were when the status was committed.
  const Header& sent_header() const { return sent_header_; }
  const std::string& body() const { return body_; }
  bool close_after_reply() const { return close_; }
  int superfluous_write_headers() const { return superfluous_; }
  // Writes refused (see above); a handler that meets one has a fault.
  int refused_writes() const { return refused_; }

 private:
  // Admit refuses `n` more body bytes as the connection's writer would.
  Error Admit(uint64_t n) {
    if (!BodyAllowed(status_)) {
      ++refused_;
      return Error(kBodyNotAllowed);
    }
    if (declared_ && body_.size() + n > *declared_) {
      ++refused_;
      return Error(kPastDeclaredLength);
    }
    return Error();
  }

  Header header_;
  Header sent_header_;
  std::string body_;
  int status_ = 0;
  bool written_ = false;
  bool close_ = false;
  int superfluous_ = 0;
  int refused_ = 0;
  std::optional<uint64_t> declared_;
};

}  // namespace tavrelin::http
