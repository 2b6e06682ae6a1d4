// Test helpers for the file responder: requests run through a
// ResponseRecorder, over a TempTree.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/fs/temp_tree_test_util.h"
#include "platform/http/fileserver/fileserver.h"
#include "platform/http/testing/recorder.h"

namespace tavrelin::http::testing {

using fs::testing::TempTree;

// Hundred is 100 distinct-looking bytes: "00010203...".
inline std::string Hundred() {
  std::string s;
  for (int i = 0; i < 50; ++i) {
    s.push_back(static_cast<char>('0' + i / 10));
    s.push_back(static_cast<char>('0' + i % 10));
  }
  return s;
}

struct Req {
  using Headers = std::vector<std::pair<std::string, std::string>>;
  Req(std::string m, std::string p, std::string q = "", Headers h = {})
      : method(std::move(m)), path(std::move(p)), query(std::move(q)), headers(std::move(h)) {}

  std::string method;
  std::string path;  // decoded URL path
  std::string query;
  Headers headers;
};

inline Request MakeRequest(const Req& q) {
  Request r;
  r.method = q.method;
  r.path = q.path;
  r.raw_path = q.path;
  r.raw_query = q.query;
  r.has_query = !q.query.empty();
  r.target = q.query.empty() ? q.path : q.path + "?" + q.query;
  for (const auto& [k, v] : q.headers) r.header.Add(k, v);
  return r;
}

}  // namespace tavrelin::http::testing
