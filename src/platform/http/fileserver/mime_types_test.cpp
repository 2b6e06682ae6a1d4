// Tests of the type table: built-in entries, the registration rules shared
// by every system source, the mime.types format and lookups.
#include "platform/http/fileserver/mime_types.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace tavrelin::http {
namespace {

TEST(TypeTable, BuiltinTypesThatBrowsersInsistOn) {
  // With "X-Content-Type-Options: nosniff" a browser runs a script only with
  // a JavaScript type, applies a style sheet only as text/css, compiles
  // WebAssembly as it streams only as application/wasm, and shows SVG in an
  // <img> only as image/svg+xml. Text types say their charset, so that the
  // page's UTF-8 reaches the browser as such; binary types must not.
  TypeTable t;
  const struct {
    const char* ext;
    const char* essence;  // the type without parameters
  } cases[] = {
      {".js", "text/javascript"}, {".mjs", "text/javascript"},   {".css", "text/css"},
      {".html", "text/html"},     {".htm", "text/html"},         {".wasm", "application/wasm"},
      {".svg", "image/svg+xml"},  {".json", "application/json"}, {".png", "image/png"},
      {".webp", "image/webp"},    {".xml", "text/xml"},          {".pdf", "application/pdf"},
  };
  for (const auto& c : cases) {
    std::string type(t.Lookup(c.ext));
    std::string essence = type.substr(0, type.find(';'));
    EXPECT_EQ(essence, c.essence) << c.ext;
    bool text = essence.starts_with("text/");
    EXPECT_EQ(type.ends_with("; charset=utf-8"), text) << c.ext << ": " << type;
  }
  // Extensions match without regard to case; the rest is no type at all.
  EXPECT_EQ(t.Lookup(".PNG"), t.Lookup(".png"));
  EXPECT_EQ(t.Lookup(".Css"), t.Lookup(".css"));
  for (const char* none : {".nope", "", ".", "js", ".js.bak"})
    EXPECT_EQ(t.Lookup(none), "") << none;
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
  // A spelling never registered takes the type of the spelling registered
  // last, whichever case that was.
  const struct {
    std::vector<std::pair<const char*, const char*>> registered;
    const char* asked;
    const char* lookup;
  } spellings[] = {
      {{{".AB", "image/upper"}, {".ab", "image/lower"}}, ".Ab", "image/lower"},
      {{{".cd", "image/lower"}, {".CD", "image/upper"}}, ".Cd", "image/upper"},
      {{{".EF", "image/one"}, {".ef", "image/two"}, {".eF", "image/three"}}, ".Ef", "image/three"},
      {{{".GH", "image/upper"}}, ".gh", "image/upper"},
  };
  for (const auto& c : spellings) {
    TypeTable table;
    for (const auto& [ext, type] : c.registered) table.Register(ext, type);
    EXPECT_EQ(table.Lookup(c.asked), c.lookup) << c.asked;
  }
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
