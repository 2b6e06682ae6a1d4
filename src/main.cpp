// Tavrelin's entry point and the whole of its start-up: the command line,
// the version and about texts, the log output, the host address, the web
// application, opening the port, the start-up line (with, on a terminal,
// the QR code of an address the phone can reach: address_screen.h), and
// then serving until the server fails.
#include <cstdio>
#include <string>

#include "address_screen.h"
#include "options.h"
#include "platform/console/terminal.h"
#include "platform/flags/flag_set.h"
#include "platform/http/server/server.h"
#include "platform/log/log.h"
#include "platform/log/stdio_mode.h"
#include "server/app.h"
#include "start_notes.h"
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
  Options registered = RegisterOptions(options);
  bool* debug = registered.debug;
  std::string* port = registered.port;
  std::string* static_path = registered.static_path;
  bool* about = registered.about;
  bool* version = registered.version;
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
  // A failed start says what to do on a terminal, and in a console window
  // made for the program waits for Enter.
  start::Remember(*port, *static_path, options.Args());
  log::SetBeforeFatalExit(start::BeforeFatalExit);

  auto [ip, ip_err] = utils::GetServerIp();
  if (ip_err) start::FailStart(utils::StartStep::kAddress, ip_err);

  auto [app, app_err] = server::NewApp(*static_path, *debug);
  if (app_err) start::FailStart(utils::StartStep::kApp, app_err);

  // The port is opened before the start-up line is written, so the line
  // announces only an address that can be reached; a port that is taken,
  // refused or unknown ends the start-up instead.
  http::Server http_server(":" + *port, app->Mux);
  if (Error err = http_server.Listen()) start::FailStart(utils::StartStep::kListen, err);

  std::string address = "http://" + ip.ToString() + ":" + *port;
  std::printf("Server started at %s\n", address.c_str());
  std::fflush(stdout);
  if (console::StdoutIsTerminal()) ShowAddressScreen(ip, *port, start::KeysLines());
  start::ShowStarted();

  Error err = http_server.Serve();
  log::Fatal(err.text());
}
