// Test helpers for the file responder: a temporary directory tree and
// requests run through a ResponseRecorder.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/http/fileserver.h"
#include "platform/http/recorder.h"

namespace tavrelin::http::testing {

// TempTree is a fresh directory, removed with everything below it at the end.
class TempTree {
 public:
  TempTree() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() /
            ("tavrelin-files-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(root_);
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  // Root as UTF-8 text, with the platform's separators.
  std::string root() const {
    std::u8string u = root_.u8string();
    return std::string(u.begin(), u.end());
  }
  // Path of `rel`, a UTF-8 name below the root.
  std::filesystem::path path(std::string_view rel) const {
    return root_ / std::u8string(rel.begin(), rel.end());
  }

  // Write creates `rel` (and its parent directories) holding `content`.
  void Write(std::string_view rel, std::string_view content) const {
    std::filesystem::path p = path(rel);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  void Mkdir(std::string_view rel) const { std::filesystem::create_directories(path(rel)); }

 private:
  std::filesystem::path root_;
};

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
