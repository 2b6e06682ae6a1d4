// KeysMarkdown (see keys_doc.h). The event column is what KeyEventFor makes
// of the key table's code.
#include "keys_doc.h"

#include <cstdio>
#include <map>
#include <set>

#include "key_descriptions.h"
#include "keys/key_sequence.h"
#include "keys/key_table.h"

namespace tavrelin::keysdoc {
namespace {

// The text ends with a single newline. Each section heading starts with another, which leaves the
// blank line Markdown needs between them.
constexpr char kIntroduction[] =
    "# Key names\n"
    "\n"
    "<!-- Made from the key table by tools/keys_doc; a test fails when the two differ.\n"
    "     Regenerate: cmake --build --preset test --target keys_doc &&\n"
    "                 build/test/tools/keys_doc/keys_doc > docs/keys.md -->\n"
    "\n"
    "A key command names one of these keys, for example\n"
    "`{\"key\":\"VK_MEDIA_PLAY_PAUSE\"}`. Names are matched whole, capitals included.\n"
    "Tavrelin presses the key and releases it at once; it never holds a modifier\n"
    "such as Shift, so \"- and _\" below means the key that carries both.\n"
    "\n"
    "The Event column says how the key is sent on Windows:\n"
    "\n"
    "- *scan code*: the key at that place on a PC keyboard (scan-code set 1),\n"
    "  whatever the keyboard layout; the character it types follows the layout\n"
    "  (the descriptions below are those of a US layout);\n"
    "- *virtual key*: Windows' virtual-key code, which names the key's meaning.\n"
    "\n"
    "Some keys have two names, one of each kind (`VK_BACKSPACE` and `VK_BACK`,\n"
    "`VK_CAPSLOCK` and `VK_CAPITAL`, the punctuation names and the `VK_OEM_` names),\n"
    "and some names are aliases of others. On Linux the same names are turned into\n"
    "the matching Linux keys; the few that have none press nothing (README, Linux).\n";

// EscapeCell makes `text` safe inside a Markdown table cell.
std::string EscapeCell(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (std::string_view("\\`*_[]<>|~").find(c) != std::string_view::npos) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

// Event says how `code` is sent: as a scan code or a virtual key, and which
// (bVk holds either).
std::string Event(keys::KeyCode code) {
  keys::KeyEvent event = keys::KeyEventFor(code, false);
  const char* kind = (event.flags & keys::kScanCodeFlag) ? "scan code" : "virtual key";
  char buf[32];
  // Two digits at least, zero-padded, so code 0 prints as "scan code 0x00". The longest text,
  // "virtual key 0x" plus eight hex digits, still fits in the buffer.
  std::snprintf(buf, sizeof buf, "%s 0x%02X", kind, unsigned{event.vk});
  return buf;
}

}  // namespace

// Works in two passes over the descriptions. The first collects every mismatch with the key table,
// so one run reports them all; the second writes the document only if there were none.
std::pair<std::string, Error> KeysMarkdown() {
  std::map<std::string_view, keys::KeyCode> codes;
  // The map holds views of the row names, not copies. For a repeated name, emplace keeps the first
  // code.
  for (const keys::KeyRow& row : keys::KeyTableRows()) codes.emplace(row.name, row.code);
  std::set<std::string_view> described, sections_done;
  std::string problems;
  std::string_view current;
  for (const KeyDescription& d : KeyDescriptions()) {
    if (d.section != current) {
      // Sections must be contiguous, since a heading is written at each change of section. In the
      // order A, B, A the second A fails to insert and is reported.
      if (!sections_done.insert(d.section).second) {
        problems += " section split: " + std::string(d.section);
      }
      current = d.section;
    }
    if (!described.insert(d.name).second) problems += " described twice: " + std::string(d.name);
    if (codes.count(d.name) == 0) problems += " not a key: " + std::string(d.name);
  }
  // The reverse check: table names that no description mentioned, in the map's sorted order.
  for (const auto& [name, code] : codes) {
    if (described.count(name) == 0) problems += " not described: " + std::string(name);
  }
  if (!problems.empty()) return {"", Error("key descriptions and key table differ:" + problems)};

  std::string doc = kIntroduction;
  std::string_view section;
  for (const KeyDescription& d : KeyDescriptions()) {
    if (d.section != section) {
      section = d.section;
      doc += "\n## " + std::string(section) + "\n\n| Name | Presses | Event |\n|---|---|---|\n";
    }
    // The name goes unescaped because backslashes are literal inside a code span. The lookup with
    // at() cannot throw here, as the first pass found every described name in the table.
    doc += "| `" + std::string(d.name) + "` | " + EscapeCell(d.presses) + " | " +
           Event(codes.at(d.name)) + " |\n";
  }
  return {doc, Error()};
}

}  // namespace tavrelin::keysdoc
