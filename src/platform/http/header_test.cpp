// Tests of CanonicalHeaderKey and the Header map.
#include "platform/http/header.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/http/header_test_util.h"

namespace tavrelin::http {
namespace {

using testing::EntriesOf;
using testing::HeaderEntry;
using testing::ValuesOf;

// Numbered is prefix followed by i in decimal. (Built by append: mingw g++ 12
// warns falsely on "literal" + std::string at -O3.)
std::string Numbered(const char* prefix, size_t i) {
  return std::string(prefix).append(std::to_string(i));
}

TEST(CanonicalHeaderKey, Table) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"content-type", "Content-Type"},
      {"CONTENT-LENGTH", "Content-Length"},
      {"x-content-type-options", "X-Content-Type-Options"},
      {"Content-Security-Policy", "Content-Security-Policy"},
      {"www-authenticate", "Www-Authenticate"},
      {"a--b-", "A--B-"},
      {"-x", "-X"},
      {"x_y-1a", "X_y-1a"},
      {"", ""},
      // Not a token: left as it is.
      {"content type", "content type"},
      {"conTent:x", "conTent:x"},
      {"h\xc3\xa9"
       "ader",
       "h\xc3\xa9"
       "ader"},
  };
  for (const Case& c : cases) EXPECT_EQ(CanonicalHeaderKey(c.in), c.out) << c.in;
}

TEST(Header, LookupsIgnoreCaseAndKeepOrder) {
  Header h;
  h.Add("content-type", "text/html");
  h.Add("X-Custom", "1");
  h.Add("CONTENT-TYPE", "text/plain");
  EXPECT_EQ(h.Get("Content-Type"), "text/html");
  EXPECT_EQ(ValuesOf(h, "content-TYPE"), (std::vector<std::string>{"text/html", "text/plain"}));
  ASSERT_EQ(EntriesOf(h).size(), 2u);
  EXPECT_EQ(EntriesOf(h)[0].first, "Content-Type");
  EXPECT_EQ(EntriesOf(h)[1].first, "X-Custom");

  h.Set("content-type", "application/json");
  EXPECT_EQ(ValuesOf(h, "Content-Type"), std::vector<std::string>{"application/json"});
  EXPECT_EQ(EntriesOf(h)[0].first, "Content-Type");  // keeps its place

  h.Del("CONTENT-type");
  EXPECT_FALSE(h.Has("Content-Type"));
  EXPECT_EQ(h.Get("Content-Type"), "");
  EXPECT_TRUE(ValuesOf(h, "Content-Type").empty());
  h.Del("absent");
  EXPECT_EQ(EntriesOf(h).size(), 1u);
}

TEST(Header, EmptyValueIsPresent) {
  Header h;
  h.Set("Accept", "");
  EXPECT_TRUE(h.Has("accept"));
  EXPECT_EQ(h.Get("accept"), "");
  EXPECT_FALSE(h.Has("Accept-Encoding"));
}

// Reference is the map as a plain list, to check Header against.
struct Reference {
  std::vector<HeaderEntry> entries;
  std::vector<HeaderEntry>::iterator Find(const std::string& name) {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (it->first == name) return it;
    }
    return entries.end();
  }
  void Add(const std::string& name, const std::string& value) {
    auto it = Find(name);
    if (it == entries.end()) {
      entries.push_back({name, {value}});
    } else {
      it->second.push_back(value);
    }
  }
  void Set(const std::string& name, const std::string& value) {
    auto it = Find(name);
    if (it == entries.end()) {
      entries.push_back({name, {value}});
    } else {
      it->second = {value};
    }
  }
  void Del(const std::string& name) {
    auto it = Find(name);
    if (it != entries.end()) entries.erase(it);
  }
};

// The same changes to a Header and to a plain list give the same map, for
// maps of a few fields and of many.
TEST(Header, AgreesWithAPlainListAtEverySize) {
  for (size_t n : {1, 2, 15, 16, 17, 40, 300}) {
    Header h;
    Reference ref;
    auto name = [](size_t i) { return Numbered("X-N", i); };
    auto both = [&](char op, size_t i, const std::string& v = "") {
      std::string k = name(i);
      if (op == 'a') {
        h.Add(k, v);
        ref.Add(k, v);
      } else if (op == 's') {
        h.Set(k, v);
        ref.Set(k, v);
      } else {
        h.Del(k);
        ref.Del(k);
      }
    };
    for (size_t i = 0; i < n; ++i) both('a', i, Numbered("v", i));
    both('a', n / 2, "again");
    both('s', 0, "set");
    both('d', n / 3);          // from the middle: the names after it move up
    both('d', 0);              // the first
    both('d', n - 1);          // the last
    both('a', n / 3, "back");  // a deleted name comes back at the end
    both('s', n + 5, "new");
    for (size_t i = 0; i < n; i += 3) both('d', i);
    for (size_t i = 0; i < n + 1; i += 2) both('a', i, "late");
    ASSERT_EQ(EntriesOf(h), ref.entries) << n;
    for (size_t i = 0; i < n + 8; ++i) {
      auto it = ref.Find(name(i));
      bool present = it != ref.entries.end();
      EXPECT_EQ(h.Has(name(i)), present) << n << " " << i;
      EXPECT_EQ(ValuesOf(h, name(i)), present ? it->second : std::vector<std::string>{})
          << n << " " << i;
      // Lookups ignore letter case.
      EXPECT_EQ(h.Get(Numbered("x-n", i)), present ? it->second.front() : "") << n;
    }
    Header copy = h;
    copy.Del(name(n + 5));
    EXPECT_TRUE(h.Has(name(n + 5))) << n;
    EXPECT_FALSE(copy.Has(name(n + 5))) << n;
    h.Clear();
    EXPECT_TRUE(EntriesOf(h).empty());
    EXPECT_FALSE(h.Has(name(n + 5)));
    h.Add(name(1), "x");
    EXPECT_EQ(h.Get(name(1)), "x");
  }
}

