// AddressScreen and ShowAddressScreen.
#include "address_screen.h"

#include "platform/console/terminal.h"
#include "platform/qr/half_blocks.h"
#include "platform/qr/qr_code.h"

namespace tavrelin {
namespace {

// A camera needs a light quiet zone four modules wide around the code; with
// it, the code is kept within 80 columns.
constexpr int kQuietZone = 4;
constexpr int kMaxColumns = 80;

std::string Url(const utils::Ipv4& ip, const std::string& port) {
  return "http://" + ip.ToString() + ":" + port;
}

// Rows is how many rows of a window `columns` wide the line takes (one
// character a cell; UTF-8 continuation bytes take none).
int Rows(const std::string& line, int columns) {
  int cells = 0;
  for (unsigned char c : line) cells += (c & 0xc0) != 0x80;
  if (columns <= 0 || cells <= columns) return 1;
  return (cells + columns - 1) / columns;
}

int Rows(const std::vector<std::string>& lines, int columns) {
  int rows = 0;
  for (const std::string& line : lines) rows += Rows(line, columns);
  return rows;
}

}  // namespace

std::vector<ScreenPart> AddressScreen(const ScreenFacts& facts) {
  std::vector<utils::Reachable> ranked = utils::RankReachable(facts.links);
  std::string startup = Url(facts.startup_ip, facts.port);
  std::string address = startup;
  std::vector<std::string> above, below;
  if (ranked.empty()) {
    above.push_back(
        "This PC seems not to be connected to a network: a phone can reach it once it is.");
  } else {
    const utils::Reachable& best = ranked.front();
    address = Url(best.ip, facts.port);
    if (!(best.ip == facts.startup_ip)) {
      utils::Explanation e = utils::Explain(facts.links, facts.startup_ip);
      std::string line;
      if (!e.name.empty()) {
        line = std::string(e.certain ? "The phone cannot reach " : "The phone may not reach ") +
               facts.startup_ip.ToString() + " (" + e.name + " " + e.why + "). ";
      }
      above.push_back(line + "On this network use " + address + " (" + best.name + "):");
    }
    for (size_t i = 1; i < ranked.size(); ++i) {
      below.push_back("Also " + Url(ranked[i].ip, facts.port) + " (" + ranked[i].name + ")");
    }
  }

  below.insert(below.end(), facts.after.begin(), facts.after.end());

  std::vector<ScreenPart> parts;
  for (const std::string& line : above) parts.push_back({line, {}});
  auto [code, err] = qr::Encode(address, kMaxColumns - 2 * kQuietZone);
  std::vector<std::string> rows;
  if (!err) rows = qr::HalfBlockRows(code, kQuietZone);
  int width = code.size + 2 * kQuietZone;
  int code_rows = static_cast<int>(rows.size());
  if (rows.empty()) {
    // An address too long for a code: the lines alone.
  } else if (facts.columns > 0 && width > facts.columns) {
    parts.push_back({"Widen the window to at least " + std::to_string(width) +
                         " columns to see a QR code of the address.",
                     {}});
  } else {
    // The start-up line, the lines above, the code, the hint, the lines
    // under it and the cursor's row. When the start-up line would scroll
    // out of sight, the hint names the address too.
    std::string hint = kScanHint;
    int all = Rows("Server started at " + startup, facts.columns) + Rows(above, facts.columns) +
              code_rows + Rows(hint, facts.columns) + Rows(below, facts.columns) + 1;
    if (facts.rows > 0 && all > facts.rows) {
      hint = "Scan this with the phone's camera, or open " + address;
    }
    int needed = code_rows + Rows(hint, facts.columns) + Rows(below, facts.columns) + 1;
    if (facts.rows > 0 && needed > facts.rows) {
      parts.push_back({"Make the window at least " + std::to_string(needed) +
                           " lines tall to see a QR code of the address.",
                       {}});
    } else {
      parts.push_back({"", std::move(rows)});
      parts.push_back({hint, {}});
    }
  }
  for (const std::string& line : below) parts.push_back({line, {}});
  return parts;
}

void ShowAddressScreen(const utils::Ipv4& startup_ip, const std::string& port,
                       const std::vector<std::string>& after) {
  ScreenFacts facts;
  facts.startup_ip = startup_ip;
  facts.port = port;
  facts.after = after;
  // Without the facts, nothing qualifies, and the code is the start-up line's.
  facts.links = utils::ListLinks().first;
  console::WindowSize size = console::StdoutWindowSize();
  facts.columns = size.columns;
  facts.rows = size.rows;
  for (const ScreenPart& part : AddressScreen(facts)) {
    if (part.code.empty()) {
      console::WriteLine(part.text);
    } else {
      console::WriteDarkOnLight(part.code);
    }
  }
}

}  // namespace tavrelin
