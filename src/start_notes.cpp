// Start-up's notes on a terminal (see start_notes.h).
#include "start_notes.h"

#include <cstdlib>
#include <string_view>

#include "keys/keyboard.h"
#include "platform/console/error_stream.h"
#include "platform/console/terminal.h"
#include "platform/console/window.h"
#include "platform/fs/absolute.h"
#include "platform/fs/env.h"
#include "platform/fs/path.h"
#include "platform/log/log.h"
#include "utils/program_place.h"

namespace tavrelin::start {
namespace {

// kDefaultStaticPath is the -static-path default.
constexpr std::string_view kDefaultStaticPath = "./static";

struct Remembered {
  std::string port;
  std::string static_path;
  std::vector<std::string> ignored;
  std::vector<std::string> hints;  // the failure's, for BeforeFatalExit
};

Remembered& State() {
  static Remembered state;
  return state;
}

utils::StartFacts Facts() {
  const Remembered& s = State();
  utils::StartFacts facts;
  facts.windows = utils::RunsOnWindows();
  facts.packaged = utils::IsPackagedProgram();
  facts.port = s.port;
  facts.static_path_given = s.static_path != kDefaultStaticPath;
  facts.template_dir = fs::AbsolutePath(fs::JoinPath(s.static_path, "template"));
  bool is_dir = false;
  facts.template_dir_found = fs::Env::Default()->Stat(facts.template_dir, &is_dir) && is_dir;
  return facts;
}

}  // namespace

void Remember(const std::string& port, const std::string& static_path,
              const std::vector<std::string>& ignored) {
  Remembered& s = State();
  s.port = port;
  s.static_path = static_path;
  s.ignored = ignored;
}

void BeforeFatalExit() {
  if (console::StderrIsTerminal()) {
    for (const std::string& line : State().hints) console::WriteErrorLine(line);
  }
  console::HoldOwnWindow(console::SystemWindow());
}

void FailStart(utils::StartStep step, const Error& err) {
  Remembered& s = State();
  // Only a terminal shows them: nothing is looked up for a pipe.
  if (console::StderrIsTerminal()) {
    std::string ignored = utils::IgnoredWordsHint(s.ignored);
    if (!ignored.empty()) s.hints.push_back(ignored);
    for (std::string& line : utils::FailureHints(step, err.text(), Facts())) {
      s.hints.push_back(std::move(line));
    }
  }
  log::Fatal(err.text());
}

std::vector<std::string> KeysLines() {
  if (!console::StdoutIsTerminal()) return {};
  // Making the way to press keys here, rather than at the first key, tells
  // at once whether there is one.
  Error err = keys::BuildKeyboard().Ready();
  if (!err) return {};
  const char* session = std::getenv("XDG_SESSION_TYPE");
  bool wayland = (session != nullptr && std::string_view(session) == "wayland") ||
                 std::getenv("WAYLAND_DISPLAY") != nullptr;
  return {utils::KeysHint(err.text(), utils::IsPackagedProgram(), wayland)};
}

void ShowStarted() {
  if (console::StderrIsTerminal()) {
    std::string ignored = utils::IgnoredWordsHint(State().ignored);
    if (!ignored.empty()) console::WriteErrorLine(ignored);
  }
}

}  // namespace tavrelin::start
