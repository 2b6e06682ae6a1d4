// FlagSet: a command-line option parser. Options are registered with a name,
// a default and a usage text; parsing takes arguments from left to right,
// stops at the first argument that is not an option, and reports a help
// request or a malformed command line as a value. ParseCommandLine does the
// whole job for an entry point: parse, and on failure or help write the
// listing and tell which exit status to use.
#pragma once

#include <cstdio>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tavrelin::flags {

// ParseResult is how parsing ended.
struct ParseResult {
  enum class Outcome {
    kOk,         // every option was taken; the values are set
    kHelp,       // -h or -help (not defined as options) was given
    kMalformed,  // `message` says what is wrong
  };
  Outcome outcome = Outcome::kOk;
  // message is the one-line description of a malformed command line, without
  // its newline; empty otherwise.
  std::string message;

  bool ok() const { return outcome == Outcome::kOk; }
};

class FlagSet {
 public:
  // `program` is the program's path as shown in the usage listing's first line.
  explicit FlagSet(std::string program);
  FlagSet(const FlagSet&) = delete;
  FlagSet& operator=(const FlagSet&) = delete;

  // Bool registers a boolean option and returns where its value lives; the
  // pointer stays valid for the life of the FlagSet. Names must be unique.
  bool* Bool(const std::string& name, bool value, const std::string& usage);
  // String registers a text option, like Bool.
  std::string* String(const std::string& name, const std::string& value, const std::string& usage);

  // Parse takes the arguments that follow the program's path. Values set
  // before a malformed argument stay set.
  ParseResult Parse(const std::vector<std::string>& args);

  // Args are the arguments that the last Parse left alone: those from the
  // first one that is not an option on (after "--", those that follow it).
  // They are ignored; empty when parsing took every argument or failed.
  const std::vector<std::string>& Args() const { return rest_; }

  // Usage is the listing: "Usage of <program>:" and two lines per option in
  // lexical order of names.
  std::string Usage() const;

  // Report is what goes to standard error for `result`: nothing when it is
  // ok, the listing for help, the message line and the listing otherwise.
  std::string Report(const ParseResult& result) const;

  // ExitStatus is the status a program ends with for `result` when it is not
  // ok: 0 for help, 2 for a malformed command line.
  static int ExitStatus(const ParseResult& result);

 private:
  struct Flag {
    std::string name;
    std::string usage;
    bool* bool_value = nullptr;         // set for a boolean option
    std::string* text_value = nullptr;  // set for a text option
    std::string default_text;           // the default as the listing shows it
  };

  std::string program_;
  // Values live in deques so the pointers handed out never move.
  std::deque<bool> bools_;
  std::deque<std::string> texts_;
  std::map<std::string, Flag> flags_;  // ordered by name, as the listing wants
  std::vector<std::string> rest_;      // what the last Parse left alone
};

// ParseCommandLine parses `args` (the arguments after the program's path)
// into `flags`. On success it returns nothing and writes nothing. On a help
// request or a malformed command line it writes the report to `err` and
// returns the exit status to end the process with.
std::optional<int> ParseCommandLine(FlagSet& flags, const std::vector<std::string>& args,
                                    std::FILE* err);

// ArgsAfterProgram returns argv[1..argc-1] as strings.
std::vector<std::string> ArgsAfterProgram(int argc, char** argv);

}  // namespace tavrelin::flags
