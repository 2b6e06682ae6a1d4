// SystemKeyboard on Linux, and the keyboard that maps events to Linux keys
// and keeps the sink it opened on first use.
#include "keys/backends/keyboard_linux.h"

#include <stdlib.h>

#include <utility>

#include "keys/backends/key_codes_linux.h"
#include "keys/backends/keyboard_backends.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace tavrelin::keys {
namespace {

class LinuxKeyboard final : public Keyboard {
 public:
  LinuxKeyboard(SinkOpener uinput, SinkOpener x11)
      : uinput_(std::move(uinput)), x11_(std::move(x11)) {}

  Error Ready() override {
    MutexLock lock(&mu_);
    if (sink_) return Error();
    return Open();
  }

  Error Send(const KeyEvent& event) override {
    std::optional<uint16_t> key = LinuxKeyFor(event);
    if (!key) return Error();  // no such key on Linux: skipped, like an unknown virtual key
    MutexLock lock(&mu_);
    if (!sink_) {
      if (Error err = Open()) return err;
    }
    if (Error err = sink_->Send(*key, !IsKeyUp(event))) {
      // A broken sink is dropped (a uinput device releases its keys as it
      // goes); the next event opens a new one.
      sink_.reset();
      return Error("key injection failed: " + err.text());
    }
    return Error();
  }

 private:
  // Open finds the first sink that opens; it fails with the reasons of all,
  // in words for the person who holds the phone.
  Error Open() REQUIRES(mu_) {
    OpenedSink opened = uinput_();
    if (opened.sink) {
      sink_ = std::move(opened.sink);
      return Error();
    }
    std::string why = opened.err.text();
    if (x11_) {
      OpenedSink x11 = x11_();
      if (x11.sink) {
        sink_ = std::move(x11.sink);
        return Error();
      }
      why += "; " +
             (x11.err ? x11.err.text() : std::string("there is no X display (DISPLAY is not set)"));
    }
    return Error("This PC cannot press keys yet: " + why + " (see Linux in the README)");
  }

  const SinkOpener uinput_;
  const SinkOpener x11_;
  // mu_ sends one event at a time and guards the sink opened on first use.
  Mutex mu_;
  std::unique_ptr<KeySink> sink_ GUARDED_BY(mu_);
};

}  // namespace

std::unique_ptr<Keyboard> NewLinuxKeyboard(SinkOpener uinput, SinkOpener x11) {
  return std::make_unique<LinuxKeyboard>(std::move(uinput), std::move(x11));
}

Keyboard& SystemKeyboard() {
  static const std::unique_ptr<Keyboard> keyboard =
      NewLinuxKeyboard([] { return OpenUinputSink("/dev/uinput"); },
                       [] {
                         const char* display = getenv("DISPLAY");
                         return OpenXTestSink(display ? display : "");
                       });
  return *keyboard;
}

}  // namespace tavrelin::keys
