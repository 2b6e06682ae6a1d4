// ReadFirstValue (see read.h).
#include "platform/json/read.h"

#include "platform/json/scanner.h"

namespace tavrelin::json {
namespace {

// kChunk is how much is asked of the body at a time. The bytes past the
// value's end in the last chunk are dropped unexamined.
constexpr size_t kChunk = 512;

}  // namespace

Error ReadFirstValue(io::Reader& body, std::string* raw) {
  raw->clear();
  Scanner scanner;
  char buf[kChunk];
  for (;;) {
    Error err;
    size_t n = body.Read(buf, sizeof buf, &err);
    // A body may hand over bytes together with a failure; the bytes come
    // first, so a value that they complete is read successfully.
    for (size_t i = 0; i < n; ++i) {
      switch (scanner.Feed(static_cast<unsigned char>(buf[i]))) {
        case Scanner::Step::kSpace:
          break;
        case Scanner::Step::kContinue:
          raw->push_back(buf[i]);
          break;
        case Scanner::Step::kDone:
          raw->push_back(buf[i]);
          return Error();
        case Scanner::Step::kDoneBefore:
          return Error();
        case Scanner::Step::kError:
          return scanner.error();
      }
    }
    if (err) return err;
    if (n == 0) return scanner.Finish();
  }
}

}  // namespace tavrelin::json
