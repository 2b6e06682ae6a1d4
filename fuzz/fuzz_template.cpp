// Fuzz target: the template parser and executor. The input is up to three
// template files separated by NUL bytes; a set parsed from them is executed
// with no data and with a small map, into a writer that stops a run whose
// output grows past 64 KiB. Properties: nothing crashes, a parse that
// succeeds gives a set whose entry is the first file, and a run that fails
// says why.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/tmpl/set.h"
#include "platform/tmpl/value.h"

namespace {

namespace tmpl = tavrelin::tmpl;
using tavrelin::Error;

// BoundedWriter refuses output past kLimit bytes, so that a template that
// loops long ends.
class BoundedWriter : public tmpl::Writer {
 public:
  static constexpr size_t kLimit = 64 << 10;
  Error Write(std::string_view data) override {
    size_ += data.size();
    if (size_ > kLimit) return Error("output limit");
    return Error();
  }

 private:
  size_t size_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  static const char* const kNames[] = {"index.html", "part.html", "index.html"};
  std::vector<std::pair<std::string, std::string>> files;
  for (size_t i = 0; i < 3 && (i == 0 || !input.empty()); ++i) {
    size_t nul = input.find('\0');
    files.emplace_back(kNames[i], std::string(input.substr(0, nul)));
    input = nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);
  }
  auto [set, err] = tmpl::ParseSet(files);
  if (err) {
    if (set || err.text().empty()) std::abort();
    return 0;
  }
  if (!set || set->entry() != "index.html") std::abort();

  tmpl::Value::Map m;
  m["Name"] = tmpl::Value("x<y>");
  m["N"] = tmpl::Value(3);
  m["L"] = tmpl::Value(tmpl::Value::List{tmpl::Value(1), tmpl::Value("two"), tmpl::Value()});
  const tmpl::Value map(std::move(m));
  for (const tmpl::Value* dot : {static_cast<const tmpl::Value*>(nullptr), &map}) {
    BoundedWriter w;
    Error run = set->Execute(w, dot);
    if (run && run.text().empty()) std::abort();
    for (const std::string& name : set->Names()) {
      BoundedWriter each;
      Error e = set->ExecuteTemplate(each, name, dot);
      if (e && e.text().empty()) std::abort();
    }
  }
  return 0;
}
