// Tests of the executable's resources: the icon group MAINICON (six 32-bit
// bitmap images, 16 to 256 pixels) and the version record, both in English
// (United States). They are read from this test executable, which is built
// with the same resource script, and from tavrelin.exe when it sits beside it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

const WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);

#pragma pack(push, 2)
// GroupIconEntry is one image's entry in an RT_GROUP_ICON resource.
struct GroupIconEntry {
  BYTE width, height, colors, reserved;
  WORD planes, bitCount;
  DWORD bytes;
  WORD id;
};
struct GroupIconHeader {
  WORD reserved, type, count;
};
#pragma pack(pop)

std::string ThisExecutable() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return std::string(path, n);
}

// ExecutablePath names the module under test: "" for this executable,
// otherwise a file beside it.
std::string ExecutablePath(const std::string& name) {
  std::string self = ThisExecutable();
  if (name.empty()) return self;
  return self.substr(0, self.find_last_of("\\/") + 1) + name;
}

// Resource returns the bytes of one resource in English (United States).
std::vector<BYTE> Resource(HMODULE module, LPCSTR type, LPCSTR name) {
  HRSRC found = FindResourceExA(module, type, name, kEnglishUs);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);
  const BYTE* data = static_cast<const BYTE*>(LockResource(loaded));
  if (data == nullptr) return {};
  return std::vector<BYTE>(data, data + SizeofResource(module, found));
}

BOOL CALLBACK CountName(HMODULE, LPCSTR, LPSTR, LONG_PTR count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

class Resources : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    path_ = ExecutablePath(GetParam());
    if (GetFileAttributesA(path_.c_str()) == INVALID_FILE_ATTRIBUTES) {
      GTEST_SKIP() << path_ << " is not built";
    }
    module_ = LoadLibraryExA(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module_, nullptr) << path_;
  }
  void TearDown() override {
    if (module_ != nullptr) FreeLibrary(module_);
  }

  // Version returns the value at `query` in the version record.
  std::vector<BYTE> Version(const char* query) {
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path_.c_str(), &ignored);
    if (size == 0) return {};
    std::vector<BYTE> info(size);
    if (!GetFileVersionInfoA(path_.c_str(), 0, size, info.data())) return {};
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueA(info.data(), query, &value, &length) || value == nullptr) return {};
    const BYTE* bytes = static_cast<const BYTE*>(value);
    // For strings the length counts characters, terminator included.
    if (std::strncmp(query, "\\StringFileInfo", 15) == 0) {
      return std::vector<BYTE>(bytes, bytes + std::strlen(static_cast<const char*>(value)));
    }
    return std::vector<BYTE>(bytes, bytes + length);
  }

  std::string VersionString(const char* name) {
    std::vector<BYTE> bytes = Version(("\\StringFileInfo\\040904E4\\" + std::string(name)).c_str());
    return std::string(bytes.begin(), bytes.end());
  }

  std::string path_;
  HMODULE module_ = nullptr;
};

TEST_P(Resources, MainIconHasSixBitmapImages) {
  int groups = 0;
  EnumResourceNamesA(module_, MAKEINTRESOURCEA(14) /* RT_GROUP_ICON */, CountName,
                     reinterpret_cast<LONG_PTR>(&groups));
  EXPECT_EQ(groups, 1) << "MAINICON is the only icon";

  std::vector<BYTE> group = Resource(module_, MAKEINTRESOURCEA(14), "MAINICON");
  ASSERT_GE(group.size(), sizeof(GroupIconHeader));
  GroupIconHeader header;
  std::memcpy(&header, group.data(), sizeof header);
  EXPECT_EQ(header.type, 1);
  ASSERT_EQ(header.count, 6);
  ASSERT_EQ(group.size(), sizeof header + header.count * sizeof(GroupIconEntry));

  std::multiset<int> sizes;
  for (int i = 0; i < header.count; ++i) {
    GroupIconEntry entry;
    std::memcpy(&entry, group.data() + sizeof header + i * sizeof entry, sizeof entry);
    int size = entry.width == 0 ? 256 : entry.width;
    SCOPED_TRACE(size);
    sizes.insert(size);
    EXPECT_EQ(entry.width, entry.height);
    EXPECT_EQ(entry.bitCount, 32);
    EXPECT_EQ(entry.planes, 1);

    std::vector<BYTE> image =
        Resource(module_, MAKEINTRESOURCEA(3) /* RT_ICON */, MAKEINTRESOURCEA(entry.id));
    ASSERT_EQ(image.size(), entry.bytes);
    ASSERT_GE(image.size(), sizeof(BITMAPINFOHEADER));
    EXPECT_NE(std::memcmp(image.data(), "\x89PNG", 4), 0) << "stored as PNG";
    BITMAPINFOHEADER bitmap;
    std::memcpy(&bitmap, image.data(), sizeof bitmap);
    EXPECT_EQ(bitmap.biSize, sizeof(BITMAPINFOHEADER));
    EXPECT_EQ(bitmap.biWidth, size);
    EXPECT_EQ(bitmap.biHeight, 2 * size);  // colour and mask
    EXPECT_EQ(bitmap.biBitCount, 32);
    EXPECT_EQ(bitmap.biCompression, static_cast<DWORD>(BI_RGB));
    size_t mask = static_cast<size_t>((size + 31) / 32 * 4 * size);
    EXPECT_EQ(image.size(), sizeof bitmap + static_cast<size_t>(size * size * 4) + mask);
  }
  EXPECT_EQ(sizes, (std::multiset<int>{16, 32, 48, 64, 128, 256}));
}

TEST_P(Resources, FixedVersionInfo) {
  EXPECT_FALSE(
      Resource(module_, MAKEINTRESOURCEA(16) /* RT_VERSION */, MAKEINTRESOURCEA(1)).empty())
      << "no version record in English (United States)";
  std::vector<BYTE> bytes = Version("\\");
  ASSERT_EQ(bytes.size(), sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, bytes.data(), sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00000001u);  // 0.1
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00000000u);  // .0.0
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00000001u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0x00000000u);
  EXPECT_EQ(fixed.dwFileFlagsMask, 0u);
  EXPECT_EQ(fixed.dwFileFlags, 0u);
  EXPECT_EQ(fixed.dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
  EXPECT_EQ(fixed.dwFileType, static_cast<DWORD>(VFT_APP));
  EXPECT_EQ(fixed.dwFileSubtype, 0u);
}

TEST_P(Resources, VersionStringsAndTranslation) {
  EXPECT_EQ(VersionString("FileDescription"), "Tavrelin");
  EXPECT_EQ(VersionString("ProductName"), "Tavrelin");
  EXPECT_EQ(VersionString("FileVersion"), "0.1.0");
  EXPECT_EQ(VersionString("ProductVersion"), "0.1");
  EXPECT_EQ(VersionString("CompanyName"), "The Tavrelin developers");
  EXPECT_NE(VersionString("LegalCopyright").find("The Tavrelin developers"), std::string::npos)
      << VersionString("LegalCopyright");

  std::vector<BYTE> translation = Version("\\VarFileInfo\\Translation");
  ASSERT_EQ(translation.size(), 4u);  // one language and code page pair
  WORD pair[2];
  std::memcpy(pair, translation.data(), sizeof pair);
  EXPECT_EQ(pair[0], 0x0409);
  EXPECT_EQ(pair[1], 0x04E4);
}

INSTANTIATE_TEST_SUITE_P(Executables, Resources, ::testing::Values("", "tavrelin.exe"),
                         [](const auto& info) {
                           return std::string(info.param[0] ? "Program" : "TestItself");
                         });

}  // namespace
