// Tests of the Linux key codes: every row of the key table, by name, against
// the kernel key a Linux user would expect it to press, written out here
// apart from the tables under test; and the rules of the scan-code lookup.
#include "keys/backends/key_codes_linux.h"

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "keys/key_sequence.h"
#include "keys/key_table.h"

namespace tavrelin::keys {
namespace {

constexpr int kNone = -1;  // the key has no Linux equivalent and is skipped

// kExpected: each key name and the KEY_* code it presses, or kNone.
const std::map<std::string, int> kExpected = {
    // Scan-code rows.
    {"VK_SP1", KEY_GRAVE},
    {"VK_SP2", KEY_MINUS},
    {"VK_SP3", KEY_EQUAL},
    {"VK_SP4", KEY_LEFTBRACE},
    {"VK_SP5", KEY_RIGHTBRACE},
    {"VK_SP6", KEY_SEMICOLON},
    {"VK_SP7", KEY_APOSTROPHE},
    {"VK_SP8", KEY_BACKSLASH},
    {"VK_SP9", KEY_COMMA},
    {"VK_SP10", KEY_DOT},
    {"VK_SP11", KEY_SLASH},
    {"VK_SP12", KEY_102ND},
    {"VK_ESC", KEY_ESC},
    {"VK_1", KEY_1},
    {"VK_2", KEY_2},
    {"VK_3", KEY_3},
    {"VK_4", KEY_4},
    {"VK_5", KEY_5},
    {"VK_6", KEY_6},
    {"VK_7", KEY_7},
    {"VK_8", KEY_8},
    {"VK_9", KEY_9},
    {"VK_0", KEY_0},
    {"VK_Q", KEY_Q},
    {"VK_W", KEY_W},
    {"VK_E", KEY_E},
    {"VK_R", KEY_R},
    {"VK_T", KEY_T},
    {"VK_Y", KEY_Y},
    {"VK_U", KEY_U},
    {"VK_I", KEY_I},
    {"VK_O", KEY_O},
    {"VK_P", KEY_P},
    {"VK_A", KEY_A},
    {"VK_S", KEY_S},
    {"VK_D", KEY_D},
    {"VK_F", KEY_F},
    {"VK_G", KEY_G},
    {"VK_H", KEY_H},
    {"VK_J", KEY_J},
    {"VK_K", KEY_K},
    {"VK_L", KEY_L},
    {"VK_Z", KEY_Z},
    {"VK_X", KEY_X},
    {"VK_C", KEY_C},
    {"VK_V", KEY_V},
    {"VK_B", KEY_B},
    {"VK_N", KEY_N},
    {"VK_M", KEY_M},
    {"VK_F1", KEY_F1},
    {"VK_F2", KEY_F2},
    {"VK_F3", KEY_F3},
    {"VK_F4", KEY_F4},
    {"VK_F5", KEY_F5},
    {"VK_F6", KEY_F6},
    {"VK_F7", KEY_F7},
    {"VK_F8", KEY_F8},
    {"VK_F9", KEY_F9},
    {"VK_F10", KEY_F10},
    {"VK_F11", KEY_F11},
    {"VK_F12", KEY_F12},
    {"VK_MINUS", KEY_MINUS},
    {"VK_EQUAL", KEY_EQUAL},
    {"VK_BACKSPACE", KEY_BACKSPACE},
    {"VK_TAB", KEY_TAB},
    {"VK_LEFTBRACE", KEY_LEFTBRACE},
    {"VK_RIGHTBRACE", KEY_RIGHTBRACE},
    {"VK_ENTER", KEY_ENTER},
    {"VK_SEMICOLON", KEY_SEMICOLON},
    {"VK_APOSTROPHE", KEY_APOSTROPHE},
    {"VK_GRAVE", KEY_GRAVE},
    {"VK_BACKSLASH", KEY_BACKSLASH},
    {"VK_COMMA", KEY_COMMA},
    {"VK_DOT", KEY_DOT},
    {"VK_SLASH", KEY_SLASH},
    {"VK_SPACE", KEY_SPACE},
    {"VK_CAPSLOCK", KEY_CAPSLOCK},
    {"VK_NUMLOCK", KEY_NUMLOCK},
    {"VK_SCROLLLOCK", KEY_SCROLLLOCK},
    {"VK_RESERVED", kNone},
    {"VK_KPASTERISK", KEY_KPASTERISK},
    {"VK_KP0", KEY_KP0},
    {"VK_KP1", KEY_KP1},
    {"VK_KP2", KEY_KP2},
    {"VK_KP3", KEY_KP3},
    {"VK_KP4", KEY_KP4},
    {"VK_KP5", KEY_KP5},
    {"VK_KP6", KEY_KP6},
    {"VK_KP7", KEY_KP7},
    {"VK_KP8", KEY_KP8},
    {"VK_KP9", KEY_KP9},
    {"VK_KPMINUS", KEY_KPMINUS},
    {"VK_KPPLUS", KEY_KPPLUS},
    {"VK_KPDOT", KEY_KPDOT},
    // Virtual-key rows.
    {"VK_F13", KEY_F13},
    {"VK_F14", KEY_F14},
    {"VK_F15", KEY_F15},
    {"VK_F16", KEY_F16},
    {"VK_F17", KEY_F17},
    {"VK_F18", KEY_F18},
    {"VK_F19", KEY_F19},
    {"VK_F20", KEY_F20},
    {"VK_F21", KEY_F21},
    {"VK_F22", KEY_F22},
    {"VK_F23", KEY_F23},
    {"VK_F24", KEY_F24},
    {"VK_LBUTTON", kNone},
    {"VK_RBUTTON", kNone},
    {"VK_MBUTTON", kNone},
    {"VK_XBUTTON1", kNone},
    {"VK_XBUTTON2", kNone},
    {"VK_CANCEL", KEY_CANCEL},
    {"VK_BACK", KEY_BACKSPACE},
    {"VK_CLEAR", KEY_CLEAR},
    {"VK_PAUSE", KEY_PAUSE},
    {"VK_CAPITAL", KEY_CAPSLOCK},
    {"VK_SELECT", KEY_SELECT},
    {"VK_PRINT", KEY_PRINT},
    {"VK_EXECUTE", kNone},
    {"VK_SNAPSHOT", KEY_SYSRQ},
    {"VK_INSERT", KEY_INSERT},
    {"VK_DELETE", KEY_DELETE},
    {"VK_HELP", KEY_HELP},
    {"VK_SCROLL", KEY_SCROLLLOCK},
    {"VK_LMENU", KEY_LEFTALT},
    {"VK_RMENU", KEY_RIGHTALT},
    {"VK_PAGEUP", KEY_PAGEUP},
    {"VK_PAGEDOWN", KEY_PAGEDOWN},
    {"VK_END", KEY_END},
    {"VK_HOME", KEY_HOME},
    {"VK_LEFT", KEY_LEFT},
    {"VK_UP", KEY_UP},
    {"VK_RIGHT", KEY_RIGHT},
    {"VK_DOWN", KEY_DOWN},
    {"VK_KANA", KEY_HANGEUL},
    {"VK_HANGUL", KEY_HANGEUL},
    {"VK_HANGUEL", KEY_HANGEUL},
    {"VK_JUNJA", kNone},
    {"VK_FINAL", kNone},
    {"VK_HANJA", KEY_HANJA},
    {"VK_KANJI", KEY_HANJA},
    {"VK_CONVERT", KEY_HENKAN},
    {"VK_NONCONVERT", KEY_MUHENKAN},
    {"VK_ACCEPT", kNone},
    {"VK_MODECHANGE", kNone},
    {"VK_PROCESSKEY", kNone},
    {"VK_BROWSER_BACK", KEY_BACK},
    {"VK_BROWSER_FORWARD", KEY_FORWARD},
    {"VK_BROWSER_REFRESH", KEY_REFRESH},
    {"VK_BROWSER_STOP", KEY_STOP},
    {"VK_BROWSER_SEARCH", KEY_SEARCH},
    {"VK_BROWSER_FAVORITES", KEY_BOOKMARKS},
    {"VK_BROWSER_HOME", KEY_HOMEPAGE},
    {"VK_VOLUME_MUTE", KEY_MUTE},
    {"VK_VOLUME_DOWN", KEY_VOLUMEDOWN},
    {"VK_VOLUME_UP", KEY_VOLUMEUP},
    {"VK_MEDIA_NEXT_TRACK", KEY_NEXTSONG},
    {"VK_MEDIA_PREV_TRACK", KEY_PREVIOUSSONG},
    {"VK_MEDIA_STOP", KEY_STOPCD},
    {"VK_MEDIA_PLAY_PAUSE", KEY_PLAYPAUSE},
    {"VK_LAUNCH_MAIL", KEY_MAIL},
    {"VK_LAUNCH_MEDIA_SELECT", KEY_MEDIA},
    {"VK_LAUNCH_APP1", KEY_COMPUTER},
    {"VK_LAUNCH_APP2", KEY_CALC},
    {"VK_OEM_1", KEY_SEMICOLON},
    {"VK_OEM_PLUS", KEY_EQUAL},
    {"VK_OEM_COMMA", KEY_COMMA},
    {"VK_OEM_MINUS", KEY_MINUS},
    {"VK_OEM_PERIOD", KEY_DOT},
    {"VK_OEM_2", KEY_SLASH},
    {"VK_OEM_3", KEY_GRAVE},
    {"VK_OEM_4", KEY_LEFTBRACE},
    {"VK_OEM_5", KEY_BACKSLASH},
    {"VK_OEM_6", KEY_RIGHTBRACE},
    {"VK_OEM_7", KEY_APOSTROPHE},
    {"VK_OEM_8", kNone},
    {"VK_OEM_102", KEY_102ND},
    {"VK_OEM_CLEAR", KEY_CLEAR},
    {"VK_PACKET", kNone},
    {"VK_ATTN", kNone},
    {"VK_CRSEL", kNone},
    {"VK_EXSEL", kNone},
    {"VK_EREOF", kNone},
    {"VK_PLAY", KEY_PLAY},
    {"VK_ZOOM", KEY_ZOOM},
    {"VK_NONAME", kNone},
    {"VK_PA1", kNone},
};

TEST(LinuxKeyFor, EveryRowOfTheKeyTable) {
  std::set<uint16_t> declared(LinuxKeysUsed().begin(), LinuxKeysUsed().end());
  std::set<std::string> seen;
  for (const KeyRow& row : KeyTableRows()) {
    std::string name(row.name);
    seen.insert(name);
    auto expected = kExpected.find(name);
    ASSERT_NE(expected, kExpected.end()) << name << " is missing from this test's list";
    for (bool up : {false, true}) {
      KeyEvent event = KeyEventFor(row.code, up);
      std::optional<uint16_t> key = LinuxKeyFor(event);
      EXPECT_EQ(IsKeyUp(event), up) << name;
      if (expected->second == kNone) {
        EXPECT_EQ(key, std::nullopt) << name;
      } else {
        EXPECT_EQ(key, expected->second) << name << (up ? " up" : " down");
        // A key the virtual keyboard does not declare is dropped by the kernel.
        EXPECT_TRUE(declared.count(expected->second)) << name << " is not declared";
      }
    }
  }
  EXPECT_EQ(seen.size(), kExpected.size()) << "this test lists names the key table lacks";
}

TEST(LinuxKeyFor, ScanCodes) {
  struct Case {
    KeyEvent event;
    int key;
  };
  const Case cases[] = {
      // Only the low seven bits name the key: the break bit the program sets
      // on every scan code changes nothing.
      {{0x1E, 0x9E, 0x8, 0}, KEY_A},
      {{0x1E, 0x1E, 0x8, 0}, KEY_A},
      {{0x00, 0x9E, 0xA, 0}, KEY_A},  // the scan code counts, not bVk
      {{0x4B, 0xCB, 0x8, 0}, KEY_KP4},
      {{0x55, 0x55, 0x8, 0}, kNone},  // 55 is no key
      // Without the scan-code flag bVk is a virtual key and bScan is ignored.
      {{0x1E, 0x9E, 0x0, 0}, kNone},
      {{0x41, 0x9E, 0x0, 0}, KEY_A},
  };
  for (const Case& c : cases) {
    std::optional<uint16_t> key = LinuxKeyFor(c.event);
    if (c.key == kNone) {
      EXPECT_EQ(key, std::nullopt) << int{c.event.vk} << " " << int{c.event.scan};
    } else {
      EXPECT_EQ(key, c.key) << int{c.event.vk} << " " << int{c.event.scan};
    }
  }
}

TEST(LinuxKeysUsed, AscendingAndDistinctWithinTheKernelsRange) {
  auto keys = LinuxKeysUsed();
  ASSERT_FALSE(keys.empty());
  EXPECT_TRUE(std::adjacent_find(keys.begin(), keys.end(), std::greater_equal<>()) == keys.end());
  EXPECT_GT(keys.front(), KEY_RESERVED);
  EXPECT_LE(keys.back(), KEY_MAX);
}

}  // namespace
}  // namespace tavrelin::keys
