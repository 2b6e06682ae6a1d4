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
    const auto* p = reinterpret_cast<const unsigned char*>(buf);
    // The value's bytes of this chunk are kept as one run, from the first
    // that is not leading white space.
    size_t kept = 0;
    auto keep = [&](size_t end) { raw->append(buf + kept, end - kept); };
    // A body may hand over bytes together with a failure; the bytes come
    // first, so a value that they complete is read successfully.
    for (size_t i = 0; i < n; ++i) {
      i += scanner.PlainInString(p + i, n - i);
      if (i == n) break;
      switch (scanner.Feed(p[i])) {
        case Scanner::Step::kSpace:
          kept = i + 1;
          break;
        case Scanner::Step::kContinue:
          break;
        case Scanner::Step::kDone:
          keep(i + 1);
          return Error();
        case Scanner::Step::kDoneBefore:
          keep(i);
          return Error();
        case Scanner::Step::kError:
          keep(i);
          return scanner.error();
      }
    }
    keep(n);
    if (err) return err;
    if (n == 0) return scanner.Finish();
  }
}

}  // namespace tavrelin::json
