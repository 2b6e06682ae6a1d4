// Formatting of values for print, println, printf and actions (see format.h).
#include "platform/tmpl/format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/strings/quote.h"
#include "platform/strings/utf8.h"

namespace tavrelin::tmpl {
namespace {

using Kind = Value::Kind;

// Directive holds one printf directive's flags, width and precision.
struct Directive {
  bool plus = false, minus = false, sharp = false, space = false, zero = false;
  int width = -1;  // -1: none
  int prec = -1;   // -1: none
};

size_t RuneCount(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    char32_t r;
    i += strings::NextRune(s, i, &r);
    ++n;
  }
  return n;
}

// Pad appends `s` padded to the directive's width: spaces on the right with '-',
// else zeros (when `zero_ok`) or spaces on the left.
void Pad(std::string& out, std::string_view s, const Directive& sp, bool zero_ok = true) {
  size_t n = RuneCount(s);
  if (sp.width < 0 || n >= static_cast<size_t>(sp.width)) {
    out.append(s);
    return;
  }
  size_t fill = static_cast<size_t>(sp.width) - n;
  if (sp.minus) {
    out.append(s);
    out.append(fill, ' ');
  } else {
    out.append(fill, sp.zero && zero_ok ? '0' : ' ');
    out.append(s);
  }
}

void AppendInt(std::string& out, int64_t v, char verb, const Directive& sp);
void AppendFloat(std::string& out, double f, char verb, const Directive& sp);
bool AppendArg(std::string& out, const Value& v, char verb, const Directive& sp);

// SplitShortest gives the shortest round-trip digits of |f| and its decimal
// exponent (f = 0.d1d2d3... * 10^(exp+1)).
void SplitShortest(double f, std::string* digits, int* exp) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(f), std::chars_format::scientific);
  std::string_view s(buf, static_cast<size_t>(res.ptr - buf));
  size_t e = s.find('e');
  digits->clear();
  for (char c : s.substr(0, e)) {
    if (c != '.') digits->push_back(c);
  }
  int x = 0;
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), x);
  *exp = x;
}

std::string InfNan(double f) {
  if (std::isnan(f)) return "NaN";
  return f < 0 ? "-Inf" : "+Inf";
}

}  // namespace

void AppendRune(std::string& out, int64_t r) {
  strings::AppendUtf8(out,
                      r < 0 || r > 0x10FFFF ? strings::kReplacementChar : static_cast<char32_t>(r));
}

std::string ShortestFloat(double f, char verb) {
  if (std::isnan(f) || std::isinf(f)) return InfNan(f);
  if (f == 0) return std::signbit(f) ? "-0" : "0";
  std::string digits;
  int exp;
  SplitShortest(f, &digits, &exp);
  std::string out = f < 0 ? "-" : "";
  if (exp < -4 || exp >= 6) {
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back(verb == 'G' ? 'E' : 'e');
    out.push_back(exp < 0 ? '-' : '+');
    int a = exp < 0 ? -exp : exp;
    if (a < 10) out.push_back('0');
    out.append(std::to_string(a));
    return out;
  }
  if (exp < 0) {
    out.append("0.");
    out.append(static_cast<size_t>(-exp - 1), '0');
    out.append(digits);
    return out;
  }
  size_t int_len = static_cast<size_t>(exp) + 1;
  if (digits.size() <= int_len) {
    out.append(digits);
    out.append(int_len - digits.size(), '0');
  } else {
    out.append(digits, 0, int_len);
    out.push_back('.');
    out.append(digits, int_len);
  }
  return out;
}

void AppendValue(std::string& out, const Value& v) {
  switch (v.kind()) {
    case Kind::kMissing:
      out.append("<no value>");
      return;
    case Kind::kNil:
      out.append("<nil>");
      return;
    case Kind::kBool:
      out.append(v.AsBool() ? "true" : "false");
      return;
    case Kind::kInt:
      out.append(std::to_string(v.AsInt()));
      return;
    case Kind::kFloat:
      out.append(ShortestFloat(v.AsFloat(), 'g'));
      return;
    case Kind::kString:
      out.append(v.AsString());
      return;
    case Kind::kList: {
      out.push_back('[');
      bool first = true;
      for (const Value& e : v.AsList()) {
        if (!first) out.push_back(' ');
        first = false;
        AppendValue(out, e);
      }
      out.push_back(']');
      return;
    }
    case Kind::kMap: {
      out.append("map[");
      bool first = true;
      for (const auto& [k, e] : v.AsMap()) {
        if (!first) out.push_back(' ');
        first = false;
        out.append(k);
        out.push_back(':');
        AppendValue(out, e);
      }
      out.push_back(']');
      return;
    }
  }
}

