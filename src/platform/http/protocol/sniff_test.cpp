// Tests of DetectContentType against the sniffing signatures.
#include "platform/http/protocol/sniff.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrelin::http {
namespace {

using namespace std::string_literals;

constexpr const char* kHtml = "text/html; charset=utf-8";
constexpr const char* kText = "text/plain; charset=utf-8";
constexpr const char* kBinary = "application/octet-stream";

// Mp4 builds an "ftyp" box of `size` bytes (as the box claims) with the
// major brand `major` and the compatible brands `brands`.
std::string Mp4(uint32_t size, std::string major, std::string brands) {
  std::string box;
  box += static_cast<char>(size >> 24);
  box += static_cast<char>(size >> 16);
  box += static_cast<char>(size >> 8);
  box += static_cast<char>(size);
  box += "ftyp" + major + "\0\0\0\0"s + brands;
  return box;
}

TEST(DetectContentType, Table) {
  struct Case {
    std::string name, data, type;
  } cases[] = {
      {"empty", "", kText},

      // HTML: letters in any case, after white space, then space or ">".
      {"doctype", "<!DOCTYPE HTML><html>", kHtml},
      {"doctype lower", "<!doctype html>", kHtml},
      {"doctype mixed", "<!DocType Html >", kHtml},
      {"html", "<HTML>", kHtml},
      {"html lower with ws", " \t\r\n\x0c<html><body>", kHtml},
      {"head", "<head>", kHtml},
      {"script", "<script src=x>", kHtml},
      {"iframe", "<iframe >", kHtml},
      {"h1", "<h1>Title</h1>", kHtml},
      {"div", "<DIV>", kHtml},
      {"font", "<font>", kHtml},
      {"table", "<table>", kHtml},
      {"a", "<a href=x>", kHtml},
      {"style", "<style>", kHtml},
      {"title", "<title>", kHtml},
      {"b", "<b>", kHtml},
      {"body", "<body>", kHtml},
      {"br", "<br>", kHtml},
      {"p", "<p>text", kHtml},
      {"comment", "<!-- x -->", kHtml},
      {"comment then >", "<!-->", kHtml},
      {"no terminator", "<html", kText},
      {"other terminator", "<html\n>", kText},
      {"slash after tag", "<br/>", kText},
      {"longer tag", "<bx>", kText},
      {"h1 digit not folded", "<h\x11>", kBinary},
      {"h2 is not a signature", "<h2>", kText},
      {"vertical tab is not white space", "\x0b<html>", kBinary},
      {"text before tag", "x<html>", kText},
      {"comment no terminator", "<!--x", kText},

      {"xml", "<?xml version=\"1.0\"?>", "text/xml; charset=utf-8"},
      {"xml after ws", "\n <?xml", "text/xml; charset=utf-8"},
      {"xml case counts", "<?XML", kText},
      {"pdf", "%PDF-1.7\n\x01\x02", "application/pdf"},
      {"pdf not after ws", " %PDF-1.7", kText},
      {"postscript", "%!PS-Adobe-3.0", "application/postscript"},

      {"utf-16be bom", "\xfe\xff\x00h\x00i"s, "text/plain; charset=utf-16be"},
      {"utf-16le bom", "\xff\xfeh\x00i\x00"s, "text/plain; charset=utf-16le"},
      {"utf-8 bom", "\xef\xbb\xbf\x01hello", kText},
      {"utf-8 bom before html", "\xef\xbb\xbf<html>", kText},

      // Images.
      {"gif87", "GIF87a\x01\x00", "image/gif"},
      {"gif89", "GIF89a", "image/gif"},
      {"png", "\x89PNG\r\n\x1a\n\x00\x00\x00\rIHDR"s, "image/png"},
      {"jpeg", "\xff\xd8\xff\xe0\x00\x10JFIF"s, "image/jpeg"},
      {"bmp", "BM\x36\x00\x00\x00"s, "image/bmp"},
      {"webp", "RIFF\x24\x00\x00\x00WEBPVP8 "s, "image/webp"},
      {"riff unknown", "RIFF\x24\x00\x00\x00XXXX"s, kBinary},
      {"ico", "\x00\x00\x01\x00\x01\x00"s, "image/x-icon"},
      {"cur", "\x00\x00\x02\x00\x01\x00"s, "image/x-icon"},

      // Audio and video.
      {"aiff",
       "FORM\x00\x00\x10\x00"
       "AIFFCOMM"s,
       "audio/aiff"},
      {"mp3 id3", "ID3\x03\x00\x00"s, "audio/mpeg"},
      {"ogg", "OggS\x00\x02"s, "application/ogg"},
      {"midi", "MThd\x00\x00\x00\x06\x00\x01"s, "audio/midi"},
      {"avi",
       "RIFF\x00\x10\x00\x00"
       "AVI LIST"s,
       "video/avi"},
      {"wave", "RIFF\x00\x10\x00\x00WAVEfmt "s, "audio/wave"},
      {"mp4 major brand", Mp4(20, "mp42", "isom"), "video/mp4"},
      {"mp4 compatible brand", Mp4(24, "isom", "avc1mp41"), "video/mp4"},
      {"mp4 other brands", Mp4(24, "isom", "avc1qt  "), kBinary},
      {"mp4 brand past box", Mp4(20, "isom", "avc1mp41"), kBinary},
      {"mp4 box longer than data", Mp4(64, "mp42", "isom"), kBinary},
      {"mp4 size not multiple of 4", Mp4(21, "mp42", "isom") + "x", kBinary},
      {"webm", "\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01\x42\x82\x84webm"s, "video/webm"},
      {"webm 2-byte size", "\x1a\x45\xdf\xa3\x42\x82\x40\x04webm"s, "video/webm"},
      {"matroska", "\x1a\x45\xdf\xa3\x9f\x42\x82\x88matroska"s, kBinary},
      {"ebml cut short", "\x1a\x45\xdf\xa3\x42\x82"s, kBinary},
      {"ebml cut in size", "\x1a\x45\xdf\xa3\x42\x82\x01\x00"s, kBinary},

      // Fonts.
      {"eot", std::string(34, '\x01') + "LP", "application/vnd.ms-fontobject"},
      {"ttf", "\x00\x01\x00\x00\x00\x0c"s, "font/ttf"},
      {"otf", "OTTO\x00\x0c"s, "font/otf"},
      {"ttc", "ttcf\x00\x01"s, "font/collection"},
      {"woff", "wOFF\x00\x01"s, "font/woff"},
      {"woff2", "wOF2\x00\x01"s, "font/woff2"},

      // Archives.
      {"gzip", "\x1f\x8b\x08\x00"s, "application/x-gzip"},
      {"zip", "PK\x03\x04\x14\x00"s, "application/zip"},
      {"rar4", "Rar!\x1a\x07\x00\xcf"s, "application/x-rar-compressed"},
      {"rar5", "Rar!\x1a\x07\x01\x00"s, "application/x-rar-compressed"},
      {"wasm",
       "\x00"
       "asm\x01\x00\x00\x00"s,
       "application/wasm"},

      // Text or binary.
      {"plain", "Hello, world!\n", kText},
      {"text with tab ff cr esc", "a\tb\x0c\r\n\x1b[0m", kText},
      {"utf-8 text", "gr\xc3\xbc\xc3\x9f", kText},
      {"nul", "abc\x00"s, kBinary},
      {"0x08", "abc\x08", kBinary},
      {"0x0b", "abc\x0b", kBinary},
      {"0x0e", "abc\x0e", kBinary},
      {"0x1a", "abc\x1a", kBinary},
      {"0x1c", "abc\x1c", kBinary},
      {"0x1f", "abc\x1f", kBinary},
      {"json", "{\"key\":\"VK_A\"}", kText},
      {"short signature prefix", "GIF8", kText},
      {"lone nul", "\x00"s, kBinary},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectContentType(c.data), c.type) << c.name;
}

TEST(DetectContentType, LooksAtFirst512BytesOnly) {
  std::string text(512, 'a');
  EXPECT_EQ(DetectContentType(text + "\x00"s), kText);
  EXPECT_EQ(DetectContentType(std::string(511, 'a') + "\x00"s), kBinary);

  // White space counts towards the 512 bytes.
  EXPECT_EQ(DetectContentType(std::string(500, ' ') + "<html>"), kHtml);
  EXPECT_EQ(DetectContentType(std::string(507, ' ') + "<html>"), kText);
  EXPECT_EQ(DetectContentType(std::string(506, ' ') + "<html>"), kHtml);

  // An mp4 box that claims more than 512 bytes cannot be checked.
  std::string mp4 = Mp4(516, "isom", std::string(496, ' ') + "mp41");
  EXPECT_EQ(mp4.size(), 516u);
  EXPECT_EQ(DetectContentType(mp4), kBinary);
  mp4 = Mp4(508, "isom", std::string(488, ' ') + "mp41");
  EXPECT_EQ(DetectContentType(mp4), "video/mp4");
}

}  // namespace
}  // namespace tavrelin::http
