// HTTP date formatting and parsing (see http_date.h). Calendar arithmetic is
// done here rather than with the C library, which has no portable UTC
// inverse of gmtime.
#include "platform/http/protocol/http_date.h"

#include <array>

namespace tavrelin::http {
namespace {

constexpr std::array<std::string_view, 7> kDays = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 7> kLongDays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// DaysFromCivil counts the days from 1970-01-01 to the given proleptic
// Gregorian date (negative before it).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// CivilFromDays is the inverse of DaysFromCivil.
void CivilFromDays(int64_t z, int64_t* y, int* m, int* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *y = yoe + era * 400 + (*m <= 2);
}

int DaysInMonth(int64_t y, int m) {
  static constexpr int kLen[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return m == 2 && leap ? 29 : kLen[m - 1];
}

// Cursor walks the text; every Take* call fails once anything did not match.
class Cursor {
 public:
  explicit Cursor(std::string_view s) : s_(s) {}
  bool ok() const { return ok_; }
  bool done() const { return ok_ && s_.empty(); }

  void Lit(std::string_view lit) {
    if (!ok_ || s_.substr(0, lit.size()) != lit) {
      ok_ = false;
      return;
    }
    s_.remove_prefix(lit.size());
  }
  // Digits takes exactly `n` decimal digits; with `space_pad` the first may
  // be a space instead (the asctime day of month).
  int Digits(int n, bool space_pad = false) {
    int v = 0;
    if (!ok_ || s_.size() < static_cast<size_t>(n)) {
      ok_ = false;
      return 0;
    }
    for (int i = 0; i < n; ++i) {
      char c = s_[static_cast<size_t>(i)];
      if (i == 0 && space_pad && c == ' ') continue;
      if (c < '0' || c > '9') {
        ok_ = false;
        return 0;
      }
      v = v * 10 + (c - '0');
    }
    s_.remove_prefix(static_cast<size_t>(n));
    return v;
  }
  // Name takes one of `names` and returns its index.
  template <size_t N>
  int Name(const std::array<std::string_view, N>& names) {
    if (!ok_) return 0;
    for (size_t i = 0; i < N; ++i) {
      if (s_.substr(0, names[i].size()) == names[i]) {
        s_.remove_prefix(names[i].size());
        return static_cast<int>(i);
      }
    }
    ok_ = false;
    return 0;
  }

 private:
  std::string_view s_;
  bool ok_ = true;
};

struct Fields {
  int64_t year = 0;
  int month = 0;  // 1..12
  int day = 0, hour = 0, min = 0, sec = 0;
};

bool ToUnix(const Fields& f, int64_t* out) {
  if (f.day < 1 || f.day > DaysInMonth(f.year, f.month) || f.hour > 23 || f.min > 59 ||
      f.sec > 59) {
    return false;
  }
  *out = DaysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.min * 60 + f.sec;
  return true;
}

// TakeClock reads the time of day, "08:49:37".
void TakeClock(Cursor& c, Fields* f) {
  f->hour = c.Digits(2);
  c.Lit(":");
  f->min = c.Digits(2);
  c.Lit(":");
  f->sec = c.Digits(2);
}

// ParseDayFirst reads the two forms that put the day before the month:
// IMF-fixdate, "Sun, 06 Nov 1994 08:49:37 GMT", and the RFC 850 form,
// "Sunday, 06-Nov-94 08:49:37 GMT", whose two-digit years from 69 on are
// 19xx. They differ in the weekday names, the date's separator and the
// year's digits.
template <size_t N>
bool ParseDayFirst(std::string_view s, const std::array<std::string_view, N>& days,
                   std::string_view date_sep, int year_digits, Fields* f) {
  Cursor c(s);
  c.Name(days);
  c.Lit(", ");
  f->day = c.Digits(2);
  c.Lit(date_sep);
  f->month = c.Name(kMonths) + 1;
  c.Lit(date_sep);
  f->year = c.Digits(year_digits);
  if (year_digits == 2) f->year += f->year >= 69 ? 1900 : 2000;
  c.Lit(" ");
  TakeClock(c, f);
  c.Lit(" GMT");
  return c.done();
}

// "Sun Nov  6 08:49:37 1994"
bool ParseAsctime(std::string_view s, Fields* f) {
  Cursor c(s);
  c.Name(kDays);
  c.Lit(" ");
  f->month = c.Name(kMonths) + 1;
  c.Lit(" ");
  f->day = c.Digits(2, /*space_pad=*/true);
  c.Lit(" ");
  TakeClock(c, f);
  c.Lit(" ");
  f->year = c.Digits(4);
  return c.done();
}

}  // namespace

std::string FormatHttpDate(int64_t unix_seconds) {
  int64_t days = unix_seconds / 86400;
  int64_t rem = unix_seconds % 86400;
  if (rem < 0) {
    rem += 86400;
    --days;
  }
  int64_t y;
  int m, d;
  CivilFromDays(days, &y, &m, &d);
  int64_t wday = (days % 7 + 11) % 7;  // 1970-01-01 was a Thursday
  // Years outside 0..9999 do not fit the form; they are clamped.
  if (y < 0) y = 0;
  if (y > 9999) y = 9999;
  auto two = [](std::string& out, int v) {
    out.push_back(static_cast<char>('0' + v / 10));
    out.push_back(static_cast<char>('0' + v % 10));
  };
  std::string out;
  out.reserve(29);
  out.append(kDays[static_cast<size_t>(wday)]).append(", ");
  two(out, d);
  out.push_back(' ');
  out.append(kMonths[static_cast<size_t>(m - 1)]).push_back(' ');
  two(out, static_cast<int>(y / 100));
  two(out, static_cast<int>(y % 100));
  out.push_back(' ');
  two(out, static_cast<int>(rem / 3600));
  out.push_back(':');
  two(out, static_cast<int>(rem / 60 % 60));
  out.push_back(':');
  two(out, static_cast<int>(rem % 60));
  out.append(" GMT");
  return out;
}

bool ParseHttpDate(std::string_view text, int64_t* unix_seconds) {
  Fields f;
  if (ParseDayFirst(text, kDays, " ", 4, &f) ||
      ParseDayFirst(text, kLongDays, "-", 2, &(f = Fields())) ||
      ParseAsctime(text, &(f = Fields()))) {
    return ToUnix(f, unix_seconds);
  }
  return false;
}

}  // namespace tavrelin::http