std::string Sprint(std::span<const Value> args) {
  std::string out;
  bool prev_string = false;
  for (size_t i = 0; i < args.size(); ++i) {
    bool is_string = args[i].is(Kind::kString);
    if (i > 0 && !is_string && !prev_string) out.push_back(' ');
    AppendValue(out, args[i]);
    prev_string = is_string;
  }
  return out;
}

std::string Sprintln(std::span<const Value> args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out.push_back(' ');
    AppendValue(out, args[i]);
  }
  out.push_back('\n');
  return out;
}

namespace {

// BadVerb writes the error form of a verb that does not suit the value,
// "%!d(string=x)"; `verb` is the verb's text (one character, maybe several
// bytes).
void BadVerb(std::string& out, const Value& v, std::string_view verb) {
  out.append("%!");
  out.append(verb);
  out.push_back('(');
  if (v.IsNilish()) {
    out.append("<nil>");
  } else {
    out.append(v.TypeName());
    out.push_back('=');
    AppendValue(out, v);
  }
  out.push_back(')');
}

// AppendElement writes one element of a list or map with the list's verb, in
// the error form when the verb does not suit the element.
void AppendElement(std::string& out, const Value& e, char verb, const Directive& sp) {
  if (!AppendArg(out, e, verb, sp)) BadVerb(out, e, std::string_view(&verb, 1));
}

void AppendInt(std::string& out, int64_t v, char verb, const Directive& sp) {
  if (verb == 'c') {
    std::string s;
    AppendRune(s, v);
    Pad(out, s, sp);
    return;
  }
  if (verb == 'q') {
    std::string s;
    AppendRune(s, v);
    char32_t r = 0;
    strings::NextRune(s, 0, &r);
    std::string q = r == '\''  ? "'\\''"
                    : r < 0x80 ? strings::QuoteChar(static_cast<unsigned char>(r))
                               : "'" + s + "'";
    Pad(out, q, sp);
    return;
  }
  if (verb == 'U') {
    char buf[32];
    std::snprintf(buf, sizeof buf, "U+%04llX", static_cast<unsigned long long>(v));
    std::string s = buf;
    if (sp.sharp && v >= 0 && v <= 0x10FFFF) {
      s += " '";
      AppendRune(s, v);
      s += "'";
    }
    Pad(out, s, sp);
    return;
  }
  int base = 10;
  const char* digits = "0123456789abcdefx";
  std::string prefix;
  switch (verb) {
    case 'b':
      base = 2;
      if (sp.sharp) prefix = "0b";
      break;
    case 'o':
    case 'O':
      base = 8;
      if (verb == 'O') prefix = "0o";
      break;
    case 'x':
      base = 16;
      if (sp.sharp) prefix = "0x";
      break;
    case 'X':
      base = 16;
      digits = "0123456789ABCDEFX";
      if (sp.sharp) prefix = "0X";
      break;
    default:
      break;
  }
  bool neg = v < 0;
  uint64_t u = neg ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  std::string body;
  while (u > 0) {
    body.insert(body.begin(), digits[u % static_cast<uint64_t>(base)]);
    u /= static_cast<uint64_t>(base);
  }
  if (body.empty() && sp.prec != 0) body.assign(1, '0');
  if (sp.prec > 0 && body.size() < static_cast<size_t>(sp.prec)) {
    body.insert(0, static_cast<size_t>(sp.prec) - body.size(), '0');
  }
  if (verb == 'o' && sp.sharp && (body.empty() || body[0] != '0')) body.insert(body.begin(), '0');
  std::string sign = neg ? "-" : sp.plus ? "+" : sp.space ? " " : "";
  std::string head = sign + prefix;
  if (sp.zero && !sp.minus && sp.prec < 0 && sp.width > 0 &&
      head.size() + body.size() < static_cast<size_t>(sp.width)) {
    body.insert(0, static_cast<size_t>(sp.width) - head.size() - body.size(), '0');
  }
  Pad(out, head + body, sp, false);
}

void AppendFloat(std::string& out, double f, char verb, const Directive& sp) {
  if (verb == 'v') verb = 'g';
  std::string s;
  if (std::isnan(f) || std::isinf(f)) {
    s = InfNan(f);
    if (s[0] != '-' && !std::isnan(f)) s = sp.plus ? "+Inf" : sp.space ? " Inf" : "Inf";
    if (std::isnan(f) && (sp.plus || sp.space)) s = (sp.plus ? "+" : " ") + s;
    Pad(out, s, sp, false);
    return;
  }
  if ((verb == 'g' || verb == 'G') && sp.prec < 0 && !sp.sharp) {
    s = ShortestFloat(f, verb);
    if (s[0] != '-') {
      // One character, inserted as such: the string form trips a false
      // overlap warning of GCC 12 once inlined.
      if (sp.plus)
        s.insert(s.begin(), '+');
      else if (sp.space)
        s.insert(s.begin(), ' ');
    }
  } else {
    std::string fmt = "%";
    if (sp.plus) fmt += '+';
    if (sp.space) fmt += ' ';
    if (sp.sharp) fmt += '#';
    fmt += '.';
    fmt += std::to_string(sp.prec < 0 ? 6 : sp.prec);
    fmt += verb;
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, fmt.c_str(), f);
    if (n < 0) n = 0;
    if (static_cast<size_t>(n) >= sizeof buf) {
      std::string big(static_cast<size_t>(n) + 1, '\0');
      std::snprintf(big.data(), big.size(), fmt.c_str(), f);
      big.resize(static_cast<size_t>(n));
      s = big;
    } else {
      s.assign(buf, static_cast<size_t>(n));
    }
  }
  // Zero padding goes after the sign.
  if (sp.zero && !sp.minus && sp.width > 0 && s.size() < static_cast<size_t>(sp.width)) {
    size_t at = (s[0] == '-' || s[0] == '+' || s[0] == ' ') ? 1 : 0;
    s.insert(at, static_cast<size_t>(sp.width) - s.size(), '0');
  }
  Pad(out, s, sp, false);
}

