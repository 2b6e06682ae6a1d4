// The key reference in docs/keys.md must be what the key table makes: a key
// added, renamed or given another code without the reference fails here.
#include "keys_doc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "key_descriptions.h"
#include "keys/key_table.h"

namespace tavrelin::keysdoc {
namespace {

TEST(KeysDocTest, CommittedReferenceMatchesTheKeyTable) {
  auto [doc, err] = KeysMarkdown();
  ASSERT_FALSE(err) << err.text();
  std::ifstream in(TAVRELIN_KEYS_MD, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << TAVRELIN_KEYS_MD;
  std::stringstream committed;
  committed << in.rdbuf();
  EXPECT_TRUE(committed.str() == doc)
      << "docs/keys.md differs from the key table; regenerate it with\n"
         "  cmake --build --preset test --target keys_doc &&\n"
         "  build/test/tools/keys_doc/keys_doc > docs/keys.md";
}

// Each table row is one line of the reference, with the event its code sends.
TEST(KeysDocTest, RowsShowNameAndEvent) {
  auto [doc, err] = KeysMarkdown();
  ASSERT_FALSE(err) << err.text();
  struct Case {
    const char* line;
  } cases[] = {
      {"| `VK_MEDIA_PLAY_PAUSE` | Play/pause | virtual key 0xB3 |\n"},
      {"| `VK_A` | A | scan code 0x1E |\n"},
      {"| `VK_RESERVED` | Scan code 0: no key | scan code 0x00 |\n"},
      {"| `VK_LBUTTON` | Left mouse button's key code (no mouse click) | virtual key 0x01 |\n"},
      {"| `VK_OEM_CLEAR` | Clear | virtual key 0xFE |\n"},
      {"| `VK_BACKSLASH` | \\\\ and \\| | scan code 0x2B |\n"},
  };
  for (const Case& c : cases) EXPECT_NE(doc.find(c.line), std::string::npos) << c.line;
  size_t rows = 0;
  for (size_t pos = 0; (pos = doc.find("\n| `VK_", pos)) != std::string::npos; ++pos) ++rows;
  EXPECT_EQ(rows, keys::KeyTableRows().size());
}

}  // namespace
}  // namespace tavrelin::keysdoc
