// QR codes and their half-block drawing. That a camera reads what is drawn
// is tested end to end (tests/e2e/qr_test.cpp, with zbarimg).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qr/half_blocks.h"
#include "platform/qr/qr_code.h"

namespace tavrelin::qr {
namespace {

// Undraw turns half-block rows back into modules, -1 for a character that
// is none of the four.
std::vector<std::vector<int>> Undraw(const std::vector<std::string>& rows) {
  std::vector<std::vector<int>> modules;
  for (const std::string& row : rows) {
    std::vector<int> top, bottom;
    for (size_t i = 0; i < row.size();) {
      int cell = -1;
      if (row[i] == ' ') {
        cell = 0;
        i += 1;
      } else if (row.compare(i, 3, "\xe2\x96\x84") == 0) {
        cell = 1, i += 3;
      } else if (row.compare(i, 3, "\xe2\x96\x80") == 0) {
        cell = 2, i += 3;
      } else if (row.compare(i, 3, "\xe2\x96\x88") == 0) {
        cell = 3, i += 3;
      } else {
        i += 1;
      }
      top.push_back(cell < 0 ? -1 : (cell >> 1));
      bottom.push_back(cell < 0 ? -1 : (cell & 1));
    }
    modules.push_back(top);
    modules.push_back(bottom);
  }
  return modules;
}

// Each of the three finder patterns: a dark ring 7 modules wide, a light
// ring, a dark 3 x 3 centre.
void ExpectFinder(const Matrix& m, int x0, int y0) {
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 7; ++x) {
      bool ring = x == 0 || y == 0 || x == 6 || y == 6;
      bool centre = x >= 2 && x <= 4 && y >= 2 && y <= 4;
      EXPECT_EQ(m.Dark(x0 + x, y0 + y), ring || centre) << x0 + x << "," << y0 + y;
    }
  }
}

TEST(QrCodeTest, AddressesGetTheSmallestCodeThatHoldsThem) {
  struct Case {
    std::string text;
    int size;
  };
  const Case cases[] = {
      {"http://10.0.0.5:80", 25},            // 18 bytes: version 2
      {"http://192.168.255.255:65535", 25},  // the longest numeric address
      {"http://172.16.0.9:" + std::string(40, '9'), 33},
  };
  for (const Case& c : cases) {
    auto [m, err] = Encode(c.text, 72);
    ASSERT_FALSE(err) << err.text();
    EXPECT_EQ(m.size, c.size) << c.text;
    EXPECT_EQ(m.dark.size(), static_cast<size_t>(m.size * m.size));
    ExpectFinder(m, 0, 0);
    ExpectFinder(m, m.size - 7, 0);
    ExpectFinder(m, 0, m.size - 7);
  }
}

TEST(QrCodeTest, TextTooLongForTheWidthIsAnError) {
  // 72 modules allow version 13, which holds at most 425 bytes.
  auto [fits, fits_err] = Encode(std::string(425, 'a'), 72);
  EXPECT_FALSE(fits_err) << fits_err.text();
  EXPECT_EQ(fits.size, 69);
  auto [m, err] = Encode(std::string(426, 'a'), 72);
  EXPECT_TRUE(err);
  EXPECT_EQ(m.size, 0);
  auto [tiny, tiny_err] = Encode("a", 20);
  EXPECT_TRUE(tiny_err);
}

TEST(HalfBlocksTest, RowsHoldTheModulesTwoAtATimeInsideTheQuietZone) {
  const std::vector<std::string> texts = {"http://10.0.0.5:80",
                                          "http://192.168.1.20:8080/" + std::string(200, 'x')};
  for (const std::string& text : texts) {
    auto [m, err] = Encode(text, 72);
    ASSERT_FALSE(err) << err.text();
    std::vector<std::string> rows = HalfBlockRows(m, 4);
    int width = m.size + 8;
    // An odd number of module rows: the last text row's lower half is light.
    ASSERT_EQ(rows.size(), static_cast<size_t>((width + 1) / 2)) << text;
    std::vector<std::vector<int>> drawn = Undraw(rows);
    for (int y = 0; y < static_cast<int>(drawn.size()); ++y) {
      ASSERT_EQ(drawn[y].size(), static_cast<size_t>(width)) << "row " << y;
      EXPECT_LE(drawn[y].size(), 80u);
      for (int x = 0; x < width; ++x) {
        // Dark exactly where the code is; the quiet zone's 4 modules light.
        EXPECT_EQ(drawn[y][x], m.Dark(x - 4, y - 4) ? 1 : 0) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace tavrelin::qr
