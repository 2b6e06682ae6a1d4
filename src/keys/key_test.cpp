// Tests of Key and Press through a recording keyboard: the exact keybd_event
// arguments of each tap, unknown names, and a back-end that cannot send.
#include "keys/key.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keys/key_table.h"
#include "keys/recording_keyboard.h"

namespace tavrelin::keys {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// Fixture: one Key tapping into a recorder.
class KeyTest : public ::testing::Test {
 protected:
  KeyTest() {
    auto [made, err] = NewKey(keyboard);
    EXPECT_TRUE(err.ok());
    key = std::move(made);
  }

  Error Press(const std::string& name) {
    key->Name = name;
    return key->Press();
  }

  RecordingKeyboard keyboard;
  std::unique_ptr<Key> key;
};

struct TapCase {
  const char* name;
  KeyEvent down;
  KeyEvent up;
};

TEST_F(KeyTest, SendsTheExactEventsOfEachKind) {
  const TapCase cases[] = {
      {"VK_MEDIA_PLAY_PAUSE", {0xB3, 0x33, 0x0, 0}, {0xB3, 0x33, 0x2, 0}},
      {"VK_A", {0x1E, 0x9E, 0x8, 0}, {0x1E, 0x9E, 0xA, 0}},
      {"VK_LEFT", {0x25, 0xA5, 0x0, 0}, {0x25, 0xA5, 0x2, 0}},  // never extended
      {"VK_RESERVED", {0x00, 0x80, 0x8, 0}, {0x00, 0x80, 0xA, 0}},
      {"VK_F12", {0x58, 0xD8, 0x8, 0}, {0x58, 0xD8, 0xA, 0}},
      {"VK_F13", {0x7C, 0xFC, 0x0, 0}, {0x7C, 0xFC, 0x2, 0}},
      {"VK_BACK", {0x08, 0x88, 0x0, 0}, {0x08, 0x88, 0x2, 0}},
      {"VK_BACKSPACE", {0x0E, 0x8E, 0x8, 0}, {0x0E, 0x8E, 0xA, 0}},
      {"VK_CAPSLOCK", {0x3A, 0xBA, 0x8, 0}, {0x3A, 0xBA, 0xA, 0}},
      {"VK_CAPITAL", {0x14, 0x94, 0x0, 0}, {0x14, 0x94, 0x2, 0}},
      {"VK_LBUTTON", {0x01, 0x81, 0x0, 0}, {0x01, 0x81, 0x2, 0}},
      {"VK_PRINT", {0x2A, 0xAA, 0x0, 0}, {0x2A, 0xAA, 0x2, 0}},
      {"VK_SNAPSHOT", {0x2C, 0xAC, 0x0, 0}, {0x2C, 0xAC, 0x2, 0}},
      {"VK_SP12", {0x56, 0xD6, 0x8, 0}, {0x56, 0xD6, 0xA, 0}},
      {"VK_OEM_CLEAR", {0xFE, 0x7E, 0x0, 0}, {0xFE, 0x7E, 0x2, 0}},  // highest code
      {"VK_SCROLL", {0x91, 0x11, 0x0, 0}, {0x91, 0x11, 0x2, 0}},
  };
  for (const TapCase& c : cases) {
    SCOPED_TRACE(c.name);
    size_t before = keyboard.events().size();
    ASSERT_EQ(Press(c.name), Error());
    std::vector<KeyEvent> events = keyboard.events();
    std::vector<KeyEvent> sent(events.begin() + static_cast<std::ptrdiff_t>(before), events.end());
    EXPECT_THAT(sent, ElementsAre(c.down, c.up));
    EXPECT_THAT(key->keys(), ElementsAre(*LookupKey(c.name)));
  }
}

TEST(Key, NamesSharingACodeSendTheSameEvents) {
  const std::vector<std::vector<std::string>> groups = {
      {"VK_SP1", "VK_GRAVE"},   {"VK_SP2", "VK_MINUS"},
      {"VK_SP11", "VK_SLASH"},  {"VK_KANA", "VK_HANGUL", "VK_HANGUEL"},
      {"VK_HANJA", "VK_KANJI"},
  };
  for (const auto& group : groups) {
    std::vector<std::vector<KeyEvent>> sent;
    for (const std::string& name : group) {
      RecordingKeyboard own;
      auto [k, err] = NewKey(own);
      k->Name = name;
      ASSERT_EQ(k->Press(), Error()) << name;
      sent.push_back(own.events());
    }
    for (const auto& events : sent) EXPECT_EQ(events, sent.front()) << group.front();
  }
}

TEST_F(KeyTest, UnknownNamesFailWithTheNameVerbatimAndSendNothing) {
  ASSERT_EQ(Press("VK_VOLUME_UP"), Error());
  const std::vector<KeyEvent> afterGood = keyboard.events();
  const std::vector<KeyCode> listBefore = key->keys();

  const std::string names[] = {
      "vk_volume_up",            // other letter case
      "VK_VOLUME_UP ",           // trailing blank
      " VK_VOLUME_UP",           // leading blank
      "",                        // empty
      "VK_\"QUOTE\"",            // double quotes stay as they are
      "VK_A\nVK_B",              // a line break too
      "VK_A\r\n",                //
      "VK_HANGEUL",              // no variant of VK_HANGUEL
      "VK_\\",                   // a backslash is not escaped
      "VK_\xC3\xA9",             // bytes beyond ASCII
      std::string("VK_A\0", 5),  // a NUL does not end the name
  };
  for (const std::string& name : names) {
    Error err = Press(name);
    EXPECT_EQ(err, Error("unsupported key \"" + name + "\"")) << "[" << name << "]";
    EXPECT_EQ(key->Name, name);
  }
  EXPECT_EQ(Press(""), Error("unsupported key \"\""));
  EXPECT_EQ(Press("VK_\"x\"\n"), Error("unsupported key \"VK_\"x\"\n\""));
  EXPECT_EQ(keyboard.events(), afterGood);
  EXPECT_EQ(key->keys(), listBefore);
}

TEST_F(KeyTest, AnUnknownNameOnAFreshKeyLeavesTheListEmpty) {
  EXPECT_EQ(Press("VK_NOPE").text(), "unsupported key \"VK_NOPE\"");
  EXPECT_THAT(keyboard.events(), IsEmpty());
  EXPECT_THAT(key->keys(), IsEmpty());
}

TEST_F(KeyTest, TwoPressesSendOneKeyEachAndReplaceTheList) {
  ASSERT_EQ(Press("VK_MEDIA_PLAY_PAUSE"), Error());
  ASSERT_EQ(Press("VK_A"), Error());
  EXPECT_THAT(keyboard.events(), ElementsAreArray(std::vector<KeyEvent>{
                                     {0xB3, 0x33, 0x0, 0},
                                     {0xB3, 0x33, 0x2, 0},
                                     {0x1E, 0x9E, 0x8, 0},
                                     {0x1E, 0x9E, 0xA, 0},
                                 }));
  EXPECT_THAT(key->keys(), ElementsAre(0x1E));
  // The same key again taps it again, still one code in the list.
  ASSERT_EQ(Press("VK_A"), Error());
  EXPECT_EQ(keyboard.events().size(), 6u);
  EXPECT_THAT(key->keys(), ElementsAre(0x1E));
}

TEST_F(KeyTest, ABackEndThatCannotSendIsPresssError) {
  ASSERT_EQ(Press("VK_UP"), Error());
  keyboard.FailNext(1, "cannot load user32.dll");
  EXPECT_EQ(Press("VK_DOWN"), Error("cannot load user32.dll"));
  // Nothing of the failed tap was sent, and the list still names the key
  // tapped last.
  EXPECT_EQ(keyboard.events().size(), 2u);
  EXPECT_THAT(key->keys(), ElementsAre(0x1025));
  // The failure is not remembered: the next press goes through.
  ASSERT_EQ(Press("VK_DOWN"), Error());
  EXPECT_THAT(keyboard.events(), ElementsAreArray(std::vector<KeyEvent>{
                                     {0x26, 0xA6, 0x0, 0},
                                     {0x26, 0xA6, 0x2, 0},
                                     {0x28, 0xA8, 0x0, 0},
                                     {0x28, 0xA8, 0x2, 0},
                                 }));
}

}  // namespace
}  // namespace tavrelin::keys
