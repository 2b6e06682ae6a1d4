// ReadFirstValue: the first phase of reading a JSON document from a stream
// (such as a request body): it takes the body's first JSON value off the stream and checks its
// syntax, without knowing what record the value will be applied to.
#pragma once

#include <string>

#include "platform/error.h"
#include "platform/io/reader.h"

namespace tavrelin::json {

// ReadFirstValue skips leading white space and pulls from `body`, in small
// chunks, only as far as the first JSON value needs; what follows the value
// is never examined. On success `raw` holds the value's bytes (without the
// white space before it). The bytes are examined in order and the first
// fault met decides the error:
//   - a syntax fault: "invalid character 'x' <context>", where <context>
//     says where the byte stood (e.g. "after object key"); nesting deeper
//     than 10000 objects and arrays is "exceeded max depth";
//   - the end of the body: "EOF" when only white space came, "unexpected
//     EOF" inside the value (a number at the top level may end with the
//     body, since only a following byte or the end completes it);
//   - a failed read: that error, unchanged.
Error ReadFirstValue(io::Reader& body, std::string* raw);

}  // namespace tavrelin::json
