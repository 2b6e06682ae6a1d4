// What a terminal shows under the start-up line: a QR code of the address
// that a phone on the PC's network can reach, a line that says why when
// that is not the start-up line's address, the other reachable addresses,
// and the code only when it fits the window. A pipe or a file gets none of
// it. The layout is a pure function of the facts (AddressScreen);
// ShowAddressScreen gathers them and writes it.
#pragma once

#include <string>
#include <vector>

#include "utils/reachable.h"
#include "utils/server_ip.h"

namespace tavrelin {

// kScanHint is the line under the code.
inline constexpr char kScanHint[] = "Scan this with the phone's camera to open the remote.";

// ScreenFacts are the facts the layout is made of.
struct ScreenFacts {
  utils::Ipv4 startup_ip;  // the start-up line's address
  std::string port;        // as the start-up line has it
  std::vector<utils::LinkFacts> links;
  int columns = 0;  // the window's size; 0 where unknown
  int rows = 0;
  std::vector<std::string> after;  // lines that follow the screen, written last
};

// ScreenPart is one line of text, or a QR code's rows (drawn dark on light).
struct ScreenPart {
  std::string text;
  std::vector<std::string> code;
};

// AddressScreen lays out what follows the start-up line: the code is of the
// best reachable address (utils::RankReachable), or of the start-up line's
// when none qualifies. It is drawn only when it fits the window: wider than
// the window, a line says how wide the window must be; too short for the
// code and the lines under it, how tall. When the start-up line would
// scroll out of the window, the line under the code names the code's
// address as well ("Scan this with the phone's camera, or open ADDRESS").
std::vector<ScreenPart> AddressScreen(const ScreenFacts& facts);

// ShowAddressScreen writes AddressScreen to the terminal, with the system's
// interfaces and window size, and `after` (ScreenFacts::after) last.
void ShowAddressScreen(const utils::Ipv4& startup_ip, const std::string& port,
                       const std::vector<std::string>& after = {});

}  // namespace tavrelin
