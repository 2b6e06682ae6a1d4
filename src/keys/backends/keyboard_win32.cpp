// SystemKeyboard on Windows: user32 keybd_event, resolved on first use under
// a lock of its own and then read without it.
#include <windows.h>

#include <atomic>
#include <string>
#include <tuple>
#include <utility>

#include "keys/backends/keyboard_backends.h"
#include "keys/backends/keyboard_win32.h"
#include "platform/mutex.h"
#include "platform/thread_annotations.h"

namespace tavrelin::keys {
namespace {

using KeybdEventFn = void(WINAPI*)(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo);

class User32Keyboard final : public Keyboard {
 public:
  User32Keyboard(std::string library, std::string procedure)
      : library_(std::move(library)), procedure_(std::move(procedure)) {}

  Error Send(const KeyEvent& event) override {
    KeybdEventFn send = entry_.load(std::memory_order_acquire);
    if (send == nullptr) {
      Error err;
      std::tie(send, err) = Resolve();
      if (err) return err;
    }
    send(event.vk, event.scan, event.flags, event.extra);
    return Error();
  }

 private:
  // Resolve loads the library and finds the procedure, once: callers that
  // race here wait for the first one and take its result. A failure is not
  // kept; the library stays loaded for the rest of the process on success.
  std::pair<KeybdEventFn, Error> Resolve() {
    MutexLock lock(&mu_);
    // A caller that waited here finds the work done.
    if (module_ != nullptr) return {entry_.load(std::memory_order_acquire), Error()};
    HMODULE module = LoadLibraryA(library_.c_str());
    if (module == nullptr) {
      return {nullptr, Error("cannot load " + library_ + " (Windows error " +
                             std::to_string(GetLastError()) + ")")};
    }
    FARPROC proc = GetProcAddress(module, procedure_.c_str());
    if (proc == nullptr) {
      DWORD code = GetLastError();
      FreeLibrary(module);
      return {nullptr, Error("cannot find " + procedure_ + " in " + library_ + " (Windows error " +
                             std::to_string(code) + ")")};
    }
    module_ = module;
    auto send = reinterpret_cast<KeybdEventFn>(reinterpret_cast<void (*)()>(proc));
    entry_.store(send, std::memory_order_release);
    return {send, Error()};
  }

  const std::string library_;
  const std::string procedure_;
  // mu_ makes racing first events resolve once; it guards the library
  // handle, which is kept (never freed) once the procedure is found.
  Mutex mu_;
  HMODULE module_ GUARDED_BY(mu_) = nullptr;
  // entry_ is the procedure once found: stored under mu_, read without it.
  std::atomic<KeybdEventFn> entry_{nullptr};
};

}  // namespace

std::unique_ptr<Keyboard> NewUser32Keyboard(std::string library, std::string procedure) {
  return std::make_unique<User32Keyboard>(std::move(library), std::move(procedure));
}

Keyboard& SystemKeyboard() {
  static User32Keyboard keyboard("user32.dll", "keybd_event");
  return keyboard;
}

}  // namespace tavrelin::keys
