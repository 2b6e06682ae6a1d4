// Tests of the keybd_event arguments of one key code and of the tap order.
#include "keys/key_sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "keys/recording_keyboard.h"

namespace tavrelin::keys {
namespace {

using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

TEST(KeyEventFor, ScanCodesAndVirtualKeys) {
  struct Case {
    KeyCode code;
    KeyEvent down;
    KeyEvent up;
  };
  const Case cases[] = {
      {0x00, {0x00, 0x80, 0x8, 0}, {0x00, 0x80, 0xA, 0}},
      {0x1E, {0x1E, 0x9E, 0x8, 0}, {0x1E, 0x9E, 0xA, 0}},
      {0x58, {0x58, 0xD8, 0x8, 0}, {0x58, 0xD8, 0xA, 0}},
      {0xFFE, {0xFE, 0x7E, 0x8, 0}, {0xFE, 0x7E, 0xA, 0}},  // last scan-code value
      {0xFFF, {0x00, 0x80, 0x0, 0}, {0x00, 0x80, 0x2, 0}},  // virtual key 0
      {0x1000, {0x01, 0x81, 0x0, 0}, {0x01, 0x81, 0x2, 0}},
      {0x107E, {0x7F, 0xFF, 0x0, 0}, {0x7F, 0xFF, 0x2, 0}},  // k + 0x80 just fits
      {0x107F, {0x80, 0x00, 0x0, 0}, {0x80, 0x00, 0x2, 0}},  // k + 0x80 wraps
      {0x10B2, {0xB3, 0x33, 0x0, 0}, {0xB3, 0x33, 0x2, 0}},
      {0x10FD, {0xFE, 0x7E, 0x0, 0}, {0xFE, 0x7E, 0x2, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyEventFor(c.code, false), c.down) << std::hex << c.code;
    EXPECT_EQ(KeyEventFor(c.code, true), c.up) << std::hex << c.code;
  }
}

TEST(KeySequence, TapSendsAllDownsInOrderThenAllUpsInOrder) {
  RecordingKeyboard keyboard;
  KeySequence sequence(&keyboard);
  sequence.SetKeys({0x1D, 0x1000, 0x2E});
  ASSERT_EQ(sequence.Tap(), Error());
  EXPECT_THAT(keyboard.events(), ElementsAreArray(std::vector<KeyEvent>{
                                     {0x1D, 0x9D, 0x8, 0},
                                     {0x01, 0x81, 0x0, 0},
                                     {0x2E, 0xAE, 0x8, 0},
                                     {0x1D, 0x9D, 0xA, 0},
                                     {0x01, 0x81, 0x2, 0},
                                     {0x2E, 0xAE, 0xA, 0},
                                 }));
}

TEST(KeySequence, LongTapSendsEveryEventInOrder) {
  RecordingKeyboard keyboard;
  KeySequence sequence(&keyboard);
  std::vector<KeyCode> keys;
  for (KeyCode k = 0x10; k < 0x1A; ++k) keys.push_back(k);
  sequence.SetKeys(keys);
  ASSERT_EQ(sequence.Tap(), Error());
  std::vector<KeyEvent> want;
  for (bool up : {false, true}) {
    for (KeyCode k : keys) want.push_back(KeyEventFor(k, up));
  }
  EXPECT_THAT(keyboard.events(), ElementsAreArray(want));
}

TEST(KeySequence, EmptyTapSendsNothing) {
  RecordingKeyboard keyboard;
  KeySequence sequence(&keyboard);
  EXPECT_EQ(sequence.Tap(), Error());
  EXPECT_THAT(keyboard.events(), IsEmpty());
}

TEST(KeySequence, TapStopsAtTheFirstFailedSend) {
  RecordingKeyboard keyboard;
  keyboard.FailNext(1, "no keyboard");
  KeySequence sequence(&keyboard);
  sequence.SetKeys({0x1E});
  EXPECT_EQ(sequence.Tap(), Error("no keyboard"));
  EXPECT_THAT(keyboard.events(), IsEmpty());
}

}  // namespace
}  // namespace tavrelin::keys
