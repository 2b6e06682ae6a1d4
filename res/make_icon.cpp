// make_icon: draws the program's icon and writes it as a Windows .ico file
// with six images (16, 32, 48, 64, 128 and 256 pixels), each a 32-bit
// device-independent bitmap with an alpha channel and its 1-bit mask.
//
// The design: a blue rounded square, lighter at the top, with a white
// "play" triangle in the middle. The build uses the committed tavrelin.ico;
// run this only to change the icon:
//   g++ -std=c++20 -O2 -o make_icon res/make_icon.cpp && ./make_icon res/tavrelin.ico
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Bytes collects little-endian output.
struct Bytes {
  std::vector<uint8_t> data;
  void U8(unsigned v) { data.push_back(static_cast<uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void Append(const std::vector<uint8_t>& more) {
    data.insert(data.end(), more.begin(), more.end());
  }
};

struct Color {
  double r, g, b;
};

constexpr Color kTop{0.29, 0.56, 0.98};     // light blue
constexpr Color kBottom{0.09, 0.30, 0.80};  // deep blue
constexpr Color kMark{1.0, 1.0, 1.0};       // the triangle

// InsideRoundedSquare: the point (x, y), in units of the icon's side, lies
// in the square inset by `margin` with corners of radius `radius`.
bool InsideRoundedSquare(double x, double y, double margin, double radius) {
  double lo = margin + radius, hi = 1.0 - margin - radius;
  double cx = std::clamp(x, lo, hi), cy = std::clamp(y, lo, hi);
  if (x < margin || x > 1.0 - margin || y < margin || y > 1.0 - margin) return false;
  double dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= radius * radius;
}

// InsideTriangle: the point lies in the play triangle, pointing right, its
// centre of area a little right of the icon's centre so that it looks
// centred.
bool InsideTriangle(double x, double y) {
  const double left = 0.36, right = 0.74, top = 0.27, bottom = 0.73, mid = 0.5;
  if (x < left || x > right) return false;
  double half = (bottom - top) / 2 * (right - x) / (right - left);
  return y >= mid - half && y <= mid + half;
}

// Draw returns the BGRA pixels of a `size` image, top row first, with
// straight (not premultiplied) alpha, by averaging 8 by 8 samples a pixel.
std::vector<uint8_t> Draw(int size) {
  const int samples = 8;
  const double margin = size <= 16 ? 0.0 : 1.0 / 32, radius = 0.22;
  std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0;
      int covered = 0;
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          double x = (px + (sx + 0.5) / samples) / size;
          double y = (py + (sy + 0.5) / samples) / size;
          if (!InsideRoundedSquare(x, y, margin, radius)) continue;
          ++covered;
          Color c = kMark;
          if (!InsideTriangle(x, y)) {
            double t = std::clamp((y - margin) / (1 - 2 * margin), 0.0, 1.0);
            c = {kTop.r + (kBottom.r - kTop.r) * t, kTop.g + (kBottom.g - kTop.g) * t,
                 kTop.b + (kBottom.b - kTop.b) * t};
          }
          r += c.r;
          g += c.g;
          b += c.b;
        }
      }
      uint8_t* p = &pixels[(static_cast<size_t>(py) * size + px) * 4];
      if (covered == 0) continue;  // fully transparent black
      auto level = [&](double sum) {
        return static_cast<uint8_t>(std::lround(sum / covered * 255));
      };
      p[0] = level(b);
      p[1] = level(g);
      p[2] = level(r);
      p[3] = static_cast<uint8_t>(std::lround(255.0 * covered / (samples * samples)));
    }
  }
  return pixels;
}

// Dib returns one icon image: BITMAPINFOHEADER (height doubled for the
// mask), the colour rows bottom-up, then the mask rows bottom-up (a set bit
// marks a fully transparent pixel).
std::vector<uint8_t> Dib(int size) {
  std::vector<uint8_t> pixels = Draw(size);
  const uint32_t maskRow = static_cast<uint32_t>((size + 31) / 32 * 4);
  const uint32_t colourBytes = static_cast<uint32_t>(size * size * 4);
  Bytes out;
  out.U32(40);                                                   // biSize
  out.U32(static_cast<uint32_t>(size));                          // biWidth
  out.U32(static_cast<uint32_t>(size * 2));                      // biHeight: colour and mask
  out.U16(1);                                                    // biPlanes
  out.U16(32);                                                   // biBitCount
  out.U32(0);                                                    // biCompression: BI_RGB
  out.U32(colourBytes + maskRow * static_cast<uint32_t>(size));  // biSizeImage
  out.U32(0);                                                    // biXPelsPerMeter
  out.U32(0);                                                    // biYPelsPerMeter
  out.U32(0);                                                    // biClrUsed
  out.U32(0);                                                    // biClrImportant
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size * 4; ++x) out.U8(pixels[(static_cast<size_t>(y) * size * 4) + x]);
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<uint8_t> row(maskRow, 0);
    for (int x = 0; x < size; ++x) {
      if (pixels[(static_cast<size_t>(y) * size + x) * 4 + 3] == 0) row[x / 8] |= 0x80 >> (x % 8);
    }
    out.Append(row);
  }
  return out.data;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_icon OUTPUT.ico\n");
    return 2;
  }
  const int sizes[] = {16, 32, 48, 64, 128, 256};
  std::vector<std::vector<uint8_t>> images;
  for (int size : sizes) images.push_back(Dib(size));

  Bytes ico;
  ico.U16(0);  // reserved
  ico.U16(1);  // type: icon
  ico.U16(static_cast<unsigned>(images.size()));
  uint32_t offset = static_cast<uint32_t>(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    ico.U8(sizes[i] == 256 ? 0 : sizes[i]);  // width, 0 meaning 256
    ico.U8(sizes[i] == 256 ? 0 : sizes[i]);  // height
    ico.U8(0);                               // no palette
    ico.U8(0);                               // reserved
    ico.U16(1);                              // planes
    ico.U16(32);                             // bits per pixel
    ico.U32(static_cast<uint32_t>(images[i].size()));
    ico.U32(offset);
    offset += static_cast<uint32_t>(images[i].size());
  }
  for (const auto& image : images) ico.Append(image);

  std::FILE* file = std::fopen(argv[1], "wb");
  if (file == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  bool ok = std::fwrite(ico.data.data(), 1, ico.data.size(), file) == ico.data.size();
  ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
