// The program's resources as Windows reads them from the built quelbrant.exe: its version
// information and its application manifest.
//   resource_tests <path of quelbrant.exe>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace {

// Set by main before the tests run, and read by both of them.
std::wstring exe;

std::wstring version_value(const std::vector<char>& info, const std::wstring& name) {
    void* value = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(info.data(), (L"\\StringFileInfo\\040904B0\\" + name).c_str(), &value,
                          &length) ||
        length == 0)
        return L"<none>";
    // The length counts the terminating null, so "1.2.3" comes back as 6 and 5 characters are
    // kept; the check for 0 above keeps the subtraction from wrapping.
    return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

TEST(resources, version_information_names_the_product_and_its_version) {
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    ASSERT_GT(size, 0u) << "no version information in the program";
    std::vector<char> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(exe.c_str(), 0, size, info.data()));
    const std::wstring version = QUELBRANT_VERSION;
    EXPECT_EQ(version_value(info, L"ProductName"), L"Quelbrant");
    EXPECT_EQ(version_value(info, L"FileVersion"), version);
    EXPECT_EQ(version_value(info, L"ProductVersion"), version);
    EXPECT_EQ(version_value(info, L"OriginalFilename"), L"quelbrant.exe");
    EXPECT_NE(version_value(info, L"FileDescription"), L"<none>");
    EXPECT_NE(version_value(info, L"LegalCopyright").find(L"GPL-3.0-or-later"), std::wstring::npos);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // Each 32-bit half packs two numbers, the high word first: 0x00010002 and 0x00030000 read as
    // 1.2.3. The fourth number, the low word of the second half, is not compared.
    const std::wstring numbers = std::to_wstring(HIWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(LOWORD(fixed->dwFileVersionMS)) + L"." +
                                 std::to_wstring(HIWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, version);
}

TEST(resources, manifest_declares_windows_10_per_monitor_dpi_long_paths_and_common_controls) {
    const HMODULE image = ::LoadLibraryExW(
        exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_TRUE(image);
    const HRSRC found = ::FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_TRUE(found) << "no manifest in the program";
    const auto* data = static_cast<const char*>(::LockResource(::LoadResource(image, found)));
    // Resource data has no terminating null, so its size bounds the copy, which is made before
    // FreeLibrary because data points into the mapped image.
    const std::string manifest(data, ::SizeofResource(image, found));
    ::FreeLibrary(image);
    // These are searched for as exact text, so other spacing or attribute order in the manifest
    // fails even where the XML means the same.
    for (const char* part : {"<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>",
                             ">PerMonitorV2</dpiAwareness>", ">true</longPathAware>",
                             "name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""})
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // GoogleTest has taken its own flags out of argc by now, so only the path may remain.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <path of quelbrant.exe>\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    exe.assign(path.begin(), path.end());
    return RUN_ALL_TESTS();
}
