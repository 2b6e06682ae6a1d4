// BuildKeyboard for the trace build (TAVRELIN_KEYBOARD=trace): events go to
// standard error as text, nothing reaches the system.
#include "keys/backends/keyboard_backends.h"

namespace tavrelin::keys {

Keyboard& BuildKeyboard() { return TraceKeyboard(); }

}  // namespace tavrelin::keys
