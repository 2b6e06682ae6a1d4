// Key: NewKey and Press, which taps the one key named by Name.
#include "keys/key.h"

#include "keys/key_table.h"

namespace tavrelin::keys {

Error Key::Press() {
  std::optional<KeyCode> code = LookupKey(Name);
  if (!code) return Error("unsupported key \"" + Name + "\"");
  // The list is replaced, never appended to: one Press taps one key. A tap
  // that cannot reach the system leaves the earlier list in place.
  std::vector<KeyCode> previous = kbObject.keys();
  kbObject.SetKeys({*code});
  if (Error err = kbObject.Tap()) {
    kbObject.SetKeys(std::move(previous));
    return err;
  }
  return Error();
}

std::pair<std::unique_ptr<Key>, Error> NewKey() { return {std::make_unique<Key>(), Error()}; }

std::pair<std::unique_ptr<Key>, Error> NewKey(Keyboard& keyboard) {
  return {std::make_unique<Key>(keyboard), Error()};
}

}  // namespace tavrelin::keys
