// The X11 key sink: keys pressed through the X server's XTEST extension, with
// libX11 and libXtst loaded by name when the sink is first opened, so that
// the program neither links them nor needs them on a machine without X.
#include <dlfcn.h>

#include <string>
#include <utility>

#include "keys/keyboard_linux.h"

namespace tavrelin::keys {
namespace {

// Xlib's types and entry points, as far as this file uses them. Display and
// XErrorEvent are only passed through, never looked into.
struct Display;
struct XErrorEvent;
using XErrorHandler = int (*)(Display*, XErrorEvent*);
using XIOErrorHandler = int (*)(Display*);
using XIOErrorExitHandler = void (*)(Display*, void*);

struct XFunctions {
  Display* (*XOpenDisplay)(const char*);
  int (*XCloseDisplay)(Display*);
  int (*XSync)(Display*, int discard);
  int (*XDisplayKeycodes)(Display*, int* min, int* max);
  XErrorHandler (*XSetErrorHandler)(XErrorHandler);
  XIOErrorHandler (*XSetIOErrorHandler)(XIOErrorHandler);
  // Since libX11 1.7; without it a lost connection ends the process.
  void (*XSetIOErrorExitHandler)(Display*, XIOErrorExitHandler, void*);
  int (*XTestQueryExtension)(Display*, int* event, int* error, int* major, int* minor);
  int (*XTestFakeKeyEvent)(Display*, unsigned keycode, int is_press, unsigned long delay);
};

// X key codes are the kernel's key codes plus 8 (the evdev rule).
constexpr int kXKeyCodeOffset = 8;

// A protocol error (say, a key code the server refuses) must not end the
// process, which is what Xlib's own handler does; it is ignored.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }
int IgnoreIOError(Display*) { return 0; }

template <typename Fn>
bool Bind(void* library, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(dlsym(library, name));
  return fn != nullptr;
}

// LoadX loads the two libraries (once they load they stay loaded) and finds
// the entry points, or says what is missing.
std::pair<XFunctions, Error> LoadX(const XLibraries& libraries) {
  XFunctions x{};
  void* x11 = dlopen(libraries.x11.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return {x, Error(dlerror())};
  void* xtst = dlopen(libraries.xtst.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (xtst == nullptr) return {x, Error(dlerror())};
  bool found = Bind(x11, "XOpenDisplay", x.XOpenDisplay) &&
               Bind(x11, "XCloseDisplay", x.XCloseDisplay) && Bind(x11, "XSync", x.XSync) &&
               Bind(x11, "XDisplayKeycodes", x.XDisplayKeycodes) &&
               Bind(x11, "XSetErrorHandler", x.XSetErrorHandler) &&
               Bind(x11, "XSetIOErrorHandler", x.XSetIOErrorHandler) &&
               Bind(xtst, "XTestQueryExtension", x.XTestQueryExtension) &&
               Bind(xtst, "XTestFakeKeyEvent", x.XTestFakeKeyEvent);
  if (!found) return {x, Error(dlerror())};
  Bind(x11, "XSetIOErrorExitHandler", x.XSetIOErrorExitHandler);
  return {x, Error()};
}

class XTestSink final : public KeySink {
 public:
  XTestSink(const XFunctions& x, Display* display, std::string name, int minCode, int maxCode)
      : x_(x), display_(display), name_(std::move(name)), min_(minCode), max_(maxCode) {
    if (x_.XSetIOErrorExitHandler) x_.XSetIOErrorExitHandler(display_, &XTestSink::Lost, this);
  }
  ~XTestSink() override {
    // A connection that broke is left alone: Xlib may not touch it again.
    if (!lost_) x_.XCloseDisplay(display_);
  }

  Error Send(uint16_t key, bool down) override {
    int code = key + kXKeyCodeOffset;
    if (code < min_ || code > max_) return Error();  // a key X cannot name is skipped
    x_.XTestFakeKeyEvent(display_, code, down, 0);
    // A round trip: the event has reached the server before Send returns.
    x_.XSync(display_, 0);
    if (lost_) return Error("lost the connection to the X display " + name_);
    return Error();
  }

 private:
  static void Lost(Display*, void* sink) { static_cast<XTestSink*>(sink)->lost_ = true; }

  const XFunctions x_;
  Display* const display_;
  const std::string name_;
  const int min_, max_;
  bool lost_ = false;
};

}  // namespace

OpenedSink OpenXTestSink(const std::string& display, const XLibraries& libraries) {
  if (display.empty()) return {nullptr, Error()};
  auto [x, err] = LoadX(libraries);
  if (err) return {nullptr, Error("cannot use the X display " + display + ": " + err.text())};
  x.XSetErrorHandler(&IgnoreXError);
  x.XSetIOErrorHandler(&IgnoreIOError);
  Display* dpy = x.XOpenDisplay(display.c_str());
  if (dpy == nullptr) return {nullptr, Error("cannot open the X display " + display)};
  int event, error, major, minor;
  if (!x.XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
    x.XCloseDisplay(dpy);
    return {nullptr, Error("the X display " + display + " has no XTEST extension")};
  }
  int minCode = 0, maxCode = 0;
  x.XDisplayKeycodes(dpy, &minCode, &maxCode);
  return {std::make_unique<XTestSink>(x, dpy, display, minCode, maxCode), Error()};
}

}  // namespace tavrelin::keys
