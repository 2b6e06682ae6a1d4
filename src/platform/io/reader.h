// Reader: a pull stream of bytes, in the manner of Go's io.Reader. A
// request body is one (http::Body); the JSON reader takes any.
#pragma once

#include <cstddef>

#include "platform/error.h"

namespace tavrelin::io {

class Reader {
 public:
  virtual ~Reader() = default;
  // Read copies up to `cap` bytes into `buf` and returns how many it copied.
  // It returns 0 with an empty error at the end of the stream, and 0 with a
  // failure when the stream cannot be read. Bytes may come together with a
  // failure; they count, and the failure is final.
  virtual size_t Read(char* buf, size_t cap, Error* err) = 0;
};

}  // namespace tavrelin::io
