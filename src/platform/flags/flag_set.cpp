// FlagSet: registration, parsing and the usage listing.
#include "platform/flags/flag_set.h"

#include <string_view>
#include <utility>

#include "platform/strings/quote.h"

namespace tavrelin::flags {
namespace {

ParseResult Malformed(std::string message) {
  return ParseResult{ParseResult::Outcome::kMalformed, std::move(message)};
}

// ParseBool accepts exactly the spellings below; anything else, the empty
// text included, is not a boolean.
std::optional<bool> ParseBool(std::string_view s) {
  for (std::string_view t : {"1", "t", "T", "TRUE", "true", "True"}) {
    if (s == t) return true;
  }
  for (std::string_view f : {"0", "f", "F", "FALSE", "false", "False"}) {
    if (s == f) return false;
  }
  return std::nullopt;
}

// IndentUsage puts every continuation line of a usage text under the first.
std::string IndentUsage(std::string_view usage) {
  std::string out;
  for (char c : usage) {
    out += c;
    if (c == '\n') out += "    \t";
  }
  return out;
}

}  // namespace

FlagSet::FlagSet(std::string program) : program_(std::move(program)) {}

bool* FlagSet::Bool(const std::string& name, bool value, const std::string& usage) {
  bool* p = &bools_.emplace_back(value);
  flags_[name] = Flag{name, usage, p, nullptr, value ? "true" : ""};
  return p;
}

std::string* FlagSet::String(const std::string& name, const std::string& value,
                             const std::string& usage) {
  std::string* p = &texts_.emplace_back(value);
  flags_[name] = Flag{name, usage, nullptr, p, value.empty() ? "" : strings::Quote(value)};
  return p;
}

ParseResult FlagSet::Parse(const std::vector<std::string>& args) {
  rest_.clear();
  size_t i = 0;
  while (i < args.size()) {
    const std::string& arg = args[i];
    // A non-option or "-" alone ends parsing; it and the rest are ignored.
    if (arg.size() < 2 || arg[0] != '-') {
      rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
      break;
    }
    size_t dashes = 1;
    if (arg[1] == '-') {
      dashes = 2;
      if (arg.size() == 2) {  // "--" ends parsing and is consumed
        rest_.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
        break;
      }
    }
    ++i;
    std::string name = arg.substr(dashes);
    if (name.empty() || name[0] == '-' || name[0] == '=') {
      return Malformed("bad flag syntax: " + arg);
    }
    std::optional<std::string> value;
    if (size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    auto it = flags_.find(name);
    if (it == flags_.end()) {
      if (name == "h" || name == "help") return ParseResult{ParseResult::Outcome::kHelp, ""};
      return Malformed("flag provided but not defined: -" + name);
    }
    Flag& flag = it->second;
    if (flag.bool_value != nullptr) {
      // A boolean never takes the next argument as its value.
      if (!value) {
        *flag.bool_value = true;
        continue;
      }
      std::optional<bool> b = ParseBool(*value);
      if (!b) {
        return Malformed("invalid boolean value " + strings::Quote(*value) + " for -" + name +
                         ": parse error");
      }
      *flag.bool_value = *b;
      continue;
    }
    // A text option without "=" takes the next argument, whatever it is.
    if (!value) {
      if (i == args.size()) return Malformed("flag needs an argument: -" + name);
      value = args[i++];
    }
    *flag.text_value = std::move(*value);
  }
  return ParseResult{};
}

std::string FlagSet::Usage() const {
  std::string out = "Usage of " + program_ + ":\n";
  for (const auto& [name, flag] : flags_) {
    out += "  -" + name;
    if (flag.text_value != nullptr) out += " string";
    out += "\n    \t" + IndentUsage(flag.usage);
    if (!flag.default_text.empty()) out += " (default " + flag.default_text + ")";
    out += "\n";
  }
  return out;
}

std::string FlagSet::Report(const ParseResult& result) const {
  switch (result.outcome) {
    case ParseResult::Outcome::kOk:
      return "";
    case ParseResult::Outcome::kHelp:
      return Usage();
    case ParseResult::Outcome::kMalformed:
      break;
  }
  return result.message + "\n" + Usage();
}

int FlagSet::ExitStatus(const ParseResult& result) {
  return result.outcome == ParseResult::Outcome::kMalformed ? 2 : 0;
}

std::optional<int> ParseCommandLine(FlagSet& flags, const std::vector<std::string>& args,
                                    std::FILE* err) {
  ParseResult result = flags.Parse(args);
  if (result.ok()) return std::nullopt;
  std::string text = flags.Report(result);
  std::fwrite(text.data(), 1, text.size(), err);
  std::fflush(err);
  return FlagSet::ExitStatus(result);
}

std::vector<std::string> ArgsAfterProgram(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return args;
}

}  // namespace tavrelin::flags
