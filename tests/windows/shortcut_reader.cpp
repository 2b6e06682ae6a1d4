// shortcut_reader LNK [ARGUMENTS]: a Windows program that reads a shortcut
// (.lnk) through the shell's IShellLinkW, as Explorer does, and writes its
// fields one a line in UTF-8: "target=PATH", "arguments=TEXT",
// "directory=PATH" (the folder it starts in) and "icon=PATH,INDEX". Given
// ARGUMENTS, it first sets the shortcut's arguments to them and saves it, as
// a user does in the shortcut's Properties. Ends with status 1 when the
// shortcut cannot be read (or saved). (Wine's shell reads every shortcut's
// window state as SW_SHOWNORMAL, so that field is left to the file's header.)
#include <windows.h>
// After windows.h, which they build on.
#include <objbase.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// Read writes the fields of the shortcut at `path`, after it has set its
// arguments to `arguments` unless that is null; false when it cannot.
bool Read(const wchar_t* path, const wchar_t* arguments) {
  IShellLinkW* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                              reinterpret_cast<void**>(&link)))) {
    return false;
  }
  IPersistFile* file = nullptr;
  bool ok = SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
            SUCCEEDED(file->Load(path, arguments ? STGM_READWRITE : STGM_READ));
  if (ok && arguments != nullptr) {
    // A null name saves the shortcut to the file it was loaded from.
    ok = SUCCEEDED(link->SetArguments(arguments)) && SUCCEEDED(file->Save(nullptr, TRUE));
  }
  if (ok) {
    wchar_t text[4096];
    int number = 0;
    // SLGP_RAWPATH: the target as stored, without environment variables expanded.
    if (FAILED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) text[0] = 0;
    std::printf("target=%s\n", Utf8(text).c_str());
    if (FAILED(link->GetArguments(text, 4096))) text[0] = 0;
    std::printf("arguments=%s\n", Utf8(text).c_str());
    if (FAILED(link->GetWorkingDirectory(text, MAX_PATH))) text[0] = 0;
    std::printf("directory=%s\n", Utf8(text).c_str());
    if (FAILED(link->GetIconLocation(text, MAX_PATH, &number))) text[0] = 0;
    std::printf("icon=%s,%d\n", Utf8(text).c_str(), number);
  }
  if (file != nullptr) file->Release();
  link->Release();
  return ok;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: shortcut_reader LNK [ARGUMENTS]\n");
    return 2;
  }
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  bool ok = Read(argv[1], argc == 3 ? argv[2] : nullptr);
  CoUninitialize();
  if (!ok) {
    std::fprintf(stderr, "shortcut_reader: cannot read %s\n", Utf8(argv[1]).c_str());
    return 1;
  }
  return 0;
}