void AppendString(std::string& out, std::string_view v, char verb, const Directive& sp) {
  std::string s;
  switch (verb) {
    case 'v':
    case 's':
      if (sp.prec >= 0) {
        size_t i = 0;
        for (int n = 0; n < sp.prec && i < v.size(); ++n) {
          char32_t r;
          i += strings::NextRune(v, i, &r);
        }
        s = v.substr(0, i);
      } else {
        s = v;
      }
      break;
    case 'q':
      s = strings::Quote(v);
      break;
    case 'x':
    case 'X': {
      const char* hex = verb == 'x' ? "0123456789abcdef" : "0123456789ABCDEF";
      for (size_t i = 0; i < v.size(); ++i) {
        if (sp.space && i > 0) s.push_back(' ');
        if (sp.sharp && (sp.space || i == 0)) s.append(verb == 'x' ? "0x" : "0X");
        unsigned char c = static_cast<unsigned char>(v[i]);
        s.push_back(hex[c >> 4]);
        s.push_back(hex[c & 0xF]);
      }
      break;
    }
  }
  Pad(out, s, sp);
}

// AppendArg formats one argument by `verb`; false when the verb does not
// apply to the argument's type.
bool AppendArg(std::string& out, const Value& v, char verb, const Directive& sp) {
  if (verb == 'T') {
    Pad(out, v.TypeName(), sp);
    return true;
  }
  switch (v.kind()) {
    case Kind::kMissing:
    case Kind::kNil:
      if (verb != 'v') return false;
      Pad(out, "<nil>", sp);
      return true;
    case Kind::kBool:
      if (verb != 'v' && verb != 't') return false;
      Pad(out, v.AsBool() ? "true" : "false", sp);
      return true;
    case Kind::kInt:
      switch (verb) {
        case 'v':
        case 'd':
        case 'b':
        case 'o':
        case 'O':
        case 'x':
        case 'X':
        case 'c':
        case 'q':
        case 'U':
          AppendInt(out, v.AsInt(), verb == 'v' ? 'd' : verb, sp);
          return true;
      }
      return false;
    case Kind::kFloat:
      switch (verb) {
        case 'v':
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
          AppendFloat(out, v.AsFloat(), verb, sp);
          return true;
      }
      return false;
    case Kind::kString:
      switch (verb) {
        case 'v':
        case 's':
        case 'q':
        case 'x':
        case 'X':
          AppendString(out, v.AsString(), verb, sp);
          return true;
      }
      return false;
    case Kind::kList: {
      out.push_back('[');
      bool first = true;
      for (const Value& e : v.AsList()) {
        if (!first) out.push_back(' ');
        first = false;
        AppendElement(out, e, verb, sp);
      }
      out.push_back(']');
      return true;
    }
    case Kind::kMap: {
      out.append("map[");
      bool first = true;
      for (const auto& [k, e] : v.AsMap()) {
        if (!first) out.push_back(' ');
        first = false;
        AppendElement(out, Value(k), verb, sp);
        out.push_back(':');
        AppendElement(out, e, verb, sp);
      }
      out.push_back(']');
      return true;
    }
  }
  return false;
}

