// Tests of the Linux keyboard: the input events a Press writes to a fake
// uinput device (a pipe), the device kept after first use, failures that are
// not remembered, the fall-back sink, the real openers' errors, and the X
// sink against a fake X server.
#include "keys/backends/keyboard_linux.h"

#include <fcntl.h>
#include <linux/input.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

#include "keys/backends/keyboard_backends.h"
#include "keys/key.h"
#include "platform/x11/fake_server_test_util.h"
#include "platform/x11/wire.h"

namespace tavrelin::keys {
namespace {

// Written is one input event as the device received it: type, code, value.
using Written = std::tuple<int, int, int>;

Written Down(int key) { return {EV_KEY, key, 1}; }
Written Up(int key) { return {EV_KEY, key, 0}; }
const Written kSync{EV_SYN, SYN_REPORT, 0};

// FakeDevice is a pipe standing in for the uinput device: sinks opened on it
// write into one end, the test reads the bytes back from the other.
class FakeDevice {
 public:
  FakeDevice() {
    int fds[2];
    EXPECT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
    read_ = fds[0];
    write_ = fds[1];
  }
  ~FakeDevice() {
    close(read_);
    close(write_);
  }

  // Opener gives a sink writing into the pipe, or, while `failures` lasts,
  // the error "cannot open /dev/uinput: Permission denied".
  SinkOpener Opener() {
    return [this] {
      ++opened;
      if (failures > 0) {
        --failures;
        return OpenedSink{nullptr, Error("cannot open /dev/uinput: Permission denied")};
      }
      return OpenedSink{NewUinputSink(dup(write_)), Error()};
    };
  }

