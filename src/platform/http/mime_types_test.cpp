// Tests of the type table: built-in entries, the registration rules shared
// by every system source, the mime.types format and lookups.
#include "platform/http/mime_types.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tavrelin::http {
namespace {

TEST(TypeTable, BuiltinEntries) {
  TypeTable t;
  const std::pair<const char*, const char*> want[] = {
      {".avif", "image/avif"},
      {".css", "text/css; charset=utf-8"},
      {".gif", "image/gif"},
      {".htm", "text/html; charset=utf-8"},
      {".html", "text/html; charset=utf-8"},
      {".jpeg", "image/jpeg"},
      {".jpg", "image/jpeg"},
      {".js", "text/javascript; charset=utf-8"},
      {".json", "application/json"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".pdf", "application/pdf"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".wasm", "application/wasm"},
      {".webp", "image/webp"},
      {".xml", "text/xml; charset=utf-8"},
  };
  for (const auto& [ext, type] : want) EXPECT_EQ(t.Lookup(ext), type) << ext;
  EXPECT_EQ(t.Lookup(".PNG"), "image/png");
  EXPECT_EQ(t.Lookup(".nope"), "");
  EXPECT_EQ(t.Lookup(""), "");
  EXPECT_EQ(t.Lookup("."), "");
}

TEST(TypeTable, RegistrationRules) {
  TypeTable t;
  const struct {
    const char* ext;
    const char* type;
    bool taken;
    const char* lookup;  // what the extension then gives
  } cases[] = {
      {".txt", "text/plain", true, "text/plain; charset=utf-8"},
      {".csv", "Text/CSV", true, "text/csv; charset=utf-8"},
      {".lat", "text/plain; charset=latin1", true, "text/plain; charset=latin1"},
      {".fl", "text/plain; format=flowed", true, "text/plain; charset=utf-8; format=flowed"},
      {".q", "text/plain; x=\"a b\"", true, "text/plain; charset=utf-8; x=\"a b\""},
      {".css", "text/x-css", true, "text/x-css; charset=utf-8"},
      {".bin", "application/octet-stream", true, "application/octet-stream"},
      {".js", "text/plain", false, "text/javascript; charset=utf-8"},
      {".js", "text/plain; charset=utf-8", false, "text/javascript; charset=utf-8"},
      {".bad", "not a type", false, ""},
      {".bad", "text", false, ""},
      {".bad", "text/", false, ""},
      {".bad", "/plain", false, ""},
      {".bad", "text/plain; =x", false, ""},
      {".bad", "text/plain; a", false, ""},
      {".bad", "text/plain; a=1; a=2", false, ""},
      {".bad", "text/pl ain", false, ""},
      {".bad", "", false, ""},
      {".", "image/png", false, ""},
      {"png", "image/png", false, ""},
      {".Up", "image/x-up", true, "image/x-up"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.Register(c.ext, c.type), c.taken) << c.ext << " " << c.type;
    EXPECT_EQ(t.Lookup(c.ext), c.lookup) << c.ext << " " << c.type;
  }
  // Case-insensitive fallback, but an exact registration wins.
  EXPECT_EQ(t.Lookup(".UP"), "image/x-up");
  EXPECT_EQ(t.Lookup(".up"), "image/x-up");
  t.Register(".A", "image/a");
  t.Register(".a", "image/lower");
  EXPECT_EQ(t.Lookup(".A"), "image/a");
  EXPECT_EQ(t.Lookup(".a"), "image/lower");
}

TEST(TypeTable, MimeTypesFormat) {
  TypeTable t;
  LoadMimeTypesText(
      "# comment line\n"
      "\n"
      "text/x-foo   foo  fo2\t# trailing comment bar\n"
      "application/x-lone\n"
      "image/x-tab\tzz\r\n"
      "application/javascript js\n"
      "bad/type/x  bd\n"
      "   text/css css\n",
      &t);
  EXPECT_EQ(t.Lookup(".foo"), "text/x-foo; charset=utf-8");
  EXPECT_EQ(t.Lookup(".fo2"), "text/x-foo; charset=utf-8");
  EXPECT_EQ(t.Lookup(".bar"), "");
  EXPECT_EQ(t.Lookup(".zz"), "image/x-tab");
  EXPECT_EQ(t.Lookup(".js"), "application/javascript");
  EXPECT_EQ(t.Lookup(".bd"), "");
  EXPECT_EQ(t.Lookup(".css"), "text/css; charset=utf-8");
}

TEST(TypeByExtension, ConcurrentFirstUse) {
  std::vector<std::thread> threads;
  std::vector<std::string> got(8);
  for (size_t i = 0; i < got.size(); ++i) {
    threads.emplace_back([&got, i] { got[i] = TypeByExtension(".PNG"); });
  }
  for (auto& th : threads) th.join();
  for (const auto& g : got) EXPECT_EQ(g, "image/png");
  EXPECT_EQ(TypeByExtension(".no-such-extension-here"), "");
}

}  // namespace
}  // namespace tavrelin::http