// ParseNum reads a decimal number at format[*i]; false when there is none.
bool ParseNum(std::string_view f, size_t* i, int* n) {
  size_t start = *i;
  int v = 0;
  while (*i < f.size() && f[*i] >= '0' && f[*i] <= '9') {
    if (v > 1000000) return false;
    v = v * 10 + (f[*i] - '0');
    ++*i;
  }
  *n = v;
  return *i > start;
}

// StarArg takes an int argument for a '*' width or precision.
bool StarArg(std::span<const Value> args, size_t* argn, int* n) {
  if (*argn >= args.size()) return false;
  const Value& a = args[*argn];
  ++*argn;
  if (!a.is(Kind::kInt) || a.AsInt() > 1000000 || a.AsInt() < -1000000) return false;
  *n = static_cast<int>(a.AsInt());
  return true;
}

}  // namespace

std::string Sprintf(std::string_view f, std::span<const Value> args) {
  std::string out;
  size_t argn = 0;
  size_t i = 0;
  while (i < f.size()) {
    size_t pct = f.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(f.substr(i));
      break;
    }
    out.append(f.substr(i, pct - i));
    i = pct + 1;
    Directive sp;
    for (; i < f.size(); ++i) {
      char c = f[i];
      if (c == '#')
        sp.sharp = true;
      else if (c == '0')
        sp.zero = !sp.minus;
      else if (c == '+')
        sp.plus = true;
      else if (c == '-')
        sp.minus = true, sp.zero = false;
      else if (c == ' ')
        sp.space = true;
      else
        break;
    }
    if (i < f.size() && f[i] == '*') {
      ++i;
      if (!StarArg(args, &argn, &sp.width)) {
        out.append("%!(BADWIDTH)");
      } else if (sp.width < 0) {
        sp.minus = true;
        sp.zero = false;
        sp.width = -sp.width;
      }
    } else {
      int n;
      if (ParseNum(f, &i, &n)) sp.width = n;
    }
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (i < f.size() && f[i] == '*') {
        ++i;
        if (!StarArg(args, &argn, &sp.prec) || sp.prec < 0) {
          sp.prec = -1;
          out.append("%!(BADPREC)");
        }
      } else {
        int n = 0;
        ParseNum(f, &i, &n);
        sp.prec = n;
      }
    }
    if (i >= f.size()) {
      out.append("%!(NOVERB)");
      break;
    }
    char32_t verb_rune;
    size_t vlen = strings::NextRune(f, i, &verb_rune);
    std::string_view verb_text = f.substr(i, vlen);
    i += vlen;
    if (verb_rune == '%') {
      out.push_back('%');
      continue;
    }
    if (argn >= args.size()) {
      out.append("%!");
      out.append(verb_text);
      out.append("(MISSING)");
      continue;
    }
    const Value& a = args[argn++];
    if (verb_rune >= 0x80 || !AppendArg(out, a, static_cast<char>(verb_rune), sp)) {
      BadVerb(out, a, verb_text);
    }
  }
  if (argn < args.size()) {
    out.append("%!(EXTRA ");
    for (size_t k = argn; k < args.size(); ++k) {
      if (k > argn) out.append(", ");
      if (args[k].IsNilish()) {
        out.append("<nil>");
      } else {
        out.append(args[k].TypeName());
        out.push_back('=');
        AppendValue(out, args[k]);
      }
    }
    out.push_back(')');
  }
  return out;
}

}  // namespace tavrelin::tmpl
