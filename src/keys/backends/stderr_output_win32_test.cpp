// Tests that standard-error output keeps "\n" as it is even when descriptor
// 2 is in the C runtime's text mode (which would write "\r\n"). The output
// goes to a file read back byte for byte.
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "keys/backends/stderr_output.h"

namespace tavrelin::keys {
namespace {

// WrittenToStandardError runs `write` with descriptor 2 pointing at a fresh
// file in text mode, and returns the file's bytes.
template <typename Write>
std::string WrittenToStandardError(Write write) {
  char dir[MAX_PATH], path[MAX_PATH];
  EXPECT_NE(GetTempPathA(MAX_PATH, dir), 0u);
  EXPECT_NE(GetTempFileNameA(dir, "tav", 0, path), 0u);
  int file = _open(path, _O_WRONLY | _O_TRUNC | _O_TEXT, _S_IREAD | _S_IWRITE);
  EXPECT_GE(file, 0);
  std::fflush(stderr);
  int saved = _dup(2);
  _dup2(file, 2);
  _close(file);
  write();
  _dup2(saved, 2);
  _close(saved);
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  DeleteFileA(path);
  return bytes;
}

TEST(WriteToStandardErrorWin32, WritesLineFeedsUntranslated) {
  std::string written = WrittenToStandardError([] {
    WriteToStandardError("keybd_event(0x0, 0x80, 0x8, 0)\n");
    WriteToStandardError("\n");
  });
  EXPECT_EQ(written, "keybd_event(0x0, 0x80, 0x8, 0)\n\n");
}

}  // namespace
}  // namespace tavrelin::keys