// A head of 100,000 distinct fields becomes a map that answers every
// lookup; adding them costs time in proportion to their number.
TEST(Header, HundredThousandDistinctFields) {
  constexpr int kFields = 100000;
  Header h;
  for (int i = 0; i < kFields; ++i) h.Add(Numbered("f", i), std::to_string(i));
  h.Add("F77", "second");
  ASSERT_EQ(EntriesOf(h).size(), static_cast<size_t>(kFields));
  EXPECT_EQ(EntriesOf(h).front().first, "F0");
  EXPECT_EQ(EntriesOf(h).back().first, "F99999");
  for (int i = 0; i < kFields; i += 997) {
    EXPECT_EQ(h.Get(Numbered("F", i)), std::to_string(i));
  }
  EXPECT_EQ(ValuesOf(h, "f77"), (std::vector<std::string>{"77", "second"}));
  ASSERT_NE(h.Find("F99999"), nullptr);
  EXPECT_EQ(h.Value(*h.Find("F99999")), "99999");
  EXPECT_EQ(h.Find("f1"), nullptr);  // Find takes the canonical form only
  EXPECT_EQ(h.Count("F77"), 2u);
}

// Names met before (which the map may remember) come out as the first
// time, whatever their letter case.
TEST(Header, NamesMetBeforeAreCanonicalAsTheFirstTime) {
  const std::vector<HeaderEntry> want = {
      {"Content-Type", {"Content-Type", "content-type", "CONTENT-TYPE"}},
      {"X-Ab", {"X-Ab", "X-AB", "x-ab"}},
      {"Bad name", {"Bad name"}},
      {"Bad Name", {"Bad Name"}},
  };
  for (int round = 0; round < 3; ++round) {
    Header h;
    for (const char* name : {"Content-Type", "content-type", "CONTENT-TYPE", "X-Ab", "X-AB", "x-ab",
                             "Bad name", "Bad Name"}) {
      h.Add(name, name);
    }
    EXPECT_EQ(EntriesOf(h), want) << round;
    EXPECT_TRUE(h.Has("x-AB")) << round;
    EXPECT_FALSE(h.Has("bad name")) << round;
  }
}

// A value may come from the map itself, and a new value may be shorter or
// longer than the one it replaces; the other fields keep theirs.
TEST(Header, SetTakesValuesOfAnyLengthAndFromTheMapItself) {
  Header h;
  h.Add("A", "first value");
  h.Add("B", "b");
  h.Add("A", "second value");
  h.Set("a", "short");
  EXPECT_EQ(ValuesOf(h, "A"), std::vector<std::string>{"short"});
  h.Set("A", "a value longer than any before it");
  EXPECT_EQ(h.Get("A"), "a value longer than any before it");
  h.Set("B", FirstValue(h, "A"));
  EXPECT_EQ(h.Get("B"), "a value longer than any before it");
  h.Set("A", FirstValue(h, "A").substr(2, 5));
  EXPECT_EQ(h.Get("A"), "value");
  EXPECT_EQ(h.Get("B"), "a value longer than any before it");
  ASSERT_EQ(EntriesOf(h).size(), 2u);
  EXPECT_EQ(EntriesOf(h)[0].first, "A");
  // New names whose values come from the map, while its text grows.
  std::string long_value(300, 'v');
  h.Set("Long", long_value);
  for (int i = 0; i < 8; ++i) {
    h.Add(Numbered("Copy", i), FirstValue(h, "Long"));
    h.Set(Numbered("Set", i), FirstValue(h, "Long").substr(1));
  }
  EXPECT_EQ(h.Get("Copy7"), long_value);
  EXPECT_EQ(h.Get("Set7"), long_value.substr(1));
  EXPECT_EQ(h.Get("Long"), long_value);
}

// Names that are not tokens are kept as given and marked, so that the
// writer leaves them out; long names are canonical too.
TEST(Header, FieldsMarkNamesThatAreNotTokens) {
  Header h;
  std::string long_name(100, 'x');
  h.Add("bad name", "1");
  h.Add("", "2");
  h.Add(long_name, "3");
  ASSERT_EQ(h.fields().size(), 3u);
  EXPECT_EQ(h.Name(h.fields()[0]), "bad name");
  EXPECT_FALSE(h.fields()[0].token);
  EXPECT_FALSE(h.fields()[1].token);
  EXPECT_TRUE(h.fields()[2].token);
  EXPECT_EQ(h.Name(h.fields()[2]), std::string("X").append(long_name, 1));
  EXPECT_EQ(h.Get(long_name), "3");
  EXPECT_FALSE(h.Has("Bad name"));
}

}  // namespace
}  // namespace tavrelin::http
