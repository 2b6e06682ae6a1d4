// Linux key codes: the tables from PC set-1 scan codes and from Windows
// virtual-key codes to the kernel's KEY_* codes.
#include "keys/backends/key_codes_linux.h"

#include <linux/input-event-codes.h>

#include <algorithm>
#include <array>
#include <cstddef>

namespace tavrelin::keys {
namespace {

struct CodePair {
  uint8_t from;
  uint16_t key;
};

// kScanCodes: set-1 make codes without a prefix. The kernel numbers the keys
// of the original PC keyboard by these very codes (1 to 88).
constexpr CodePair kScanCodes[] = {
    {0x01, KEY_ESC},
    {0x02, KEY_1},
    {0x03, KEY_2},
    {0x04, KEY_3},
    {0x05, KEY_4},
    {0x06, KEY_5},
    {0x07, KEY_6},
    {0x08, KEY_7},
    {0x09, KEY_8},
    {0x0A, KEY_9},
    {0x0B, KEY_0},
    {0x0C, KEY_MINUS},
    {0x0D, KEY_EQUAL},
    {0x0E, KEY_BACKSPACE},
    {0x0F, KEY_TAB},
    {0x10, KEY_Q},
    {0x11, KEY_W},
    {0x12, KEY_E},
    {0x13, KEY_R},
    {0x14, KEY_T},
    {0x15, KEY_Y},
    {0x16, KEY_U},
    {0x17, KEY_I},
    {0x18, KEY_O},
    {0x19, KEY_P},
    {0x1A, KEY_LEFTBRACE},
    {0x1B, KEY_RIGHTBRACE},
    {0x1C, KEY_ENTER},
    {0x1D, KEY_LEFTCTRL},
    {0x1E, KEY_A},
    {0x1F, KEY_S},
    {0x20, KEY_D},
    {0x21, KEY_F},
    {0x22, KEY_G},
    {0x23, KEY_H},
    {0x24, KEY_J},
    {0x25, KEY_K},
    {0x26, KEY_L},
    {0x27, KEY_SEMICOLON},
    {0x28, KEY_APOSTROPHE},
    {0x29, KEY_GRAVE},
    {0x2A, KEY_LEFTSHIFT},
    {0x2B, KEY_BACKSLASH},
    {0x2C, KEY_Z},
    {0x2D, KEY_X},
    {0x2E, KEY_C},
    {0x2F, KEY_V},
    {0x30, KEY_B},
    {0x31, KEY_N},
    {0x32, KEY_M},
    {0x33, KEY_COMMA},
    {0x34, KEY_DOT},
    {0x35, KEY_SLASH},
    {0x36, KEY_RIGHTSHIFT},
    {0x37, KEY_KPASTERISK},
    {0x38, KEY_LEFTALT},
    {0x39, KEY_SPACE},
    {0x3A, KEY_CAPSLOCK},
    {0x3B, KEY_F1},
    {0x3C, KEY_F2},
    {0x3D, KEY_F3},
    {0x3E, KEY_F4},
    {0x3F, KEY_F5},
    {0x40, KEY_F6},
    {0x41, KEY_F7},
    {0x42, KEY_F8},
    {0x43, KEY_F9},
    {0x44, KEY_F10},
    {0x45, KEY_NUMLOCK},
    {0x46, KEY_SCROLLLOCK},
    {0x47, KEY_KP7},
    {0x48, KEY_KP8},
    {0x49, KEY_KP9},
    {0x4A, KEY_KPMINUS},
    {0x4B, KEY_KP4},
    {0x4C, KEY_KP5},
    {0x4D, KEY_KP6},
    {0x4E, KEY_KPPLUS},
    {0x4F, KEY_KP1},
    {0x50, KEY_KP2},
    {0x51, KEY_KP3},
    {0x52, KEY_KP0},
    {0x53, KEY_KPDOT},
    {0x54, KEY_SYSRQ},  // Alt+Print Screen
    {0x56, KEY_102ND},
    {0x57, KEY_F11},
    {0x58, KEY_F12},
    // Later keyboards: keypad equals, F13 to F24, and the Japanese and
    // Brazilian keys.
    {0x59, KEY_KPEQUAL},
    {0x64, KEY_F13},
    {0x65, KEY_F14},
    {0x66, KEY_F15},
    {0x67, KEY_F16},
    {0x68, KEY_F17},
    {0x69, KEY_F18},
    {0x6A, KEY_F19},
    {0x6B, KEY_F20},
    {0x6C, KEY_F21},
    {0x6D, KEY_F22},
    {0x6E, KEY_F23},
    {0x70, KEY_KATAKANAHIRAGANA},
    {0x73, KEY_RO},
    {0x76, KEY_F24},
    {0x79, KEY_HENKAN},
    {0x7B, KEY_MUHENKAN},
    {0x7D, KEY_YEN},
};

// kVirtualKeys: Windows virtual-key codes. The OEM keys are those of a US
// layout. The virtual keys of the key table missing here have no Linux key
// and are skipped (README, Linux, names them): the mouse buttons, the
// input-method modes and requests, VK_EXECUTE, VK_OEM_8, VK_PACKET,
// VK_NONAME and the terminal keys. The launch keys are what Linux calls the PC keys that Windows
// gives these virtual keys (E0 6B My Computer, E0 21 Calculator, E0 6D Media).
constexpr CodePair kVirtualKeys[] = {
    {0x03, KEY_CANCEL},     // VK_CANCEL (Ctrl+Break)
    {0x08, KEY_BACKSPACE},  // VK_BACK
    {0x09, KEY_TAB},        // VK_TAB
    {0x0C, KEY_CLEAR},      // VK_CLEAR
    {0x0D, KEY_ENTER},      // VK_RETURN
    {0x10, KEY_LEFTSHIFT},  // VK_SHIFT
    {0x11, KEY_LEFTCTRL},   // VK_CONTROL
    {0x12, KEY_LEFTALT},    // VK_MENU
    {0x13, KEY_PAUSE},      // VK_PAUSE
    {0x14, KEY_CAPSLOCK},   // VK_CAPITAL
    {0x15, KEY_HANGEUL},    // VK_KANA, VK_HANGUL: the Korean layout's toggle
    {0x19, KEY_HANJA},      // VK_HANJA, VK_KANJI
    {0x1B, KEY_ESC},        // VK_ESCAPE
    {0x1C, KEY_HENKAN},     // VK_CONVERT
    {0x1D, KEY_MUHENKAN},   // VK_NONCONVERT
    {0x20, KEY_SPACE},      // VK_SPACE
    {0x21, KEY_PAGEUP},     // VK_PRIOR
    {0x22, KEY_PAGEDOWN},   // VK_NEXT
    {0x23, KEY_END},        // VK_END
    {0x24, KEY_HOME},       // VK_HOME
    {0x25, KEY_LEFT},       // VK_LEFT
    {0x26, KEY_UP},         // VK_UP
    {0x27, KEY_RIGHT},      // VK_RIGHT
    {0x28, KEY_DOWN},       // VK_DOWN
    {0x29, KEY_SELECT},     // VK_SELECT
    {0x2A, KEY_PRINT},      // VK_PRINT
    {0x2C, KEY_SYSRQ},      // VK_SNAPSHOT (Print Screen)
    {0x2D, KEY_INSERT},     // VK_INSERT
    {0x2E, KEY_DELETE},     // VK_DELETE
    {0x2F, KEY_HELP},       // VK_HELP
    {0x30, KEY_0},          // '0' to '9'
    {0x31, KEY_1},
    {0x32, KEY_2},
    {0x33, KEY_3},
    {0x34, KEY_4},
    {0x35, KEY_5},
    {0x36, KEY_6},
    {0x37, KEY_7},
    {0x38, KEY_8},
    {0x39, KEY_9},
    {0x41, KEY_A},  // 'A' to 'Z'
    {0x42, KEY_B},
    {0x43, KEY_C},
    {0x44, KEY_D},
    {0x45, KEY_E},
    {0x46, KEY_F},
    {0x47, KEY_G},
    {0x48, KEY_H},
    {0x49, KEY_I},
    {0x4A, KEY_J},
    {0x4B, KEY_K},
    {0x4C, KEY_L},
    {0x4D, KEY_M},
    {0x4E, KEY_N},
    {0x4F, KEY_O},
    {0x50, KEY_P},
    {0x51, KEY_Q},
    {0x52, KEY_R},
    {0x53, KEY_S},
    {0x54, KEY_T},
    {0x55, KEY_U},
    {0x56, KEY_V},
    {0x57, KEY_W},
    {0x58, KEY_X},
    {0x59, KEY_Y},
    {0x5A, KEY_Z},
    {0x5B, KEY_LEFTMETA},   // VK_LWIN
    {0x5C, KEY_RIGHTMETA},  // VK_RWIN
    {0x5D, KEY_COMPOSE},    // VK_APPS (the menu key)
    {0x5F, KEY_SLEEP},      // VK_SLEEP
    {0x60, KEY_KP0},        // VK_NUMPAD0 to VK_NUMPAD9
    {0x61, KEY_KP1},
    {0x62, KEY_KP2},
    {0x63, KEY_KP3},
    {0x64, KEY_KP4},
    {0x65, KEY_KP5},
    {0x66, KEY_KP6},
    {0x67, KEY_KP7},
    {0x68, KEY_KP8},
    {0x69, KEY_KP9},
    {0x6A, KEY_KPASTERISK},  // VK_MULTIPLY
    {0x6B, KEY_KPPLUS},      // VK_ADD
    {0x6C, KEY_KPCOMMA},     // VK_SEPARATOR
    {0x6D, KEY_KPMINUS},     // VK_SUBTRACT
    {0x6E, KEY_KPDOT},       // VK_DECIMAL
    {0x6F, KEY_KPSLASH},     // VK_DIVIDE
    {0x70, KEY_F1},          // VK_F1 to VK_F24
    {0x71, KEY_F2},
    {0x72, KEY_F3},
    {0x73, KEY_F4},
    {0x74, KEY_F5},
    {0x75, KEY_F6},
    {0x76, KEY_F7},
    {0x77, KEY_F8},
    {0x78, KEY_F9},
    {0x79, KEY_F10},
    {0x7A, KEY_F11},
    {0x7B, KEY_F12},
    {0x7C, KEY_F13},
    {0x7D, KEY_F14},
    {0x7E, KEY_F15},
    {0x7F, KEY_F16},
    {0x80, KEY_F17},
    {0x81, KEY_F18},
    {0x82, KEY_F19},
    {0x83, KEY_F20},
    {0x84, KEY_F21},
    {0x85, KEY_F22},
    {0x86, KEY_F23},
    {0x87, KEY_F24},
    {0x90, KEY_NUMLOCK},       // VK_NUMLOCK
    {0x91, KEY_SCROLLLOCK},    // VK_SCROLL
    {0xA0, KEY_LEFTSHIFT},     // VK_LSHIFT
    {0xA1, KEY_RIGHTSHIFT},    // VK_RSHIFT
    {0xA2, KEY_LEFTCTRL},      // VK_LCONTROL
    {0xA3, KEY_RIGHTCTRL},     // VK_RCONTROL
    {0xA4, KEY_LEFTALT},       // VK_LMENU
    {0xA5, KEY_RIGHTALT},      // VK_RMENU
    {0xA6, KEY_BACK},          // VK_BROWSER_BACK
    {0xA7, KEY_FORWARD},       // VK_BROWSER_FORWARD
    {0xA8, KEY_REFRESH},       // VK_BROWSER_REFRESH
    {0xA9, KEY_STOP},          // VK_BROWSER_STOP
    {0xAA, KEY_SEARCH},        // VK_BROWSER_SEARCH
    {0xAB, KEY_BOOKMARKS},     // VK_BROWSER_FAVORITES
    {0xAC, KEY_HOMEPAGE},      // VK_BROWSER_HOME
    {0xAD, KEY_MUTE},          // VK_VOLUME_MUTE
    {0xAE, KEY_VOLUMEDOWN},    // VK_VOLUME_DOWN
    {0xAF, KEY_VOLUMEUP},      // VK_VOLUME_UP
    {0xB0, KEY_NEXTSONG},      // VK_MEDIA_NEXT_TRACK
    {0xB1, KEY_PREVIOUSSONG},  // VK_MEDIA_PREV_TRACK
    {0xB2, KEY_STOPCD},        // VK_MEDIA_STOP
    {0xB3, KEY_PLAYPAUSE},     // VK_MEDIA_PLAY_PAUSE
    {0xB4, KEY_MAIL},          // VK_LAUNCH_MAIL
    {0xB5, KEY_MEDIA},         // VK_LAUNCH_MEDIA_SELECT
    {0xB6, KEY_COMPUTER},      // VK_LAUNCH_APP1
    {0xB7, KEY_CALC},          // VK_LAUNCH_APP2
    {0xBA, KEY_SEMICOLON},     // VK_OEM_1: ;:
    {0xBB, KEY_EQUAL},         // VK_OEM_PLUS: =+
    {0xBC, KEY_COMMA},         // VK_OEM_COMMA: ,<
    {0xBD, KEY_MINUS},         // VK_OEM_MINUS: -_
    {0xBE, KEY_DOT},           // VK_OEM_PERIOD: .>
    {0xBF, KEY_SLASH},         // VK_OEM_2: /?
    {0xC0, KEY_GRAVE},         // VK_OEM_3: `~
    {0xDB, KEY_LEFTBRACE},     // VK_OEM_4: [{
    {0xDC, KEY_BACKSLASH},     // VK_OEM_5: \|
    {0xDD, KEY_RIGHTBRACE},    // VK_OEM_6: ]}
    {0xDE, KEY_APOSTROPHE},    // VK_OEM_7: '"
    {0xE2, KEY_102ND},         // VK_OEM_102: the extra key of 102-key keyboards
    {0xFA, KEY_PLAY},          // VK_PLAY
    {0xFB, KEY_ZOOM},          // VK_ZOOM
    {0xFE, KEY_CLEAR},         // VK_OEM_CLEAR
};

std::optional<uint16_t> Find(std::span<const CodePair> table, uint8_t from) {
  auto it = std::find_if(table.begin(), table.end(),
                         [from](const CodePair& p) { return p.from == from; });
  if (it == table.end()) return std::nullopt;
  return it->key;
}

// AllKeys collects the distinct KEY_* codes of the two tables, ascending.
constexpr auto AllKeys() {
  std::array<bool, KEY_MAX + 1> used{};
  for (const CodePair& p : kScanCodes) used[p.key] = true;
  for (const CodePair& p : kVirtualKeys) used[p.key] = true;
  size_t count = 0;
  for (bool u : used) count += u;
  return std::pair{used, count};
}

constexpr size_t kKeyCount = AllKeys().second;

constexpr std::array<uint16_t, kKeyCount> kAllKeys = [] {
  std::array<uint16_t, kKeyCount> keys{};
  auto [used, count] = AllKeys();
  size_t n = 0;
  for (size_t code = 0; code < used.size(); ++code) {
    if (used[code]) keys[n++] = static_cast<uint16_t>(code);
  }
  return keys;
}();

}  // namespace

std::optional<uint16_t> LinuxKeyFor(const KeyEvent& event) {
  if (!(event.flags & kScanCodeFlag)) return Find(kVirtualKeys, event.vk);
  // The low seven bits are the make code; the eighth is set-1's break bit,
  // which says no more than the key-up flag (and is set on downs as well).
  // The program never sets the extended-key flag (an E0 prefix), so every
  // scan code is one of the plain set.
  return Find(kScanCodes, event.scan & 0x7F);
}

bool IsKeyUp(const KeyEvent& event) { return event.flags & kKeyUpFlag; }

std::span<const uint16_t> LinuxKeysUsed() { return kAllKeys; }

}  // namespace tavrelin::keys
