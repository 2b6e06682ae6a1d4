// Key: a key command, the key name `Name` (JSON member "key") and, of its
// own, the key-sequence object that Press fills and taps.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "keys/key_sequence.h"
#include "platform/error.h"

namespace tavrelin::keys {

class Key {
 public:
  // A Key tapping through the keyboard chosen at build time, or through
  // `keyboard` (not owned; it must outlive the Key), e.g. a recorder.
  Key() = default;
  explicit Key(Keyboard& keyboard) : kbObject(&keyboard) {}

  // Name is the key name, e.g. "VK_MEDIA_PLAY_PAUSE". Empty when created.
  // The caller writes it before each Press (the key command endpoint decodes
  // the JSON member "key" straight into it); Press only reads it.
  std::string Name;

  // Press looks Name up in the key table and taps that key: one key-down and
  // one key-up. A name not in the table gives "unsupported key \"<Name>\"",
  // with nothing sent and the key list unchanged.
  Error Press();

  // keys is the key list: the code of the key tapped last, empty before any
  // tap.
  const std::vector<KeyCode>& keys() const { return kbObject.keys(); }

 private:
  // kbObject is the key sequence that Press fills and taps.
  KeySequence kbObject;
};

// NewKey returns a Key with an empty Name and an empty key list, tapping
// through the keyboard chosen at build time. The error beside it is always
// empty, as nothing in making a Key can fail; NewApp still passes it on, as
// it does the error of each of its steps.
std::pair<std::unique_ptr<Key>, Error> NewKey();

// NewKey with a keyboard taps through `keyboard` (not owned; it must outlive
// the Key) instead, e.g. a recorder in tests.
std::pair<std::unique_ptr<Key>, Error> NewKey(Keyboard& keyboard);

}  // namespace tavrelin::keys
