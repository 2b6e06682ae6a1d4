#include "platform/x11/xauthority.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrelin::x11 {
namespace {

// Field is one counted field as the file holds it.
std::string Field(std::string_view bytes) {
  std::string out;
  out.push_back(static_cast<char>(bytes.size() >> 8));
  out.push_back(static_cast<char>(bytes.size() & 0xff));
  out.append(bytes);
  return out;
}

std::string Entry(uint16_t family, std::string_view address, std::string_view number,
                  std::string_view name, std::string_view data) {
  std::string out;
  out.push_back(static_cast<char>(family >> 8));
  out.push_back(static_cast<char>(family & 0xff));
  return out + Field(address) + Field(number) + Field(name) + Field(data);
}

TEST(ParseXauthority, ReadsEveryEntryAndDropsATruncatedOne) {
  // As written by `xauth add pc/unix:0 MIT-MAGIC-COOKIE-1 00ff...`: family
  // 256 (0x0100), the host name, the number, the protocol, 16 cookie bytes.
  const std::string first =
      std::string("\x01\x00\x00\x02pc\x00\x01\x30\x00\x12MIT-MAGIC-COOKIE-1\x00\x10", 31) +
      std::string("\x00\xff\x01\xfe\x02\xfd\x03\xfc\x04\xfb\x05\xfa\x06\xf9\x07\xf8", 16);
  const std::string second =
      Entry(kFamilyInternet, std::string("\x0a\x00\x00\x07", 4), "3", "XDM", "x");
  std::vector<AuthEntry> entries = ParseXauthority(first + second);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].family, kFamilyLocal);
  EXPECT_EQ(entries[0].address, "pc");
  EXPECT_EQ(entries[0].number, "0");
  EXPECT_EQ(entries[0].name, kMagicCookie);
  EXPECT_EQ(entries[0].data.size(), 16u);
  EXPECT_EQ(entries[0].data[1], '\xff');
  EXPECT_EQ(entries[1].family, kFamilyInternet);
  EXPECT_EQ(entries[1].address, std::string("\x0a\x00\x00\x07", 4));
  EXPECT_EQ(entries[1].data, "x");

  for (size_t cut = 1; cut < second.size(); ++cut) {
    EXPECT_EQ(ParseXauthority(first + second.substr(0, cut)).size(), 1u) << cut;
  }
  EXPECT_TRUE(ParseXauthority("").empty());
}

TEST(ChooseCookie, TakesTheFirstEntryForThisDisplay) {
  const std::string v4("\x0a\x00\x00\x07", 4);
  const std::vector<AuthEntry> entries = {
      {kFamilyLocal, "pc", "1", "XDM-AUTHORIZATION-1", "xdm"},  // not a protocol spoken here
      {kFamilyLocal, "other", "1", std::string(kMagicCookie), "other host"},
      {kFamilyLocal, "pc", "2", std::string(kMagicCookie), "pc:2"},
      {kFamilyLocal, "pc", "1", std::string(kMagicCookie), "pc:1"},
      {kFamilyLocal, "pc", "1", std::string(kMagicCookie), "pc:1 again"},
      {kFamilyInternet, v4, "1", std::string(kMagicCookie), "10.0.0.7:1"},
      {kFamilyLocal, "pc", "", std::string(kMagicCookie), "pc, any number"},
      {kFamilyWild, "", "9", std::string(kMagicCookie), "anywhere:9"},
  };
  struct Case {
    uint16_t family;
    std::string address;
    int number;
    const char* data;  // nullptr: none fits
  };
  const Case cases[] = {
      {kFamilyLocal, "pc", 1, "pc:1"},
      {kFamilyLocal, "pc", 2, "pc:2"},
      {kFamilyLocal, "pc", 5, "pc, any number"},
      {kFamilyLocal, "other", 1, "other host"},
      {kFamilyLocal, "other", 9, "anywhere:9"},
      {kFamilyLocal, "other", 8, nullptr},
      {kFamilyInternet, v4, 1, "10.0.0.7:1"},
      {kFamilyInternet, "pc", 1, nullptr},  // a family's address is its own
      {kFamilyInternet6, v4, 1, nullptr},
      {kFamilyInternet6, v4, 9, "anywhere:9"},
  };
  for (const Case& c : cases) {
    std::optional<AuthEntry> got = ChooseCookie(entries, c.family, c.address, c.number);
    if (c.data == nullptr) {
      EXPECT_FALSE(got) << c.family << " " << c.number << ": " << got->data;
    } else {
      ASSERT_TRUE(got) << c.family << " " << c.number;
      EXPECT_EQ(got->data, c.data);
    }
  }
}

}  // namespace
}  // namespace tavrelin::x11
