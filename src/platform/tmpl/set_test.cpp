// Template sets: several files, the entry, redefinition across files, the
// recursion bound, streaming into the writer and shared use by threads.
#include <gtest/gtest.h>

#include <thread>

#include "platform/tmpl/set.h"

namespace tavrelin::tmpl {
namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

std::string Exec(const Set& set) {
  StringWriter w;
  Error e = set.Execute(w, nullptr);
  EXPECT_FALSE(e) << e.text();
  return w.str();
}

TEST(Set, FilesEntryAndRedefinition) {
  struct {
    const char* what;
    Files files;
    const char* want;
  } cases[] = {
      {"entry is the first file; others are called by name",
       {{"z.html", "<{{template \"a.html\"}}{{template \"part\"}}>"},
        {"a.html", "A{{define \"part\"}}P{{end}}"}},
       "<AP>"},
      {"a later file of the entry's name is parsed into the entry",
       {{"index.html", "old{{define \"p\"}}p1{{end}}"}, {"index.html", "new{{template \"p\"}}"}},
       "newp1"},
      {"a later file with only definitions keeps the entry's body",
       {{"index.html", "body {{template \"p\"}}"}, {"index.html", "{{define \"p\"}}p2{{end}}\n"}},
       "body p2"},
      {"a later definition replaces an earlier one",
       {{"index.html", "{{template \"p\"}}{{define \"p\"}}1{{end}}"},
        {"b.html", "{{define \"p\"}}2{{end}}"}},
       "2"},
      {"a file of the same name as a defined template replaces it",
       {{"index.html", "{{template \"b.html\"}}{{define \"b.html\"}}defined{{end}}"},
        {"b.html", "file"}},
       "file"},
      {"calls inside if, else and with reach templates of later files",
       {{"index.html",
         "{{if 0}}{{else}}{{with 1}}{{template \"p\"}}{{end}}{{end}}"
         "{{if 1}}{{template \"q\" .}}{{end}}"},
        {"b.html",
         "{{define \"p\"}}p{{end}}{{define \"q\"}}{{with 2}}{{template \"p\"}}{{end}}{{end}}"}},
       "pp"},
      {"block defines and calls, a later define overrides",
       {{"index.html", "[{{block \"b\" .}}default{{end}}]"},
        {"x.html", "{{define \"b\"}}over{{end}}"}},
       "[over]"},
  };
  for (const auto& c : cases) {
    auto [set, err] = ParseSet(c.files);
    ASSERT_FALSE(err) << c.what << ": " << err.text();
    EXPECT_EQ(set->entry(), c.files[0].first) << c.what;
    EXPECT_EQ(Exec(*set), c.want) << c.what;
  }
}

TEST(Set, NamesAndErrors) {
  auto [set, err] = ParseSet({{"b.html", "{{define \"x\"}}{{end}}"}, {"a.html", ""}});
  ASSERT_FALSE(err);
  EXPECT_EQ(set->Names(), (std::vector<std::string>{"a.html", "b.html", "x"}));

  auto [none, perr] = ParseSet({{"a.html", "ok"}, {"b.html", "\n{{if}}"}});
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(perr.text(), "template: b.html:2: missing value for if");

  StringWriter w;
  EXPECT_EQ(set->ExecuteTemplate(w, "nope", nullptr).text(),
            "template: no template \"nope\" associated with template \"b.html\"");
  EXPECT_EQ(SetBuilder().Finish(), nullptr);
}

TEST(Set, RecursionIsBounded) {
  auto [set, err] =
      ParseSet({{"t", "{{define \"r\"}}x{{template \"r\"}}{{end}}{{template \"r\"}}"}});
  ASSERT_FALSE(err);
  StringWriter w;
  Error e = set->Execute(w, nullptr);
  EXPECT_EQ(e.text(),
            "template: t:1:26: executing \"r\" at <{{template \"r\"}}>: exceeded maximum "
            "template depth (" +
                std::to_string(kMaxTemplateDepth) + ")");
  EXPECT_EQ(w.str(), std::string(kMaxTemplateDepth, 'x'));

  // Deep bodies inside the recursion hit the stack budget before the depth
  // bound in some builds; either way it is an error, not a crash.
  std::string deep;
  for (int i = 0; i < 45; ++i) deep += "{{if 1}}{{with 2}}";
  deep += "{{template \"d\" (print (print (print 1)))}}";
  for (int i = 0; i < 45; ++i) deep += "{{end}}{{end}}";
  auto [dset, derr] = ParseSet({{"top", "{{define \"d\"}}" + deep + "{{end}}{{template \"d\"}}"}});
  ASSERT_FALSE(derr) << derr.text();
  StringWriter dw;
  Error de = dset->Execute(dw, nullptr);
  EXPECT_TRUE(de.text().ends_with("exceeded maximum template depth (100)") ||
              de.text().ends_with("template nesting too deep"))
      << de.text();
}

// ChunkWriter records each write and fails from the `fail_at`th write on.
class ChunkWriter : public Writer {
 public:
  explicit ChunkWriter(int fail_at) : fail_at_(fail_at) {}
  Error Write(std::string_view data) override {
    if (static_cast<int>(chunks.size()) >= fail_at_) return Error("peer gone");
    chunks.emplace_back(data);
    return Error();
  }
  std::vector<std::string> chunks;

 private:
  int fail_at_;
};

TEST(Set, OutputIsStreamed) {
  auto [set, err] = ParseSet({{"t", "head {{print 1}} middle {{template \"nope\"}} tail"}});
  ASSERT_FALSE(err);
  ChunkWriter w(100);
  Error e = set->Execute(w, nullptr);
  EXPECT_EQ(w.chunks, (std::vector<std::string>{"head ", "1", " middle "}));
  EXPECT_EQ(e.text(),
            "template: t:1:35: executing \"t\" at <{{template \"nope\"}}>: template \"nope\" not "
            "defined");

  // A failing writer stops execution and its error comes back unchanged.
  auto [ok, err2] = ParseSet({{"t", "a{{1}}b{{2}}c"}});
  ASSERT_FALSE(err2);
  ChunkWriter broken(2);
  EXPECT_EQ(ok->Execute(broken, nullptr), Error("peer gone"));
  EXPECT_EQ(broken.chunks, (std::vector<std::string>{"a", "1"}));
}

TEST(Set, SharedByThreads) {
  auto [set, err] = ParseSet(
      {{"t", "{{define \"p\"}}{{$x := .}}{{with $x}}{{.}}{{end}}{{end}}{{template \"p\" \"v\"}}"}});
  ASSERT_FALSE(err);
  std::shared_ptr<const Set> shared = set;
  std::vector<std::thread> threads;
  std::vector<std::string> outs(4);
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 200; ++k) {
        StringWriter w;
        Error err = shared->Execute(w, nullptr);
        outs[static_cast<size_t>(i)] += !err && w.str() == "v" ? "" : "bad";
      }
    });
  }
  for (auto& t : threads) t.join();
  for (const auto& o : outs) EXPECT_EQ(o, "");
}

}  // namespace
}  // namespace tavrelin::tmpl
