// DetectContentType: the "unknown MIME type" rules of the WHATWG MIME
// Sniffing Standard (see sniff.h), in its order: markup and documents, byte
// order marks, images, audio and video, fonts, archives, and last the
// text-or-binary test.
#include "platform/http/protocol/sniff.h"

#include <cstddef>
#include <cstdint>

#include "platform/strings/ascii.h"

namespace tavrelin::http {
namespace {

constexpr size_t kSniffLen = 512;

// IsWhitespace is white space as the sniffing rules count it: FF too,
// which strings::IsSpace leaves out.
bool IsWhitespace(unsigned char c) {
  return c == '\t' || c == '\n' || c == '\x0c' || c == '\r' || c == ' ';
}

bool IsTagTerminating(unsigned char c) { return c == ' ' || c == '>'; }

// IsBinaryDataByte tells whether `c` never occurs in plain text.
bool IsBinaryDataByte(unsigned char c) {
  return c <= 0x08 || c == 0x0b || (c >= 0x0e && c <= 0x1a) || (c >= 0x1c && c <= 0x1f);
}

// MaskedMatch tells whether `data` begins with `pattern` where a '?' in the
// pattern stands for any byte (the patterns below use no literal '?').
bool MaskedMatch(std::string_view data, std::string_view pattern) {
  if (data.size() < pattern.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && data[i] != pattern[i]) return false;
  }
  return true;
}

std::string_view SkipWhitespace(std::string_view data) {
  size_t i = 0;
  while (i < data.size() && IsWhitespace(static_cast<unsigned char>(data[i]))) ++i;
  return data.substr(i);
}

constexpr std::string_view kHtmlSignatures[] = {
    "<!DOCTYPE HTML", "<HTML", "<HEAD",  "<SCRIPT", "<IFRAME", "<H1",   "<DIV", "<FONT",
    "<TABLE",         "<A",    "<STYLE", "<TITLE",  "<B",      "<BODY", "<BR",  "<P",
    "<!--",
};

// IsHtml tells whether `data` (leading white space skipped) begins with an
// HTML signature followed by a tag-terminating byte.
bool IsHtml(std::string_view data) {
  for (std::string_view sig : kHtmlSignatures) {
    if (data.size() > sig.size() && strings::StartsWithFold(data, sig) &&
        IsTagTerminating(static_cast<unsigned char>(data[sig.size()])))
      return true;
  }
  return false;
}

struct Signature {
  std::string_view pattern;  // '?' matches any byte
  std::string_view type;
};

using namespace std::string_view_literals;

constexpr Signature kImageSignatures[] = {
    {"\x00\x00\x01\x00"sv, "image/x-icon"},
    {"\x00\x00\x02\x00"sv, "image/x-icon"},
    {"BM", "image/bmp"},
    {"GIF87a", "image/gif"},
    {"GIF89a", "image/gif"},
    {"RIFF????WEBPVP", "image/webp"},
    {"\x89PNG\r\n\x1a\n", "image/png"},
    {"\xff\xd8\xff", "image/jpeg"},
};

constexpr Signature kAudioVideoSignatures[] = {
    {"FORM????AIFF", "audio/aiff"},    {"ID3", "audio/mpeg"},
    {"OggS\x00"sv, "application/ogg"}, {"MThd\x00\x00\x00\x06"sv, "audio/midi"},
    {"RIFF????AVI ", "video/avi"},     {"RIFF????WAVE", "audio/wave"},
};

constexpr Signature kFontSignatures[] = {
    // Embedded OpenType: 34 bytes of anything, then "LP".
    {"??????????????????????????????????LP", "application/vnd.ms-fontobject"},
    {"\x00\x01\x00\x00"sv, "font/ttf"},
    {"OTTO", "font/otf"},
    {"ttcf", "font/collection"},
    {"wOFF", "font/woff"},
    {"wOF2", "font/woff2"},
};

constexpr Signature kArchiveSignatures[] = {
    {"\x1f\x8b\x08", "application/x-gzip"},
    {"PK\x03\x04", "application/zip"},
    {"Rar!\x1a\x07\x00"sv, "application/x-rar-compressed"},
    {"Rar!\x1a\x07\x01\x00"sv, "application/x-rar-compressed"},
    {"\x00"
     "asm"sv,
     "application/wasm"},
};

template <size_t N>
std::string_view MatchTable(std::string_view data, const Signature (&table)[N]) {
  for (const Signature& sig : table) {
    if (MaskedMatch(data, sig.pattern)) return sig.type;
  }
  return {};
}

uint32_t BigEndian32(std::string_view data, size_t at) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(data[at])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(data[at + 1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(data[at + 2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(data[at + 3]));
}

// IsMp4 looks for an "ftyp" box at the start whose major brand or one of
// whose compatible brands begins with "mp4".
bool IsMp4(std::string_view data) {
  if (data.size() < 12) return false;
  uint32_t box_size = BigEndian32(data, 0);
  if (data.size() < box_size || box_size % 4 != 0) return false;
  if (data.substr(4, 4) != "ftyp") return false;
  if (data.substr(8, 3) == "mp4") return true;
  // Bytes 12..15 are the minor version; compatible brands follow, 4 bytes each.
  for (size_t at = 16; at < box_size; at += 4) {
    if (data.substr(at, 3) == "mp4") return true;
  }
  return false;
}

// IsWebm looks for the EBML magic and then, among the first bytes, an EBML
// DocType element (id 0x4282) whose value is "webm".
bool IsWebm(std::string_view data) {
  if (data.substr(0, 4) != "\x1a\x45\xdf\xa3") return false;
  for (size_t at = 4; at + 1 < data.size() && at < 38; ++at) {
    if (data[at] != '\x42' || data[at + 1] != '\x82') continue;
    size_t pos = at + 2;
    if (pos >= data.size()) return false;
    // The element size is a variable-length integer: its length is the
    // number of leading zero bits of its first byte plus one (at most 8).
    unsigned char first = static_cast<unsigned char>(data[pos]);
    size_t vint_len = 1;
    for (unsigned char mask = 0x80; vint_len < 8 && (first & mask) == 0; mask >>= 1) ++vint_len;
    pos += vint_len;
    // The value may be preceded by zero padding.
    while (pos < data.size() && data[pos] == '\0') ++pos;
    if (pos + 4 <= data.size() && data.substr(pos, 4) == "webm") return true;
  }
  return false;
}

}  // namespace

std::string DetectContentType(std::string_view data) {
  if (data.size() > kSniffLen) data = data.substr(0, kSniffLen);

  std::string_view markup = SkipWhitespace(data);
  if (IsHtml(markup)) return "text/html; charset=utf-8";
  if (markup.substr(0, 5) == "<?xml") return "text/xml; charset=utf-8";
  if (data.substr(0, 5) == "%PDF-") return "application/pdf";
  if (data.substr(0, 11) == "%!PS-Adobe-") return "application/postscript";

  if (data.substr(0, 2) == "\xfe\xff") return "text/plain; charset=utf-16be";
  if (data.substr(0, 2) == "\xff\xfe") return "text/plain; charset=utf-16le";
  if (data.substr(0, 3) == "\xef\xbb\xbf") return "text/plain; charset=utf-8";

  if (auto t = MatchTable(data, kImageSignatures); !t.empty()) return std::string(t);
  if (auto t = MatchTable(data, kAudioVideoSignatures); !t.empty()) return std::string(t);
  if (IsMp4(data)) return "video/mp4";
  if (IsWebm(data)) return "video/webm";
  if (auto t = MatchTable(data, kFontSignatures); !t.empty()) return std::string(t);
  if (auto t = MatchTable(data, kArchiveSignatures); !t.empty()) return std::string(t);

  for (unsigned char c : data) {
    if (IsBinaryDataByte(c)) return "application/octet-stream";
  }
  return "text/plain; charset=utf-8";
}

}  // namespace tavrelin::http
