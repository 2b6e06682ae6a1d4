// SystemKeyboard on Linux: no key injection yet, so every event fails with a
// clear error instead of a silent success.
#include "keys/keyboard_backends.h"

namespace tavrelin::keys {
namespace {

class Unavailable final : public Keyboard {
 public:
  Error Send(const KeyEvent&) override {
    return Error("key injection is not available on this system yet");
  }
};

}  // namespace

Keyboard& SystemKeyboard() {
  static Unavailable keyboard;
  return keyboard;
}

}  // namespace tavrelin::keys
