// BuildKeyboard for the native build (TAVRELIN_KEYBOARD=native): the
// system's own key injection.
#include "keys/backends/keyboard_backends.h"

namespace tavrelin::keys {

Keyboard& BuildKeyboard() { return SystemKeyboard(); }

}  // namespace tavrelin::keys
