// The builtin functions (see funcs.h). They see their arguments as values;
// and/or are evaluated lazily by the executor and have no call here.
#include "platform/tmpl/funcs.h"

#include "platform/strings/ascii.h"
#include "platform/strings/html.h"
#include "platform/strings/utf8.h"
#include "platform/tmpl/format.h"

namespace tavrelin::tmpl {
namespace {

using Kind = Value::Kind;
using Args = std::span<const Value>;

bool Fail(std::string* err, std::string msg) {
  *err = std::move(msg);
  return false;
}

std::string TypeOf(const Value& v) { return std::string(v.TypeName()); }

// IndexArg reads an index for a thing of length `cap`.
bool IndexArg(const Value& index, size_t cap, size_t* x, std::string* err) {
  if (index.IsNilish()) return Fail(err, "cannot index slice/array with nil");
  if (!index.is(Kind::kInt))
    return Fail(err, "cannot index slice/array with type " + TypeOf(index));
  int64_t i = index.AsInt();
  if (i < 0 || static_cast<uint64_t>(i) > cap) {
    return Fail(err, "index out of range: " + std::to_string(i));
  }
  *x = static_cast<size_t>(i);
  return true;
}

bool Not(Args a, Value* out, std::string*) {
  *out = Value(!a[0].Truth());
  return true;
}

bool Len(Args a, Value* out, std::string* err) {
  const Value& v = a[0];
  switch (v.kind()) {
    case Kind::kString:
      *out = Value(v.AsString().size());
      return true;
    case Kind::kList:
      *out = Value(v.AsList().size());
      return true;
    case Kind::kMap:
      *out = Value(v.AsMap().size());
      return true;
    case Kind::kMissing:
    case Kind::kNil:
      return Fail(err, "len of untyped nil");
    default:
      return Fail(err, "len of type " + TypeOf(v));
  }
}

bool Index(Args a, Value* out, std::string* err) {
  Value item = a[0];
  if (item.IsNilish()) return Fail(err, "index of untyped nil");
  for (size_t k = 1; k < a.size(); ++k) {
    const Value& index = a[k];
    size_t x;
    switch (item.kind()) {
      case Kind::kString:
      case Kind::kList: {
        size_t len = item.is(Kind::kString) ? item.AsString().size() : item.AsList().size();
        if (!IndexArg(index, len, &x, err)) return false;
        if (x >= len) return Fail(err, "index out of range: " + std::to_string(x));
        if (item.is(Kind::kString)) {
          item = Value(static_cast<int64_t>(static_cast<unsigned char>(item.AsString()[x])));
        } else {
          Value next = item.AsList()[x];
          item = next;
        }
        break;
      }
      case Kind::kMap: {
        if (index.IsNilish()) return Fail(err, "value is nil; should be of type string");
        if (!index.is(Kind::kString)) {
          return Fail(err, "value has type " + TypeOf(index) + "; should be string");
        }
        const auto& m = item.AsMap();
        auto it = m.find(index.AsString());
        Value next = it == m.end() ? Value() : it->second;
        item = next;
        break;
      }
      case Kind::kMissing:
      case Kind::kNil:
        return Fail(err, "index of nil pointer");
      default:
        return Fail(err, "can't index item of type " + TypeOf(item));
    }
  }
  *out = item;
  return true;
}

bool Slice(Args a, Value* out, std::string* err) {
  const Value& item = a[0];
  size_t n = a.size() - 1;
  if (item.IsNilish()) return Fail(err, "slice of untyped nil");
  if (n > 3) return Fail(err, "too many slice indexes: " + std::to_string(n));
  size_t len;
  if (item.is(Kind::kString)) {
    if (n == 3) return Fail(err, "cannot 3-index slice a string");
    len = item.AsString().size();
  } else if (item.is(Kind::kList)) {
    len = item.AsList().size();
  } else {
    return Fail(err, "can't slice item of type " + TypeOf(item));
  }
  size_t idx[3] = {0, len, len};
  for (size_t k = 0; k < n; ++k) {
    if (!IndexArg(a[k + 1], len, &idx[k], err)) return false;
  }
  if (idx[0] > idx[1]) {
    return Fail(err,
                "invalid slice index: " + std::to_string(idx[0]) + " > " + std::to_string(idx[1]));
  }
  if (n == 3 && idx[1] > idx[2]) {
    return Fail(err,
                "invalid slice index: " + std::to_string(idx[1]) + " > " + std::to_string(idx[2]));
  }
  if (item.is(Kind::kString)) {
    *out = item.Substr(idx[0], idx[1] - idx[0]);
  } else {
    const auto& l = item.AsList();
    *out = Value(Value::List(l.begin() + static_cast<ptrdiff_t>(idx[0]),
                             l.begin() + static_cast<ptrdiff_t>(idx[1])));
  }
  return true;
}

// Comparison kinds: only bools, numbers and strings compare by value.
enum class Basic { kInvalid, kBool, kInt, kFloat, kString };
Basic BasicKind(const Value& v) {
  switch (v.kind()) {
    case Kind::kBool:
      return Basic::kBool;
    case Kind::kInt:
      return Basic::kInt;
    case Kind::kFloat:
      return Basic::kFloat;
    case Kind::kString:
      return Basic::kString;
    default:
      return Basic::kInvalid;
  }
}

bool EqualTo(const Value& x, const Value& y, bool* truth, std::string* err) {
  Basic k1 = BasicKind(x), k2 = BasicKind(y);
  if (x.IsNilish() || y.IsNilish()) {
    *truth = x.IsNilish() && y.IsNilish();
    return true;
  }
  if (k1 != k2) return Fail(err, "incompatible types for comparison");
  switch (k1) {
    case Basic::kBool:
      *truth = x.AsBool() == y.AsBool();
      return true;
    case Basic::kInt:
      *truth = x.AsInt() == y.AsInt();
      return true;
    case Basic::kFloat:
      *truth = x.AsFloat() == y.AsFloat();
      return true;
    case Basic::kString:
      *truth = x.AsString() == y.AsString();
      return true;
    case Basic::kInvalid:
      break;
  }
  std::string shown;
  AppendValue(shown, y);
  return Fail(err, "non-comparable type " + shown + ": " + TypeOf(y));
}

bool Eq(Args a, Value* out, std::string* err) {
  if (a.size() < 2) return Fail(err, "missing argument for comparison");
  for (size_t k = 1; k < a.size(); ++k) {
    bool t;
    if (!EqualTo(a[0], a[k], &t, err)) return false;
    if (t) {
      *out = Value(true);
      return true;
    }
  }
  *out = Value(false);
  return true;
}

bool Ne(Args a, Value* out, std::string* err) {
  bool t;
  if (!EqualTo(a[0], a[1], &t, err)) return false;
  *out = Value(!t);
  return true;
}

bool LessThan(const Value& x, const Value& y, bool* truth, std::string* err) {
  Basic k1 = BasicKind(x), k2 = BasicKind(y);
  if (k1 == Basic::kInvalid || k2 == Basic::kInvalid)
    return Fail(err, "invalid type for comparison");
  if (k1 != k2) return Fail(err, "incompatible types for comparison");
  switch (k1) {
    case Basic::kInt:
      *truth = x.AsInt() < y.AsInt();
      return true;
    case Basic::kFloat:
      *truth = x.AsFloat() < y.AsFloat();
      return true;
    case Basic::kString:
      *truth = x.AsString() < y.AsString();
      return true;
    default:
      return Fail(err, "invalid type for comparison");
  }
}

bool Lt(Args a, Value* out, std::string* err) {
  bool t;
  if (!LessThan(a[0], a[1], &t, err)) return false;
  *out = Value(t);
  return true;
}

bool LessEqual(Args a, bool* t, std::string* err) {
  if (!LessThan(a[0], a[1], t, err)) return false;
  if (*t) return true;
  return EqualTo(a[0], a[1], t, err);
}

bool Le(Args a, Value* out, std::string* err) {
  bool t;
  if (!LessEqual(a, &t, err)) return false;
  *out = Value(t);
  return true;
}

bool Gt(Args a, Value* out, std::string* err) {
  bool t;
  if (!LessEqual(a, &t, err)) return false;
  *out = Value(!t);
  return true;
}

bool Ge(Args a, Value* out, std::string* err) {
  bool t;
  if (!LessThan(a[0], a[1], &t, err)) return false;
  *out = Value(!t);
  return true;
}

bool Print(Args a, Value* out, std::string*) {
  *out = Value(Sprint(a));
  return true;
}

bool Println(Args a, Value* out, std::string*) {
  *out = Value(Sprintln(a));
  return true;
}

bool Printf(Args a, Value* out, std::string*) {
  *out = Value(Sprintf(a[0].AsString(), a.subspan(1)));
  return true;
}

// EscaperInput is the text an escaper works on: a lone string argument as it
// is, otherwise the arguments printed together (nil as "<no value>").
std::string EscaperInput(const Args& a) {
  if (a.size() == 1 && a[0].is(Kind::kString)) return std::string(a[0].AsString());
  std::vector<Value> shown;
  for (const Value& v : a) shown.push_back(v.IsNilish() ? Value("<no value>") : v);
  return Sprint(shown);
}

bool Html(Args a, Value* out, std::string*) {
  *out = Value(strings::HtmlEscape(EscaperInput(a), strings::HtmlNul::kReplace));
  return true;
}

bool Js(Args a, Value* out, std::string*) {
  *out = Value(JSEscape(EscaperInput(a)));
  return true;
}

bool UrlQuery(Args a, Value* out, std::string*) {
  *out = Value(QueryEscape(EscaperInput(a)));
  return true;
}

const Builtin kBuiltins[] = {
    {"and", 1, -1, false, false, nullptr},    {"or", 1, -1, false, false, nullptr},
    {"not", 1, 1, false, false, Not},         {"eq", 1, -1, false, false, Eq},
    {"ne", 2, 2, false, false, Ne},           {"lt", 2, 2, false, false, Lt},
    {"le", 2, 2, false, false, Le},           {"gt", 2, 2, false, false, Gt},
    {"ge", 2, 2, false, false, Ge},           {"len", 1, 1, false, false, Len},
    {"index", 1, -1, false, false, Index},    {"slice", 1, -1, false, false, Slice},
    {"print", 0, -1, true, false, Print},     {"printf", 1, -1, true, true, Printf},
    {"println", 0, -1, true, false, Println}, {"html", 0, -1, true, false, Html},
    {"js", 0, -1, true, false, Js},           {"urlquery", 0, -1, true, false, UrlQuery},
};

}  // namespace

const Builtin* FindBuiltin(std::string_view name) {
  for (const Builtin& b : kBuiltins) {
    if (b.name == name) return &b;
  }
  return nullptr;
}

std::string JSEscape(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '\\':
          out += "\\\\";
          break;
        case '\'':
          out += "\\'";
          break;
        case '"':
          out += "\\\"";
          break;
        case '<':
          out += "\\u003C";
          break;
        case '>':
          out += "\\u003E";
          break;
        case '&':
          out += "\\u0026";
          break;
        case '=':
          out += "\\u003D";
          break;
        default:
          if (c < ' ') {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++i;
      continue;
    }
    char32_t r;
    size_t n = strings::NextRune(s, i, &r);
    bool printable = !((r >= 0x80 && r < 0xA0) || r == 0xAD || r == 0x2028 || r == 0x2029);
    if (printable) {
      out.append(s.substr(i, n));
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u%04X", r);
      out += buf;
    }
    i += n;
  }
  return out;
}

std::string QueryEscape(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    unsigned char c = static_cast<unsigned char>(ch);
    if (strings::IsAlpha(c) || strings::IsDigit(c) || c == '-' || c == '_' || c == '.' ||
        c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

}  // namespace tavrelin::tmpl
