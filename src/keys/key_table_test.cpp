// Tests of the key table against an independently written list of its rows:
// scan-code keys by their scan code, virtual keys by their virtual-key code.
#include "keys/key_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace tavrelin::keys {
namespace {

struct Expected {
  const char* name;
  int value;
};

// Scan-code keys: the key code is the scan code.
const std::vector<Expected> kScanKeys = {
    {"VK_SP1", 0x29},        {"VK_SP2", 0x0C},      {"VK_SP3", 0x0D},
    {"VK_SP4", 0x1A},        {"VK_SP5", 0x1B},      {"VK_SP6", 0x27},
    {"VK_SP7", 0x28},        {"VK_SP8", 0x2B},      {"VK_SP9", 0x33},
    {"VK_SP10", 0x34},       {"VK_SP11", 0x35},     {"VK_SP12", 0x56},
    {"VK_ESC", 0x01},        {"VK_1", 0x02},        {"VK_2", 0x03},
    {"VK_3", 0x04},          {"VK_4", 0x05},        {"VK_5", 0x06},
    {"VK_6", 0x07},          {"VK_7", 0x08},        {"VK_8", 0x09},
    {"VK_9", 0x0A},          {"VK_0", 0x0B},        {"VK_Q", 0x10},
    {"VK_W", 0x11},          {"VK_E", 0x12},        {"VK_R", 0x13},
    {"VK_T", 0x14},          {"VK_Y", 0x15},        {"VK_U", 0x16},
    {"VK_I", 0x17},          {"VK_O", 0x18},        {"VK_P", 0x19},
    {"VK_A", 0x1E},          {"VK_S", 0x1F},        {"VK_D", 0x20},
    {"VK_F", 0x21},          {"VK_G", 0x22},        {"VK_H", 0x23},
    {"VK_J", 0x24},          {"VK_K", 0x25},        {"VK_L", 0x26},
    {"VK_Z", 0x2C},          {"VK_X", 0x2D},        {"VK_C", 0x2E},
    {"VK_V", 0x2F},          {"VK_B", 0x30},        {"VK_N", 0x31},
    {"VK_M", 0x32},          {"VK_F1", 0x3B},       {"VK_F2", 0x3C},
    {"VK_F3", 0x3D},         {"VK_F4", 0x3E},       {"VK_F5", 0x3F},
    {"VK_F6", 0x40},         {"VK_F7", 0x41},       {"VK_F8", 0x42},
    {"VK_F9", 0x43},         {"VK_F10", 0x44},      {"VK_F11", 0x57},
    {"VK_F12", 0x58},        {"VK_MINUS", 0x0C},    {"VK_EQUAL", 0x0D},
    {"VK_BACKSPACE", 0x0E},  {"VK_TAB", 0x0F},      {"VK_LEFTBRACE", 0x1A},
    {"VK_RIGHTBRACE", 0x1B}, {"VK_ENTER", 0x1C},    {"VK_SEMICOLON", 0x27},
    {"VK_APOSTROPHE", 0x28}, {"VK_GRAVE", 0x29},    {"VK_BACKSLASH", 0x2B},
    {"VK_COMMA", 0x33},      {"VK_DOT", 0x34},      {"VK_SLASH", 0x35},
    {"VK_SPACE", 0x39},      {"VK_CAPSLOCK", 0x3A}, {"VK_NUMLOCK", 0x45},
    {"VK_SCROLLLOCK", 0x46}, {"VK_RESERVED", 0x00}, {"VK_KPASTERISK", 0x37},
    {"VK_KP0", 0x52},        {"VK_KP1", 0x4F},      {"VK_KP2", 0x50},
    {"VK_KP3", 0x51},        {"VK_KP4", 0x4B},      {"VK_KP5", 0x4C},
    {"VK_KP6", 0x4D},        {"VK_KP7", 0x47},      {"VK_KP8", 0x48},
    {"VK_KP9", 0x49},        {"VK_KPMINUS", 0x4A},  {"VK_KPPLUS", 0x4E},
    {"VK_KPDOT", 0x53},
};

// Virtual keys: the key code is the virtual-key code plus 0xFFF.
const std::vector<Expected> kVirtualKeys = {
    {"VK_F13", 0x7C},
    {"VK_F14", 0x7D},
    {"VK_F15", 0x7E},
    {"VK_F16", 0x7F},
    {"VK_F17", 0x80},
    {"VK_F18", 0x81},
    {"VK_F19", 0x82},
    {"VK_F20", 0x83},
    {"VK_F21", 0x84},
    {"VK_F22", 0x85},
    {"VK_F23", 0x86},
    {"VK_F24", 0x87},
    {"VK_LBUTTON", 0x01},
    {"VK_RBUTTON", 0x02},
    {"VK_MBUTTON", 0x04},
    {"VK_XBUTTON1", 0x05},
    {"VK_XBUTTON2", 0x06},
    {"VK_CANCEL", 0x03},
    {"VK_BACK", 0x08},
    {"VK_CLEAR", 0x0C},
    {"VK_PAUSE", 0x13},
    {"VK_CAPITAL", 0x14},
    {"VK_SELECT", 0x29},
    {"VK_PRINT", 0x2A},
    {"VK_EXECUTE", 0x2B},
    {"VK_SNAPSHOT", 0x2C},
    {"VK_INSERT", 0x2D},
    {"VK_DELETE", 0x2E},
    {"VK_HELP", 0x2F},
    {"VK_SCROLL", 0x91},
    {"VK_LMENU", 0xA4},
    {"VK_RMENU", 0xA5},
    {"VK_PAGEUP", 0x21},
    {"VK_PAGEDOWN", 0x22},
    {"VK_END", 0x23},
    {"VK_HOME", 0x24},
    {"VK_LEFT", 0x25},
    {"VK_UP", 0x26},
    {"VK_RIGHT", 0x27},
    {"VK_DOWN", 0x28},
    {"VK_KANA", 0x15},
    {"VK_HANGUL", 0x15},
    {"VK_HANGUEL", 0x15},
    {"VK_JUNJA", 0x17},
    {"VK_FINAL", 0x18},
    {"VK_HANJA", 0x19},
    {"VK_KANJI", 0x19},
    {"VK_CONVERT", 0x1C},
    {"VK_NONCONVERT", 0x1D},
    {"VK_ACCEPT", 0x1E},
    {"VK_MODECHANGE", 0x1F},
    {"VK_PROCESSKEY", 0xE5},
    {"VK_BROWSER_BACK", 0xA6},
    {"VK_BROWSER_FORWARD", 0xA7},
    {"VK_BROWSER_REFRESH", 0xA8},
    {"VK_BROWSER_STOP", 0xA9},
    {"VK_BROWSER_SEARCH", 0xAA},
    {"VK_BROWSER_FAVORITES", 0xAB},
    {"VK_BROWSER_HOME", 0xAC},
    {"VK_VOLUME_MUTE", 0xAD},
    {"VK_VOLUME_DOWN", 0xAE},
    {"VK_VOLUME_UP", 0xAF},
    {"VK_MEDIA_NEXT_TRACK", 0xB0},
    {"VK_MEDIA_PREV_TRACK", 0xB1},
    {"VK_MEDIA_STOP", 0xB2},
    {"VK_MEDIA_PLAY_PAUSE", 0xB3},
    {"VK_LAUNCH_MAIL", 0xB4},
    {"VK_LAUNCH_MEDIA_SELECT", 0xB5},
    {"VK_LAUNCH_APP1", 0xB6},
    {"VK_LAUNCH_APP2", 0xB7},
    {"VK_OEM_1", 0xBA},
    {"VK_OEM_PLUS", 0xBB},
    {"VK_OEM_COMMA", 0xBC},
    {"VK_OEM_MINUS", 0xBD},
    {"VK_OEM_PERIOD", 0xBE},
    {"VK_OEM_2", 0xBF},
    {"VK_OEM_3", 0xC0},
    {"VK_OEM_4", 0xDB},
    {"VK_OEM_5", 0xDC},
    {"VK_OEM_6", 0xDD},
    {"VK_OEM_7", 0xDE},
    {"VK_OEM_8", 0xDF},
    {"VK_OEM_102", 0xE2},
    {"VK_OEM_CLEAR", 0xFE},
    {"VK_PACKET", 0xE7},
    {"VK_ATTN", 0xF6},
    {"VK_CRSEL", 0xF7},
    {"VK_EXSEL", 0xF8},
    {"VK_EREOF", 0xF9},
    {"VK_PLAY", 0xFA},
    {"VK_ZOOM", 0xFB},
    {"VK_NONAME", 0xFC},
    {"VK_PA1", 0xFD},
};

std::map<std::string, KeyCode> ExpectedTable() {
  std::map<std::string, KeyCode> table;
  for (const Expected& row : kScanKeys) table.emplace(row.name, row.value);
  for (const Expected& row : kVirtualKeys) table.emplace(row.name, row.value + 0xFFF);
  return table;
}

TEST(KeyTable, ExpectedListIsWhatItShouldBe) {
  EXPECT_EQ(kScanKeys.size(), 94u);
  EXPECT_EQ(kVirtualKeys.size(), 93u);
  EXPECT_EQ(ExpectedTable().size(), 187u);  // no name twice
}

TEST(KeyTable, HoldsExactlyTheExpectedRows) {
  std::map<std::string, KeyCode> actual;
  for (const KeyRow& row : KeyTableRows()) {
    EXPECT_TRUE(actual.emplace(std::string(row.name), row.code).second) << "twice: " << row.name;
  }
  EXPECT_EQ(KeyTableRows().size(), 187u);
  // List the differences by name, so a failure shows the rows at fault.
  std::vector<std::string> wrong;
  const std::map<std::string, KeyCode> expected = ExpectedTable();
  for (const auto& [name, code] : expected) {
    auto it = actual.find(name);
    if (it == actual.end())
      wrong.push_back("missing " + name);
    else if (it->second != code)
      wrong.push_back("wrong code for " + name);
  }
  for (const auto& [name, code] : actual) {
    if (!expected.contains(name)) wrong.push_back("unexpected " + name);
  }
  EXPECT_THAT(wrong, ::testing::IsEmpty());
}

TEST(KeyTable, LookupFindsEveryRow) {
  for (const auto& [name, code] : ExpectedTable()) {
    std::optional<KeyCode> found = LookupKey(name);
    ASSERT_TRUE(found.has_value()) << name;
    EXPECT_EQ(*found, code) << name;
  }
}

TEST(KeyTable, Has173DistinctCodesInTheirRanges) {
  std::set<KeyCode> codes;
  for (const KeyRow& row : KeyTableRows()) {
    codes.insert(row.code);
    EXPECT_TRUE((row.code >= 0 && row.code <= 0x58) || (row.code >= 0x1000 && row.code <= 0x10FD))
        << row.name;
  }
  EXPECT_EQ(codes.size(), 173u);
}

TEST(KeyTable, SharedCodes) {
  EXPECT_EQ(LookupKey("VK_SP1"), LookupKey("VK_GRAVE"));
  EXPECT_EQ(LookupKey("VK_SP11"), LookupKey("VK_SLASH"));
  EXPECT_EQ(LookupKey("VK_KANA"), LookupKey("VK_HANGUL"));
  EXPECT_EQ(LookupKey("VK_HANGUL"), LookupKey("VK_HANGUEL"));
  EXPECT_EQ(LookupKey("VK_HANJA"), LookupKey("VK_KANJI"));
  EXPECT_NE(LookupKey("VK_BACK"), LookupKey("VK_BACKSPACE"));
  EXPECT_NE(LookupKey("VK_PRINT"), LookupKey("VK_SNAPSHOT"));
}

TEST(KeyTable, LookupMatchesTheWholeNameExactly) {
  const std::string misses[] = {
      "",           "vk_a",        "Vk_A",    "VK_a",     " VK_A",
      "VK_A ",      "VK_A\n",      "VK_",     "VK",       "A",
      "VK_HANGEUL", "VK_HANGUEL2", "VK_F25",  "\"VK_A\"", "VK_MEDIA_PLAY",
      "VK_AA",      "VK_ZZZZZ",    "VK_0000", "\xFFVK_A",
  };
  for (const std::string& name : misses) {
    EXPECT_FALSE(LookupKey(name).has_value()) << "[" << name << "]";
  }
  // A name with a NUL inside is not cut at the NUL.
  EXPECT_FALSE(LookupKey(std::string_view("VK_A\0", 5)).has_value());
  // Around the ends of the sorted order.
  EXPECT_TRUE(LookupKey("VK_0").has_value());
  EXPECT_TRUE(LookupKey("VK_ZOOM").has_value());
}

}  // namespace
}  // namespace tavrelin::keys
