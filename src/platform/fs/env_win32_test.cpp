// The Windows Env's link rule: symbolic links and junctions are both links,
// so neither the walk nor a listing calls them directories. Under Wine,
// which can make neither, a Unix symbolic link below the temporary folder
// stands in for them (Wine shows it as a reparse point without a tag).
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/fs/env.h"
#include "platform/fs/link_win32.h"
#include "platform/fs/temp_tree_test_util.h"
#include "platform/fs/walk.h"

namespace tavrelin::fs {
namespace {

using testing::TempTree;

TEST(LinkWin32, IsLink) {
  constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY;
  constexpr DWORD kReparse = FILE_ATTRIBUTE_REPARSE_POINT;
  struct {
    const char* what;
    DWORD attrs;
    DWORD tag;
    bool link;
  } cases[] = {
      {"plain directory", kDir, 0, false},
      {"plain file", FILE_ATTRIBUTE_ARCHIVE, 0, false},
      {"tag without the attribute", kDir, IO_REPARSE_TAG_SYMLINK, false},
      {"symbolic link", kDir | kReparse, IO_REPARSE_TAG_SYMLINK, true},
      {"file symbolic link", kReparse, IO_REPARSE_TAG_SYMLINK, true},
      {"junction", kDir | kReparse, IO_REPARSE_TAG_MOUNT_POINT, true},
      {"Wine's link", kDir | kReparse, 0, true},
      {"cloud placeholder", kDir | kReparse, 0x9000001A /* IO_REPARSE_TAG_CLOUD_A */, false},
      {"deduplicated file", kReparse, 0x80000013 /* IO_REPARSE_TAG_DEDUP */, false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsLink(c.attrs, c.tag), c.link) << c.what;
}

// MakeJunction makes `link` a junction to the directory `target`.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // A mount-point reparse buffer: the tag, its length, and the substitute
  // name ("\??\" and the target) followed by an empty print name.
  std::wstring sub = L"\\??\\" + target;
  std::vector<char> buf(8 + 8 + (sub.size() + 2) * sizeof(wchar_t));
  auto put16 = [&](size_t at, size_t v) {
    WORD w = static_cast<WORD>(v);
    std::memcpy(buf.data() + at, &w, 2);
  };
  DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  std::memcpy(buf.data(), &tag, 4);
  put16(4, buf.size() - 8);                       // ReparseDataLength
  put16(8, 0);                                    // SubstituteNameOffset
  put16(10, sub.size() * sizeof(wchar_t));        // SubstituteNameLength
  put16(12, (sub.size() + 1) * sizeof(wchar_t));  // PrintNameOffset
  put16(14, 0);                                   // PrintNameLength
  std::memcpy(buf.data() + 16, sub.c_str(), sub.size() * sizeof(wchar_t));
  DWORD ret = 0;
  BOOL ok = DeviceIoControl(h, FSCTL_SET_REPARSE_POINT, buf.data(), static_cast<DWORD>(buf.size()),
                            nullptr, 0, &ret, nullptr);
  CloseHandle(h);
  if (!ok) RemoveDirectoryW(link.c_str());
  return ok;
}

// UnixName is Wine's name for a Windows path, or "" when this is not Wine.
std::string UnixName(const std::wstring& path) {
  using Fn = char*(CDECL*)(LPCWSTR);
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
  if (fn == nullptr) return "";
  char* name = fn(path.c_str());
  if (name == nullptr) return "";
  std::string out = name;
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// RunUnixUntil runs a Unix program under Wine and waits until `done` holds
// (Wine does not let a Windows program wait for a Unix one).
template <typename Done>
bool RunUnixUntil(const wchar_t* program, std::string cmd, Done done) {
  std::wstring wcmd(cmd.begin(), cmd.end());
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(program, wcmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return false;
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    Sleep(10);
  }
  return false;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// MakeWineLink makes `link` a Unix symbolic link to `target` with the
// system's own ln, when this runs under Wine. The link's parent must exist.
bool MakeWineLink(const std::wstring& link, const std::wstring& target) {
  size_t slash = link.find_last_of(L'\\');
  std::string dir = UnixName(link.substr(0, slash));
  std::string to = UnixName(target);
  if (dir.empty() || to.empty()) return false;
  std::string name(link.begin() + static_cast<ptrdiff_t>(slash) + 1, link.end());
  return RunUnixUntil(L"Z:\\bin\\ln", "ln -s \"" + to + "\" \"" + dir + "/" + name + "\"",
                      [&] { return Exists(link); });
}

// RemoveWineLink removes a link that MakeWineLink made: Wine takes it for
// the directory it points to and will not remove it itself.
bool RemoveWineLink(const std::wstring& link) {
  std::string name = UnixName(link);
  if (name.empty()) return false;
  return RunUnixUntil(L"Z:\\bin\\rm", "rm \"" + name + "\"", [&] { return !Exists(link); });
}

// Links is a folder holding a directory "target" (with one file) and
// "link", a directory link to it: a symbolic link, a junction or Wine's.
class EnvWin32Links : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Write("top/target/inside.html", "x");
    std::wstring link = tree_.path("top/link").wstring();
    std::wstring target = tree_.path("top/target").wstring();
    // Wine's own link calls are not used: they may report success and
    // leave no link, or lose the target.
    if (MakeWineLink(link, target)) {
      kind_ = "Wine's link";
      wine_ = true;
    } else if (MakeJunction(link, target)) {
      kind_ = "junction";
    } else if (CreateSymbolicLinkW(
                   link.c_str(), target.c_str(),
                   SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) &&
               GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES) {
      kind_ = "symbolic link";
    } else {
      GTEST_SKIP() << "this system can make no directory link here";
    }
    top_ = tree_.root() + "\\top";
  }

  // TearDown removes the link itself before the tree goes, so that removing
  // the tree cannot reach through it.
  void TearDown() override {
    std::wstring link = tree_.path("top/link").wstring();
    if (wine_) {
      EXPECT_TRUE(RemoveWineLink(link));
    } else {
      RemoveDirectoryW(link.c_str());  // a directory link goes as an empty directory would
    }
  }

  TempTree tree_;
  std::string top_;
  const char* kind_ = "";
  bool wine_ = false;
};

TEST_F(EnvWin32Links, LinkIsNotADirectory) {
  SCOPED_TRACE(kind_);
  Env* env = Env::Default();
  bool is_dir = true;
  ASSERT_FALSE(env->Lstat(top_ + "\\link", &is_dir));
  EXPECT_FALSE(is_dir);
  ASSERT_FALSE(env->Lstat(top_ + "\\target", &is_dir));
  EXPECT_TRUE(is_dir);

  Entry top;
  ASSERT_FALSE(env->Open(top_, &top));
  std::vector<DirEntry> entries;
  ASSERT_FALSE(env->ReadDir(top, &entries));
  ASSERT_EQ(entries.size(), 2u);
  for (const DirEntry& e : entries) EXPECT_EQ(e.is_dir, e.name == "target") << e.name;

  // Opening follows the link.
  Entry through;
  ASSERT_FALSE(env->Open(top_ + "\\link", &through));
  EXPECT_TRUE(through.is_dir);
}

TEST_F(EnvWin32Links, WalkDoesNotDescend) {
  SCOPED_TRACE(kind_);
  std::vector<std::string> seen;
  ASSERT_FALSE(WalkDir(*Env::Default(), top_,
                       [&](const std::string& path, const DirEntry*, const Error& err) {
                         EXPECT_FALSE(err) << err.text();
                         seen.push_back(path.substr(top_.size()));
                         return Error();
                       }));
  EXPECT_EQ(seen, (std::vector<std::string>{"", "\\link", "\\target", "\\target\\inside.html"}));
}

}  // namespace
}  // namespace tavrelin::fs
