// Key: a key command, the key name `Name` (JSON member "key") and the
// key-sequence object that Press fills and taps.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "keys/key_sequence.h"
#include "platform/error.h"

namespace tavrelin::keys {

class Key {
 public:
  // Name is the key name, e.g. "VK_MEDIA_PLAY_PAUSE". Empty when created.
  std::string Name;
  // kbObject holds the code of the key tapped last (empty before any tap).
  KeySequence kbObject;

  // Press looks Name up in the key table and taps that key: one key-down and
  // one key-up. A name not in the table gives "unsupported key \"<Name>\"",
  // with nothing sent and kbObject unchanged.
  Error Press();
};

// NewKey returns a Key with an empty Name and an empty key list, tapping
// through the keyboard chosen at build time. It cannot fail.
std::pair<std::unique_ptr<Key>, Error> NewKey();

// NewKey with a keyboard taps through `keyboard` (not owned; it must outlive
// the Key) instead, e.g. a recorder in tests.
std::pair<std::unique_ptr<Key>, Error> NewKey(Keyboard& keyboard);

}  // namespace tavrelin::keys
