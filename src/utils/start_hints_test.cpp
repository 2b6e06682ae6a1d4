// Tests for the hint lines of a start: which failure gets which remedy, on
// Linux and on Windows, with and without the package, and the failures
// that get none.
#include "utils/start_hints.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavrelin::utils {
namespace {

StartFacts Linux(std::string port = "80") {
  StartFacts f;
  f.port = std::move(port);
  f.template_dir = "/home/ann/static/template";
  f.template_dir_found = true;
  return f;
}

StartFacts Windows(std::string port = "80") {
  StartFacts f = Linux(std::move(port));
  f.windows = true;
  f.template_dir = "C:\\Users\\ann\\Desktop\\static\\template";
  return f;
}

StartFacts Packaged(StartFacts f) {
  f.packaged = true;
  return f;
}

StartFacts NoTemplates(StartFacts f, bool given) {
  f.template_dir_found = false;
  f.static_path_given = given;
  return f;
}

TEST(StartHintsTest, FailureHints) {
  const std::string refused = "listen tcp :80: bind: permission denied";
  const std::string taken = "listen tcp :80: bind: address already in use";
  const std::string no_templates = "lstat static/template: No such file or directory";
  struct Case {
    const char* name;
    StartStep step;
    std::string error;
    StartFacts facts;
    std::vector<std::string> want;
  } cases[] = {
      {"low port on Linux",
       StartStep::kListen,
       refused,
       Linux(),
       {"On Linux a normal user may not open ports below 1024, such as port 80: start Tavrelin "
        "with -port 8080 (or any port from 1024 up).",
        "Or install the Debian package: its tavrelin may open port 80."}},
      {"low port by name",
       StartStep::kListen,
       "listen tcp :http: bind: permission denied",
       Linux("http"),
       {"On Linux a normal user may not open ports below 1024, such as port http: start "
        "Tavrelin with -port 8080 (or any port from 1024 up).",
        "Or install the Debian package: its tavrelin may open port 80."}},
      {"low port, the package's program",
       StartStep::kListen,
       refused,
       Packaged(Linux()),
       {"On Linux a normal user may not open ports below 1024, such as port 80: start Tavrelin "
        "with -port 8080 (or any port from 1024 up).",
        "The package's tavrelin may open them once it is installed again (sudo apt install "
        "--reinstall tavrelin)."}},
      // Refused from 1024 up is not the privilege of low ports.
      {"high port refused",
       StartStep::kListen,
       "listen tcp :8080: bind: permission denied",
       Linux("8080"),
       {}},
      {"refused on Windows",
       StartStep::kListen,
       refused,
       Windows(),
       {"Windows does not let Tavrelin open port 80 (it may keep the port for its own use).",
        "Choose another port, such as -port 8080."}},
      {"taken on Linux",
       StartStep::kListen,
       taken,
       Linux(),
       {"Another program already uses port 80, perhaps Tavrelin itself: its user unit "
        "(systemctl --user status tavrelin) or another terminal.",
        "Stop it, or choose another port, such as -port 8080."}},
      {"8080 taken: another port",
       StartStep::kListen,
       "listen tcp :8080: bind: address already in use",
       Linux("8080"),
       {"Another program already uses port 8080, perhaps Tavrelin itself: its user unit "
        "(systemctl --user status tavrelin) or another terminal.",
        "Stop it, or choose another port, such as -port 8081."}},
      {"taken on Windows",
       StartStep::kListen,
       taken,
       Windows(),
       {"Another program already uses port 80, perhaps Tavrelin itself in another window.",
        "Close it, or choose another port, such as -port 8080."}},
      {"unknown port name",
       StartStep::kListen,
       "listen tcp: lookup tcp/nope: unknown port",
       Linux("nope"),
       {}},
      {"no templates under the default path",
       StartStep::kApp,
       no_templates,
       NoTemplates(Linux(), false),
       {"Tavrelin looked for the page's templates in /home/ann/static/template, and that folder "
        "is not there.",
        "Start Tavrelin from the folder that holds static (cd to the unpacked folder first), or "
        "name the folder with -static-path."}},
      {"no templates under the default path on Windows",
       StartStep::kApp,
       "lstat static\\template: Path not found",
       NoTemplates(Windows(), false),
       {"Tavrelin looked for the page's templates in C:\\Users\\ann\\Desktop\\static\\template, "
        "and that folder is not there.",
        "Unzip the whole zip first (right-click it, Extract All) and start tavrelin.exe in that "
        "folder, beside its static folder; or name the folder with -static-path."}},
      {"no templates under a given path",
       StartStep::kApp,
       no_templates,
       NoTemplates(Windows(), true),
       {"Tavrelin looked for the page's templates in C:\\Users\\ann\\Desktop\\static\\template, "
        "and that folder is not there.",
        "-static-path must name the folder that holds template, such as the static folder of "
        "the download."}},
      // A folder that is there but holds a faulty template is the user's
      // own edit: the error says which.
      {"templates there but faulty",
       StartStep::kApp,
       "no valid templates found in directory",
       Linux(),
       {}},
      {"no private address",
       StartStep::kAddress,
       "no private IP address found",
       Linux(),
       {"This PC is not on a local network (it has no address such as 192.168.x.x): connect it "
        "to the Wi-Fi or by cable, then start Tavrelin again."}},
      {"interfaces not listed", StartStep::kAddress, "getifaddrs: Permission denied", Linux(), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FailureHints(c.step, c.error, c.facts), c.want);
  }
}

TEST(StartHintsTest, IgnoredWords) {
  EXPECT_EQ(IgnoredWordsHint({}), "");
  EXPECT_EQ(IgnoredWordsHint({"8080"}),
            "Tavrelin ignored \"8080\": to choose the port, write -port 8080.");
  EXPECT_EQ(IgnoredWordsHint({"8080", "-debug"}),
            "Tavrelin ignored \"8080 -debug\": to choose the port, write -port 8080.");
  EXPECT_EQ(IgnoredWordsHint({"false", "-port", "9"}),
            "Tavrelin ignored \"false -port 9\": options come first, each with its dash, and end "
            "at the first other word (-h lists them).");
}

TEST(StartHintsTest, KeysHintNamesTheFix) {
  const std::string reason =
      "This PC cannot press keys yet: this user may not use /dev/uinput, and there is no X "
      "display (see Linux in the README)";
  EXPECT_EQ(KeysHint(reason, true, true),
            reason +
                ". The package lets whoever is logged in at the PC use /dev/uinput: log out and in "
                "again (or restart the PC).");
  EXPECT_EQ(KeysHint(reason, false, true),
            reason +
                ". On Wayland only /dev/uinput reaches every program: set it up once as README.md "
                "says under Linux.");
  EXPECT_EQ(KeysHint(reason, false, false),
            reason +
                ". Set up /dev/uinput once as README.md says under Linux, or use an X11 "
                "session.");
}

}  // namespace
}  // namespace tavrelin::utils
