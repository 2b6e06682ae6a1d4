// ResponseRecorder: an in-memory ResponseWriter for tests of handlers. It
// keeps the status, a snapshot of the headers taken when the status was
// committed, and the body.
#pragma once

#include <unistd.h>
#include <string>
#include <string_view>

#include "platform/http/handler.h"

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
  }
  Error Write(std::string_view data) override {
    if (!written_) WriteHeader(200);
    body_.append(data);
    return Error();
  }
  Error WriteFile(int fd, uint64_t offset, uint64_t length) override {
    if (!written_) WriteHeader(200);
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

 private:
  Header header_;
  Header sent_header_;
  std::string body_;
  int status_ = 0;
  bool written_ = false;
  bool close_ = false;
  int superfluous_ = 0;
};

}  // namespace tavrelin::http