  // Take returns the events written since the last call; the byte count must
  // be a whole number of events.
  std::vector<Written> Take() {
    std::vector<char> bytes;
    char buf[4096];
    ssize_t n;
    while ((n = read(read_, buf, sizeof buf)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    EXPECT_EQ(bytes.size() % sizeof(input_event), 0u) << bytes.size();
    std::vector<Written> events;
    for (size_t at = 0; at + sizeof(input_event) <= bytes.size(); at += sizeof(input_event)) {
      input_event e;
      std::memcpy(&e, bytes.data() + at, sizeof e);
      events.emplace_back(e.type, e.code, e.value);
    }
    return events;
  }

  int opened = 0;
  int failures = 0;

 private:
  int read_ = -1;
  int write_ = -1;
};

// RecordingSink keeps (key, down) pairs in a list the test holds.
class RecordingSink final : public KeySink {
 public:
  explicit RecordingSink(std::shared_ptr<std::vector<std::pair<int, bool>>> log)
      : log_(std::move(log)) {}
  Error Send(uint16_t key, bool down) override {
    log_->emplace_back(key, down);
    return Error();
  }

 private:
  std::shared_ptr<std::vector<std::pair<int, bool>>> log_;
};

std::unique_ptr<Key> KeyOn(Keyboard& keyboard) { return NewKey(keyboard).first; }

// Said is an error as the tests compare it: "ok", or the error's text.
std::string Said(const Error& err) { return err ? err.text() : "ok"; }

std::string PressName(Key& key, const char* name) {
  key.Name = name;
  return Said(key.Press());
}

TEST(LinuxKeyboard, WritesEachKeyChangeWithASyncReport) {
  FakeDevice device;
  auto keyboard = NewLinuxKeyboard(device.Opener(), nullptr);
  auto key = KeyOn(*keyboard);
  ASSERT_EQ(PressName(*key, "VK_A"), "ok");
  ASSERT_EQ(PressName(*key, "VK_LEFT"), "ok");
  ASSERT_EQ(PressName(*key, "VK_MEDIA_PLAY_PAUSE"), "ok");
  ASSERT_EQ(PressName(*key, "VK_SP12"), "ok");
  std::vector<Written> expected = {
      Down(KEY_A),         kSync, Up(KEY_A),         kSync,  // scan code 0x1E
      Down(KEY_LEFT),      kSync, Up(KEY_LEFT),      kSync,  // virtual key 0x25
      Down(KEY_PLAYPAUSE), kSync, Up(KEY_PLAYPAUSE), kSync,  // virtual key 0xB3
      Down(KEY_102ND),     kSync, Up(KEY_102ND),     kSync,  // scan code 0x56
  };
  EXPECT_EQ(device.Take(), expected);
  EXPECT_EQ(device.opened, 1) << "the virtual keyboard is made once and kept";
}

TEST(LinuxKeyboard, AKeyLinuxLacksIsSkippedWithoutError) {
  FakeDevice device;
  auto keyboard = NewLinuxKeyboard(device.Opener(), nullptr);
  auto key = KeyOn(*keyboard);
  for (const char* name : {"VK_LBUTTON", "VK_RESERVED", "VK_PACKET"}) {
    EXPECT_EQ(PressName(*key, name), "ok") << name;
    EXPECT_EQ(key->keys().size(), 1u) << name;
  }
  EXPECT_EQ(device.opened, 0) << "nothing to send, so no device is made";
  ASSERT_EQ(PressName(*key, "VK_ESC"), "ok");
  EXPECT_EQ(device.Take(), (std::vector<Written>{Down(KEY_ESC), kSync, Up(KEY_ESC), kSync}));
}

TEST(LinuxKeyboard, AFailureToOpenIsNotRemembered) {
  FakeDevice device;
  device.failures = 2;
  auto keyboard = NewLinuxKeyboard(device.Opener(), nullptr);
  auto key = KeyOn(*keyboard);
  const char* unavailable =
      "This PC cannot press keys yet: cannot open /dev/uinput: Permission denied (see Linux in "
      "the README)";
  EXPECT_EQ(PressName(*key, "VK_F13"), unavailable);
  EXPECT_EQ(PressName(*key, "VK_MEDIA_NEXT_TRACK"), unavailable);
  EXPECT_TRUE(key->keys().empty()) << "a failed Press leaves the key list";
  EXPECT_EQ(PressName(*key, "VK_MEDIA_NEXT_TRACK"), "ok");
  EXPECT_EQ(PressName(*key, "VK_F13"), "ok");
  EXPECT_EQ(device.opened, 3);
  std::vector<Written> expected = {Down(KEY_NEXTSONG), kSync, Up(KEY_NEXTSONG), kSync,
                                   Down(KEY_F13),      kSync, Up(KEY_F13),      kSync};
  EXPECT_EQ(device.Take(), expected) << "nothing is written while the device is missing";
}

TEST(LinuxKeyboard, ABrokenDeviceIsDroppedAndMadeAgain) {
  int opened = 0;
  FakeDevice device;
  SinkOpener opener = [&] {
    // The first device cannot be written to; the second is the pipe.
    int fd = ++opened == 1 ? open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;
    if (fd >= 0) return OpenedSink{NewUinputSink(fd), Error()};
    return device.Opener()();
  };
  auto keyboard = NewLinuxKeyboard(opener, nullptr);
  auto key = KeyOn(*keyboard);
  EXPECT_EQ(PressName(*key, "VK_UP"),
            "key injection failed: cannot write to the uinput device: Bad file descriptor");
  EXPECT_EQ(PressName(*key, "VK_UP"), "ok");
  EXPECT_EQ(opened, 2);
  EXPECT_EQ(device.Take(), (std::vector<Written>{Down(KEY_UP), kSync, Up(KEY_UP), kSync}));
}

TEST(LinuxKeyboard, FallsBackToTheSecondSinkAndKeepsIt) {
  FakeDevice device;
  device.failures = 100;
  auto log = std::make_shared<std::vector<std::pair<int, bool>>>();
  int x11Opened = 0;
  auto keyboard = NewLinuxKeyboard(device.Opener(), [&] {
    ++x11Opened;
    return OpenedSink{std::make_unique<RecordingSink>(log), Error()};
  });
  auto key = KeyOn(*keyboard);
  ASSERT_EQ(PressName(*key, "VK_A"), "ok");
  ASSERT_EQ(PressName(*key, "VK_VOLUME_UP"), "ok");
  std::vector<std::pair<int, bool>> expected = {
      {KEY_A, true}, {KEY_A, false}, {KEY_VOLUMEUP, true}, {KEY_VOLUMEUP, false}};
  EXPECT_EQ(*log, expected);
  EXPECT_EQ(device.opened, 1);
  EXPECT_EQ(x11Opened, 1);
}

TEST(LinuxKeyboard, UnavailableNamesEveryReason) {
  struct Case {
    OpenedSink x11;
    const char* text;
  };
  Case cases[] = {
      // A fall-back that does not apply: no display to press keys on.
      {{nullptr, Error()},
       "This PC cannot press keys yet: cannot open /dev/uinput: Permission denied; there is no X "
       "display (DISPLAY is not set) (see Linux in the README)"},
      {{nullptr, Error("cannot open the X display :71")},
       "This PC cannot press keys yet: cannot open /dev/uinput: Permission denied; cannot open the "
       "X display :71 (see Linux in the README)"},
  };
  for (Case& c : cases) {
    FakeDevice device;
    device.failures = 1;
    Error x11Err = c.x11.err;
    auto keyboard = NewLinuxKeyboard(device.Opener(), [x11Err] {
      return OpenedSink{nullptr, x11Err};
    });
    EXPECT_EQ(Said(keyboard->Send({0x25, 0xA5, 0x0, 0})), c.text);
  }
}

TEST(LinuxKeyboard, ReadyOpensTheSinkThatKeysThenUse) {
  FakeDevice device;
  device.failures = 1;
  auto keyboard = NewLinuxKeyboard(device.Opener(), nullptr);
  EXPECT_EQ(Said(keyboard->Ready()),
            "This PC cannot press keys yet: cannot open /dev/uinput: Permission denied (see Linux "
            "in the README)");
  EXPECT_EQ(Said(keyboard->Ready()), "ok");
  EXPECT_EQ(Said(keyboard->Ready()), "ok");
  auto key = KeyOn(*keyboard);
  ASSERT_EQ(PressName(*key, "VK_ESC"), "ok");
  EXPECT_EQ(device.opened, 2) << "the device Ready made is the one keys go to";
  EXPECT_EQ(device.Take(), (std::vector<Written>{Down(KEY_ESC), kSync, Up(KEY_ESC), kSync}));
}

TEST(OpenUinputSink, SaysWhatCannotBeOpenedOrMade) {
  OpenedSink missing = OpenUinputSink("/nonexistent/uinput");
  EXPECT_EQ(missing.sink, nullptr);
  EXPECT_EQ(Said(missing.err), "there is no /nonexistent/uinput (the uinput module is not loaded)");
  OpenedSink folder = OpenUinputSink("/");
  EXPECT_EQ(folder.sink, nullptr);
  EXPECT_EQ(Said(folder.err), "cannot open /: Is a directory");
  // /dev/null opens but takes none of uinput's requests.
  OpenedSink notUinput = OpenUinputSink("/dev/null");
  EXPECT_EQ(notUinput.sink, nullptr);
  EXPECT_EQ(notUinput.err.text().rfind("cannot make a virtual keyboard on /dev/null: ", 0), 0u)
      << notUinput.err.text();
}

// XServerAt listens for one connection on `dir`/X7 and serves it with
// `server`.
void XServerAt(const std::string& dir, x11::FakeServer& server) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = dir + "/X7";
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(fd, 1), 0);
  server.ServeListener(fd);
}

TEST(OpenXTestSink, SaysWhyThereIsNone) {
  char tmpl[] = "/tmp/xtest-sink-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  x11::ConnectOptions options;
  options.socket_dir = dir;
  struct Case {
    const char* display;
    bool has_xtest;
    const char* said;  // "" for no error
  };
  const Case cases[] = {
      {"", true, ""},  // no display: the fall-back does not apply
      {"/some/socket:7", true,
       "cannot open the X display /some/socket:7: a socket path is not supported"},
      {":8", true, "cannot open the X display :8: cannot connect to "},
      {":7", false, "the X display :7 has no XTEST extension"},
  };
  for (const Case& c : cases) {
    x11::FakeServer::Script script;
    script.has_xtest = c.has_xtest;
    x11::FakeServer server(script);
    if (std::string(c.display) == ":7") XServerAt(dir, server);
    OpenedSink opened = OpenXTestSink(c.display, options);
    EXPECT_EQ(opened.sink, nullptr) << c.display;
    EXPECT_EQ(opened.err.text().rfind(c.said, 0), 0u) << opened.err.text();
    EXPECT_EQ(opened.err.ok(), *c.said == 0) << c.display;
    server.Join();
    unlink((dir + "/X7").c_str());
  }
  rmdir(dir.c_str());
}

TEST(OpenXTestSink, PressesKeysUntilTheServerIsGone) {
  char tmpl[] = "/tmp/xtest-sink-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  x11::ConnectOptions options;
  options.socket_dir = dir;
  // Requests: 1 QueryExtension; 2, 3 KEY_A down and its round trip; 4, 5 up.
  x11::FakeServer::Script script;
  script.xtest_opcode = 140;
  script.max_keycode = 200;
  script.hang_up_at_request = 6;
  x11::FakeServer server(script);
  XServerAt(dir, server);
  OpenedSink opened = OpenXTestSink(":7", options);
  ASSERT_NE(opened.sink, nullptr) << opened.err.text();
  EXPECT_FALSE(opened.err);
  EXPECT_FALSE(opened.sink->Send(KEY_A, true));
  EXPECT_FALSE(opened.sink->Send(KEY_A, false));
  EXPECT_FALSE(opened.sink->Send(KEY_ZOOM, true));  // 0x174 + 8 is beyond 200: skipped
  EXPECT_EQ(opened.sink->Send(KEY_B, true), Error("lost the connection to the X display :7"));
  opened.sink.reset();
  server.Join();
  const std::string sync = x11::GetInputFocusRequest();
  EXPECT_EQ(server.requests,
            (std::vector<std::string>{x11::QueryExtensionRequest("XTEST"),
                                      x11::FakeKeyRequest(140, KEY_A + 8, true), sync,
                                      x11::FakeKeyRequest(140, KEY_A + 8, false), sync}));
  unlink((dir + "/X7").c_str());
  rmdir(dir.c_str());
}

TEST(SystemKeyboardLinux, WithoutUinputOrDisplaySaysHowToFixIt) {
  if (access("/dev/uinput", F_OK) == 0) GTEST_SKIP() << "this machine has /dev/uinput";
  unsetenv("DISPLAY");
  auto key = KeyOn(SystemKeyboard());
  EXPECT_EQ(PressName(*key, "VK_MEDIA_PLAY_PAUSE"),
            "This PC cannot press keys yet: there is no /dev/uinput (the uinput module is not "
            "loaded); there is no X display (DISPLAY is not set) (see Linux in the README)");
  EXPECT_TRUE(key->keys().empty());
  EXPECT_EQ(PressName(*key, "VK_NOPE"), "unsupported key \"VK_NOPE\"");
}

}  // namespace
}  // namespace tavrelin::keys
