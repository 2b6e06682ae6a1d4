// TempTree: a temporary directory tree for tests that touch the file system.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace tavrelin::fs::testing {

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

}  // namespace tavrelin::fs::testing
