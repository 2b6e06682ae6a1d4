// Tests of the key table as a whole: its names, its codes and their ranges,
// the names that share a code, and lookups of exactly the listed names.
#include "keys/key_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace tavrelin::keys {
namespace {

// Every row's name and code is in docs/keys.md, which keys_doc_test holds
// to the table; the tests here check what holds for the table as a whole.

TEST(KeyTable, Has187DistinctNamesOfTheKeyNameForm) {
  std::set<std::string_view> names;
  for (const KeyRow& row : KeyTableRows()) {
    EXPECT_TRUE(names.insert(row.name).second) << "twice: " << row.name;
    EXPECT_EQ(row.name.substr(0, 3), "VK_") << row.name;
    for (char c : row.name) {
      EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') << row.name;
    }
  }
  EXPECT_EQ(KeyTableRows().size(), 187u);
}

TEST(KeyTable, LookupFindsEveryRow) {
  for (const KeyRow& row : KeyTableRows()) {
    EXPECT_EQ(LookupKey(row.name), row.code) << row.name;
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
