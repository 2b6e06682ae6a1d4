// The hint lines of a start (see start_hints.h). The failures are told apart
// by the texts the program itself gives them: the listener's "bind:" reasons
// and the address search's "no private IP address found".
#include "utils/start_hints.h"

#include <string_view>

namespace tavrelin::utils {
namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// PortWords names the port as the user wrote it ("port 80"); the empty
// value has the system pick one.
std::string PortWords(const StartFacts& facts) {
  return facts.port.empty() ? std::string("the port") : "port " + facts.port;
}

// OtherPort is a port to suggest instead of the one that failed.
std::string OtherPort(const StartFacts& facts) { return facts.port == "8080" ? "8081" : "8080"; }

std::vector<std::string> RefusedHints(const StartFacts& facts) {
  if (facts.windows) {
    return {"Windows does not let Tavrelin open " + PortWords(facts) +
                " (it may keep the port for its own use).",
            "Choose another port, such as -port " + OtherPort(facts) + "."};
  }
  // Only ports below 1024 need the privilege; a number from 1024 up was
  // refused for some other reason, which these words would not fit.
  if (AllDigits(facts.port) && (facts.port.size() > 4 || std::stoi(facts.port) >= 1024)) return {};
  std::vector<std::string> lines = {
      "On Linux a normal user may not open ports below 1024, such as " + PortWords(facts) +
      ": start Tavrelin with -port 8080 (or any port from 1024 up)."};
  if (facts.packaged) {
    lines.push_back(
        "The package's tavrelin may open them once it is installed again (sudo apt install "
        "--reinstall tavrelin).");
  } else {
    lines.push_back("Or install the Debian package: its tavrelin may open port 80.");
  }
  return lines;
}

std::vector<std::string> TakenHints(const StartFacts& facts) {
  if (facts.windows) {
    return {"Another program already uses " + PortWords(facts) +
                ", perhaps Tavrelin itself in another window.",
            "Close it, or choose another port, such as -port " + OtherPort(facts) + "."};
  }
  return {"Another program already uses " + PortWords(facts) +
              ", perhaps Tavrelin itself: its user unit (systemctl --user status tavrelin) or "
              "another terminal.",
          "Stop it, or choose another port, such as -port " + OtherPort(facts) + "."};
}

std::vector<std::string> TemplateHints(const StartFacts& facts) {
  std::vector<std::string> lines = {"Tavrelin looked for the page's templates in " +
                                    facts.template_dir + ", and that folder is not there."};
  if (facts.static_path_given) {
    lines.push_back(
        "-static-path must name the folder that holds template, such as the static folder of "
        "the download.");
  } else if (facts.windows) {
    lines.push_back(
        "Unzip the whole zip first (right-click it, Extract All) and start tavrelin.exe in "
        "that folder, beside its static folder; or name the folder with -static-path.");
  } else {
    lines.push_back(
        "Start Tavrelin from the folder that holds static (cd to the unpacked folder first), "
        "or name the folder with -static-path.");
  }
  return lines;
}

}  // namespace

std::vector<std::string> FailureHints(StartStep step, const std::string& error,
                                      const StartFacts& facts) {
  switch (step) {
    case StartStep::kAddress:
      if (error != "no private IP address found") return {};
      return {
          "This PC is not on a local network (it has no address such as 192.168.x.x): connect "
          "it to the Wi-Fi or by cable, then start Tavrelin again."};
    case StartStep::kApp:
      if (facts.template_dir_found) return {};
      return TemplateHints(facts);
    case StartStep::kListen:
      if (EndsWith(error, ": bind: permission denied")) return RefusedHints(facts);
      if (EndsWith(error, ": bind: address already in use")) return TakenHints(facts);
      return {};
  }
  return {};
}

std::string IgnoredWordsHint(const std::vector<std::string>& ignored) {
  if (ignored.empty()) return "";
  std::string words;
  for (const std::string& word : ignored) words += (words.empty() ? "" : " ") + word;
  std::string line = "Tavrelin ignored \"" + words + "\": ";
  if (AllDigits(ignored[0])) return line + "to choose the port, write -port " + ignored[0] + ".";
  return line +
         "options come first, each with its dash, and end at the first other word (-h "
         "lists them).";
}

std::string KeysHint(const std::string& reason, bool packaged, bool wayland) {
  if (packaged) {
    return reason +
           ". The package lets whoever is logged in at the PC use /dev/uinput: log out and in "
           "again (or restart the PC).";
  }
  if (wayland) {
    return reason +
           ". On Wayland only /dev/uinput reaches every program: set it up once as README.md "
           "says under Linux.";
  }
  return reason + ". Set up /dev/uinput once as README.md says under Linux, or use an X11 session.";
}

}  // namespace tavrelin::utils
