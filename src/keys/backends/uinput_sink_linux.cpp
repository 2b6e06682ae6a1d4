// The uinput key sink: a virtual keyboard made through libevdev, and the
// input events written to it.
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <string.h>
#include <unistd.h>

#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>

#include <chrono>
#include <string>
#include <thread>

#include "keys/backends/key_codes_linux.h"
#include "keys/backends/keyboard_linux.h"

namespace tavrelin::keys {
namespace {

// kSettleTime: how long a new input device takes to be found and opened by
// udev and the desktop's input stack; keys sent before that are lost.
constexpr std::chrono::milliseconds kSettleTime{300};

std::string ErrnoText(int code) { return strerror(code); }

class UinputSink final : public KeySink {
 public:
  // The sink owns `fd` and, when given, the libevdev device made on it.
  UinputSink(int fd, libevdev_uinput* device) : fd_(fd), device_(device) {}
  ~UinputSink() override {
    if (device_ != nullptr) libevdev_uinput_destroy(device_);
    close(fd_);
  }

  Error Send(uint16_t key, bool down) override {
    // The key change and its report go in one write, so a reader never sees
    // one without the other. The kernel stamps the time itself.
    input_event events[2] = {};
    events[0].type = EV_KEY;
    events[0].code = key;
    events[0].value = down ? 1 : 0;
    events[1].type = EV_SYN;
    events[1].code = SYN_REPORT;
    events[1].value = 0;
    ssize_t n;
    do {
      n = write(fd_, events, sizeof events);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return Error("cannot write to the uinput device: " + ErrnoText(errno));
    if (n != static_cast<ssize_t>(sizeof events)) {
      return Error("short write to the uinput device (" + std::to_string(n) + " bytes)");
    }
    return Error();
  }

 private:
  const int fd_;
  libevdev_uinput* const device_;
};

}  // namespace

std::unique_ptr<KeySink> NewUinputSink(int fd) { return std::make_unique<UinputSink>(fd, nullptr); }

OpenedSink OpenUinputSink(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    // The usual two in plain words: they end up on the phone.
    if (errno == ENOENT) {
      return {nullptr, Error("there is no " + path + " (the uinput module is not loaded)")};
    }
    if (errno == EACCES || errno == EPERM) {
      return {nullptr, Error("this user may not use " + path)};
    }
    return {nullptr, Error("cannot open " + path + ": " + ErrnoText(errno))};
  }
  libevdev* dev = libevdev_new();
  libevdev_set_name(dev, kVirtualKeyboardName);
  libevdev_set_id_bustype(dev, BUS_VIRTUAL);
  libevdev_enable_event_type(dev, EV_KEY);
  for (uint16_t key : LinuxKeysUsed()) libevdev_enable_event_code(dev, EV_KEY, key, nullptr);
  libevdev_uinput* device = nullptr;
  int rc = libevdev_uinput_create_from_device(dev, fd, &device);
  libevdev_free(dev);  // the device is a copy
  if (rc != 0) {
    close(fd);
    return {nullptr, Error("cannot make a virtual keyboard on " + path + ": " + ErrnoText(-rc))};
  }
  // Once, here: never between a key's down and its up.
  std::this_thread::sleep_for(kSettleTime);
  return {std::make_unique<UinputSink>(fd, device), Error()};
}

}  // namespace tavrelin::keys
