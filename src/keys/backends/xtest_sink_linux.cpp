// The X11 key sink: keys pressed through the X server's XTEST extension, over
// the program's own X11 client (platform/x11), so that the program needs no
// X library.
#include <string>
#include <utility>

#include "keys/backends/keyboard_linux.h"
#include "platform/x11/connection.h"
#include "platform/x11/wire.h"

namespace tavrelin::keys {
namespace {

// X key codes are the kernel's key codes plus 8 (the evdev rule).
constexpr int kXKeyCodeOffset = 8;

class XTestSink final : public KeySink {
 public:
  XTestSink(std::unique_ptr<x11::Connection> conn, uint8_t opcode, std::string name)
      : conn_(std::move(conn)), opcode_(opcode), name_(std::move(name)) {}

  Error Send(uint16_t key, bool down) override {
    int code = key + kXKeyCodeOffset;
    const x11::Setup& setup = conn_->setup();
    if (code < setup.min_keycode || code > setup.max_keycode) {
      return Error();  // a key X cannot name is skipped
    }
    // A round trip: the event has reached the server before Send returns.
    std::string request = x11::FakeKeyRequest(opcode_, static_cast<uint8_t>(code), down);
    if (conn_->SendSynced(request, 1)) {
      return Error("lost the connection to the X display " + name_);
    }
    return Error();
  }

 private:
  const std::unique_ptr<x11::Connection> conn_;
  const uint8_t opcode_;
  const std::string name_;
};

}  // namespace

OpenedSink OpenXTestSink(const std::string& display, const x11::ConnectOptions& options) {
  if (display.empty()) return {nullptr, Error()};
  auto [conn, err] = x11::Connection::Open(display, options);
  if (err) return {nullptr, Error("cannot open the X display " + display + ": " + err.text())};
  auto [xtest, query_err] = conn->QueryExtension("XTEST");
  if (query_err) {
    return {nullptr, Error("cannot open the X display " + display + ": " + query_err.text())};
  }
  if (!xtest.present) {
    return {nullptr, Error("the X display " + display + " has no XTEST extension")};
  }
  return {std::make_unique<XTestSink>(std::move(conn), xtest.major_opcode, display), Error()};
}

}  // namespace tavrelin::keys
