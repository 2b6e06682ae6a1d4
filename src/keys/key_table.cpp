// KeyTable: the 187 rows, as a constant array, and a name-sorted copy of it
// made by the compiler, so the table exists before the first line of the
// program runs and a lookup is a binary search.
#include "keys/key_table.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace tavrelin::keys {
namespace {

// kRows: scan-code rows carry the PC set-1 make code; virtual-key rows carry
// the Windows virtual-key code plus 0xFFF (noted beside each group).
constexpr KeyRow kRows[] = {
    // Aliases of punctuation keys.
    {"VK_SP1", 0x29},
    {"VK_SP2", 0x0C},
    {"VK_SP3", 0x0D},
    {"VK_SP4", 0x1A},
    {"VK_SP5", 0x1B},
    {"VK_SP6", 0x27},
    {"VK_SP7", 0x28},
    {"VK_SP8", 0x2B},
    {"VK_SP9", 0x33},
    {"VK_SP10", 0x34},
    {"VK_SP11", 0x35},
    {"VK_SP12", 0x56},
    // Escape and digits.
    {"VK_ESC", 0x01},
    {"VK_1", 0x02},
    {"VK_2", 0x03},
    {"VK_3", 0x04},
    {"VK_4", 0x05},
    {"VK_5", 0x06},
    {"VK_6", 0x07},
    {"VK_7", 0x08},
    {"VK_8", 0x09},
    {"VK_9", 0x0A},
    {"VK_0", 0x0B},
    // Letters.
    {"VK_Q", 0x10},
    {"VK_W", 0x11},
    {"VK_E", 0x12},
    {"VK_R", 0x13},
    {"VK_T", 0x14},
    {"VK_Y", 0x15},
    {"VK_U", 0x16},
    {"VK_I", 0x17},
    {"VK_O", 0x18},
    {"VK_P", 0x19},
    {"VK_A", 0x1E},
    {"VK_S", 0x1F},
    {"VK_D", 0x20},
    {"VK_F", 0x21},
    {"VK_G", 0x22},
    {"VK_H", 0x23},
    {"VK_J", 0x24},
    {"VK_K", 0x25},
    {"VK_L", 0x26},
    {"VK_Z", 0x2C},
    {"VK_X", 0x2D},
    {"VK_C", 0x2E},
    {"VK_V", 0x2F},
    {"VK_B", 0x30},
    {"VK_N", 0x31},
    {"VK_M", 0x32},
    // Function keys F1 to F12 (scan codes).
    {"VK_F1", 0x3B},
    {"VK_F2", 0x3C},
    {"VK_F3", 0x3D},
    {"VK_F4", 0x3E},
    {"VK_F5", 0x3F},
    {"VK_F6", 0x40},
    {"VK_F7", 0x41},
    {"VK_F8", 0x42},
    {"VK_F9", 0x43},
    {"VK_F10", 0x44},
    {"VK_F11", 0x57},
    {"VK_F12", 0x58},
    // Punctuation, editing and space.
    {"VK_MINUS", 0x0C},
    {"VK_EQUAL", 0x0D},
    {"VK_BACKSPACE", 0x0E},
    {"VK_TAB", 0x0F},
    {"VK_LEFTBRACE", 0x1A},
    {"VK_RIGHTBRACE", 0x1B},
    {"VK_ENTER", 0x1C},
    {"VK_SEMICOLON", 0x27},
    {"VK_APOSTROPHE", 0x28},
    {"VK_GRAVE", 0x29},
    {"VK_BACKSLASH", 0x2B},
    {"VK_COMMA", 0x33},
    {"VK_DOT", 0x34},
    {"VK_SLASH", 0x35},
    {"VK_SPACE", 0x39},
    // Locks and the reserved code.
    {"VK_CAPSLOCK", 0x3A},
    {"VK_NUMLOCK", 0x45},
    {"VK_SCROLLLOCK", 0x46},
    {"VK_RESERVED", 0x00},
    // Keypad.
    {"VK_KPASTERISK", 0x37},
    {"VK_KP0", 0x52},
    {"VK_KP1", 0x4F},
    {"VK_KP2", 0x50},
    {"VK_KP3", 0x51},
    {"VK_KP4", 0x4B},
    {"VK_KP5", 0x4C},
    {"VK_KP6", 0x4D},
    {"VK_KP7", 0x47},
    {"VK_KP8", 0x48},
    {"VK_KP9", 0x49},
    {"VK_KPMINUS", 0x4A},
    {"VK_KPPLUS", 0x4E},
    {"VK_KPDOT", 0x53},

    // Function keys F13 to F24 (virtual keys 0x7C to 0x87).
    {"VK_F13", 0x107B},
    {"VK_F14", 0x107C},
    {"VK_F15", 0x107D},
    {"VK_F16", 0x107E},
    {"VK_F17", 0x107F},
    {"VK_F18", 0x1080},
    {"VK_F19", 0x1081},
    {"VK_F20", 0x1082},
    {"VK_F21", 0x1083},
    {"VK_F22", 0x1084},
    {"VK_F23", 0x1085},
    {"VK_F24", 0x1086},
    // Mouse buttons (virtual keys 0x01, 0x02, 0x04 to 0x06).
    {"VK_LBUTTON", 0x1000},
    {"VK_RBUTTON", 0x1001},
    {"VK_MBUTTON", 0x1003},
    {"VK_XBUTTON1", 0x1004},
    {"VK_XBUTTON2", 0x1005},
    // Control and editing keys.
    {"VK_CANCEL", 0x1002},
    {"VK_BACK", 0x1007},
    {"VK_CLEAR", 0x100B},
    {"VK_PAUSE", 0x1012},
    {"VK_CAPITAL", 0x1013},
    {"VK_SELECT", 0x1028},
    {"VK_PRINT", 0x1029},
    {"VK_EXECUTE", 0x102A},
    {"VK_SNAPSHOT", 0x102B},
    {"VK_INSERT", 0x102C},
    {"VK_DELETE", 0x102D},
    {"VK_HELP", 0x102E},
    {"VK_SCROLL", 0x1090},
    {"VK_LMENU", 0x10A3},
    {"VK_RMENU", 0x10A4},
    // Navigation (virtual keys 0x21 to 0x28).
    {"VK_PAGEUP", 0x1020},
    {"VK_PAGEDOWN", 0x1021},
    {"VK_END", 0x1022},
    {"VK_HOME", 0x1023},
    {"VK_LEFT", 0x1024},
    {"VK_UP", 0x1025},
    {"VK_RIGHT", 0x1026},
    {"VK_DOWN", 0x1027},
    // Input-method keys; KANA/HANGUL/HANGUEL and HANJA/KANJI share a key.
    {"VK_KANA", 0x1014},
    {"VK_HANGUL", 0x1014},
    {"VK_HANGUEL", 0x1014},
    {"VK_JUNJA", 0x1016},
    {"VK_FINAL", 0x1017},
    {"VK_HANJA", 0x1018},
    {"VK_KANJI", 0x1018},
    {"VK_CONVERT", 0x101B},
    {"VK_NONCONVERT", 0x101C},
    {"VK_ACCEPT", 0x101D},
    {"VK_MODECHANGE", 0x101E},
    {"VK_PROCESSKEY", 0x10E4},
    // Browser keys (virtual keys 0xA6 to 0xAC).
    {"VK_BROWSER_BACK", 0x10A5},
    {"VK_BROWSER_FORWARD", 0x10A6},
    {"VK_BROWSER_REFRESH", 0x10A7},
    {"VK_BROWSER_STOP", 0x10A8},
    {"VK_BROWSER_SEARCH", 0x10A9},
    {"VK_BROWSER_FAVORITES", 0x10AA},
    {"VK_BROWSER_HOME", 0x10AB},
    // Volume and media keys (virtual keys 0xAD to 0xB3).
    {"VK_VOLUME_MUTE", 0x10AC},
    {"VK_VOLUME_DOWN", 0x10AD},
    {"VK_VOLUME_UP", 0x10AE},
    {"VK_MEDIA_NEXT_TRACK", 0x10AF},
    {"VK_MEDIA_PREV_TRACK", 0x10B0},
    {"VK_MEDIA_STOP", 0x10B1},
    {"VK_MEDIA_PLAY_PAUSE", 0x10B2},
    // Launch keys (virtual keys 0xB4 to 0xB7).
    {"VK_LAUNCH_MAIL", 0x10B3},
    {"VK_LAUNCH_MEDIA_SELECT", 0x10B4},
    {"VK_LAUNCH_APP1", 0x10B5},
    {"VK_LAUNCH_APP2", 0x10B6},
    // OEM keys.
    {"VK_OEM_1", 0x10B9},
    {"VK_OEM_PLUS", 0x10BA},
    {"VK_OEM_COMMA", 0x10BB},
    {"VK_OEM_MINUS", 0x10BC},
    {"VK_OEM_PERIOD", 0x10BD},
    {"VK_OEM_2", 0x10BE},
    {"VK_OEM_3", 0x10BF},
    {"VK_OEM_4", 0x10DA},
    {"VK_OEM_5", 0x10DB},
    {"VK_OEM_6", 0x10DC},
    {"VK_OEM_7", 0x10DD},
    {"VK_OEM_8", 0x10DE},
    {"VK_OEM_102", 0x10E1},
    {"VK_OEM_CLEAR", 0x10FD},
    // Other keys.
    {"VK_PACKET", 0x10E6},
    {"VK_ATTN", 0x10F5},
    {"VK_CRSEL", 0x10F6},
    {"VK_EXSEL", 0x10F7},
    {"VK_EREOF", 0x10F8},
    {"VK_PLAY", 0x10F9},
    {"VK_ZOOM", 0x10FA},
    {"VK_NONAME", 0x10FB},
    {"VK_PA1", 0x10FC},
};

constexpr std::size_t kRowCount = std::size(kRows);
static_assert(kRowCount == 187);

constexpr bool ByName(const KeyRow& a, const KeyRow& b) { return a.name < b.name; }

// SortedByName returns the rows ordered by name, for the binary search.
constexpr std::array<KeyRow, kRowCount> SortedByName() {
  std::array<KeyRow, kRowCount> rows{};
  std::copy(std::begin(kRows), std::end(kRows), rows.begin());
  std::sort(rows.begin(), rows.end(), ByName);
  return rows;
}

constexpr std::array<KeyRow, kRowCount> kByName = SortedByName();

// WellFormed: every name is distinct and begins with "VK_", and every code is
// a scan code up to 0x58 or a virtual key 0x01 to 0xFE.
constexpr bool WellFormed() {
  for (std::size_t i = 0; i < kRowCount; ++i) {
    const KeyRow& row = kByName[i];
    if (!row.name.starts_with("VK_")) return false;
    if (i > 0 && kByName[i - 1].name == row.name) return false;
    bool scan = row.code >= 0x00 && row.code <= 0x58;
    bool virt = row.code >= 0x1000 && row.code <= 0x10FD;
    if (!scan && !virt) return false;
  }
  return true;
}
static_assert(WellFormed());

}  // namespace

std::optional<KeyCode> LookupKey(std::string_view name) {
  auto it = std::lower_bound(kByName.begin(), kByName.end(), KeyRow{name, 0}, ByName);
  if (it == kByName.end() || it->name != name) return std::nullopt;
  return it->code;
}

std::span<const KeyRow> KeyTableRows() { return kRows; }

}  // namespace tavrelin::keys
