// Tavrelin's entry point and the whole of its start-up: the command line,
// the version and about texts, the log output, the host address, the web
// application, opening the port, the start-up line (with, on a terminal,
// the QR code of an address the phone can reach: address_screen.h), and
// then serving until the server fails.
#include <cstdio>
#include <string>

#include "address_screen.h"
#include "platform/console/terminal.h"
#include "platform/console/window.h"
#include "platform/flags/flag_set.h"
#include "platform/http/server/server.h"
#include "platform/log/log.h"
#include "platform/log/stdio_mode.h"
#include "server/app.h"
#include "utils/server_ip.h"

namespace {

constexpr char kVersionLine[] = "Tavrelin v0.1";

void PrintLine(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fputc('\n', stdout);
}

void PrintAbout() {
  PrintLine(kVersionLine);
  PrintLine("Copyright (c) 2026 The Tavrelin developers");
  PrintLine("\nReleased under the MIT License:");
  PrintLine("https://opensource.org/licenses/MIT");
  PrintLine("\nSource: https://github.com/tavrelin/tavrelin");
  PrintLine("Or: https://codeberg.org/tavrelin/tavrelin");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tavrelin;
  log::SetBinaryStdio();

  flags::FlagSet options(argc > 0 ? argv[0] : "tavrelin");
  bool* debug = options.Bool("debug", false, "Enable debug mode");
  std::string* port = options.String("port", "80", "Port to run the server on");
  std::string* static_path =
      options.String("static-path", "./static", "Path to the directory with static files");
  bool* about = options.Bool("about", false, "Show information about this program");
  bool* version = options.Bool("version", false, "Show the version of the program");
  if (auto status = flags::ParseCommandLine(options, flags::ArgsAfterProgram(argc, argv), stderr)) {
    return *status;
  }

  if (*version) {
    PrintLine(kVersionLine);
    return 0;
  }
  if (*about) {
    PrintAbout();
    return 0;
  }

  log::SetOutput(*debug ? stdout : nullptr);
  // A failed start in a console window made for the program waits for Enter.
  log::SetBeforeFatalExit([] { console::HoldOwnWindow(console::SystemWindow()); });

  auto [ip, ip_err] = utils::GetServerIp();
  if (ip_err) log::Fatal(ip_err.text());

  auto [app, app_err] = server::NewApp(*static_path, *debug);
  if (app_err) log::Fatal(app_err.text());

  // The port is opened before the start-up line is written, so the line
  // announces only an address that can be reached; a port that is taken,
  // refused or unknown ends the start-up instead.
  http::Server http_server(":" + *port, app->Mux);
  if (Error err = http_server.Listen()) log::Fatal(err.text());

  std::string address = "http://" + ip.ToString() + ":" + *port;
  std::printf("Server started at %s\n", address.c_str());
  std::fflush(stdout);
  if (console::StdoutIsTerminal()) ShowAddressScreen(ip, *port);

  Error err = http_server.Serve();
  log::Fatal(err.text());
}
