// KeysMarkdown: the key reference, docs/keys.md, made from the key table and
// the descriptions beside it.
#pragma once

#include <string>
#include <utility>

#include "platform/error.h"

namespace tavrelin::keysdoc {

// KeysMarkdown returns the whole document. It fails, naming the keys, when
// the key table and the descriptions do not hold the same names.
std::pair<std::string, Error> KeysMarkdown();

}  // namespace tavrelin::keysdoc
