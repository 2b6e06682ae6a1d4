// Writer: where execution sends its output, piece by piece as it goes.
#pragma once

#include <string>
#include <string_view>

#include "platform/error.h"

namespace tavrelin::tmpl {

class Writer {
 public:
  virtual ~Writer() = default;
  // Write sends `data` on; a failure stops the execution, which then returns
  // this error unchanged.
  virtual Error Write(std::string_view data) = 0;
};

// StringWriter gathers the output in memory.
class StringWriter : public Writer {
 public:
  Error Write(std::string_view data) override {
    out_.append(data);
    return Error();
  }
  const std::string& str() const { return out_; }

 private:
  std::string out_;
};

}  // namespace tavrelin::tmpl
