// What is particular to Windows: UTF-16 paths, streams and devices behind ordinary-looking names,
// and paths longer than 260 characters.
#include "expect_throw.h"
#include "generator.h"
#include "platform.h"
#include "temp_folder.h"
#include "test_seam.h"

#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

// "<out>" in a folder or a message stands for the row's temporary folder. A row's batch writes
// files 1 to 3 of 1 MiB with the extension "txt".
struct windows_case {
    const char* name;
    std::string folder; // made before the batch
    std::string pattern;
    std::string kept; // a file made before the batch with "keep me" in it, if any
    std::string error;
    std::set<std::string> written; // in the folder
};

const std::string stream = "Windows allows no ':' in a file name";

const windows_case windows_cases[] = {
    {"non_ascii_folder_and_pattern",
     "<out>/\u00dcn\u00ef \u6587\u4ef6",
     "\u30c7\u30fc\u30bf-{i}",
     "",
     "",
     {"\u30c7\u30fc\u30bf-1.txt", "\u30c7\u30fc\u30bf-2.txt", "\u30c7\u30fc\u30bf-3.txt"}},
    {"existing_third_name_is_kept",
     "<out>",
     "",
     "3.txt",
     "Cannot create '<out>/3.txt': <exists>",
     {"1.txt", "2.txt", "3.txt"}},
    {"stream_of_an_existing_file",
     "<out>",
     "a:{i}",
     "a",
     "Cannot create '<out>/a:1.txt': " + stream,
     {"a"}},
    {"device_with_a_number",
     "<out>",
     "com{i}",
     "",
     "Cannot create '<out>/com1.txt': 'com1' is the name of a device on Windows, not of a file",
     {}},
    // Windows' tidying of paths drops a dot or a space that ends a name; the batch must not.
    {"folder_ending_in_a_space", "<out>/dir ", "", "", "", {"1.txt", "2.txt", "3.txt"}},
    {"folder_ending_in_a_dot", "<out>/dir.", "", "", "", {"1.txt", "2.txt", "3.txt"}},
    {"path_beyond_260_characters",
     "<out>/" + std::string(120, 'd') + "/" + std::string(120, 'e'),
     "file-{i}",
     "",
     "",
     {"file-1.txt", "file-2.txt", "file-3.txt"}},
};

void PrintTo(const windows_case& row, std::ostream* os) {
    *os << row.name;
}

// The row's folder in a form that Windows takes at any length and with every name as it stands,
// made name by name: std::filesystem tidies the names it asks about.
fs::path made_long_form(const temp_folder& out, const std::string& folder) {
    fs::path where(L"\\\\?\\" + fs::absolute(out.path).make_preferred().wstring());
    const std::string rest = folder.substr(std::string("<out>").size());
    for (std::size_t at = 0; at < rest.size();) {
        const std::size_t end = std::min(rest.find('/', at + 1), rest.size());
        if (end > at + 1) {
            where /= utf8_path(rest.substr(at + 1, end - at - 1));
            ::CreateDirectoryW(where.c_str(), nullptr);
        }
        at = end;
    }
    return where;
}

// The entries of a folder given in that form, each with its size.
std::map<fs::path, std::uintmax_t> entries_of(const fs::path& folder) {
    std::map<fs::path, std::uintmax_t> out;
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileW((folder / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return out;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..")
            out[folder / name] = std::uintmax_t{found.nFileSizeHigh} << 32 | found.nFileSizeLow;
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return out;
}

// Removes the folder given in that form and all in it, which std::filesystem, for the same
// reason, cannot do when a name ends in a dot or a space.
void remove_long_form(const fs::path& folder) {
    for (const auto& [entry, size] : entries_of(folder))
        if (!::DeleteFileW(entry.c_str()))
            remove_long_form(entry);
    ::RemoveDirectoryW(folder.c_str());
}

class windows_names : public testing::TestWithParam<windows_case> {};

TEST_P(windows_names, keep_every_existing_entry_and_name_what_they_refuse) {
    const windows_case& row = GetParam();
    temp_folder out;
    const std::string folder = filled_in(row.folder, out.str());
    const fs::path where = made_long_form(out, row.folder);
    if (!row.kept.empty())
        std::ofstream(where / utf8_path(row.kept)) << "keep me";

    std::string what;
    try {
        generate_files(3, folder, row.pattern, 1, 1, "txt");
    } catch (const generate_error& e) {
        what = e.what();
    }
    EXPECT_EQ(what, filled_in(row.error, out.str()));

    std::set<std::string> written;
    for (const auto& [entry, size] : entries_of(where)) {
        const std::u8string name = entry.filename().u8string();
        written.insert({name.begin(), name.end()});
        if (entry.filename() == utf8_path(row.kept)) {
            std::ifstream in(entry);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
        } else {
            EXPECT_EQ(size, 1'048'576u);
        }
    }
    EXPECT_EQ(written, row.written);
    remove_long_form(where);
}

INSTANTIATE_TEST_SUITE_P(rows, windows_names, testing::ValuesIn(windows_cases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(windows_names, device_names_are_refused_with_any_extension_or_case) {
    temp_folder out;
    for (const std::string name :
         {"nul", "NUL.txt", "con .log", "Lpt9.bin", "aux.tar.gz", "com\u00b9.txt"}) {
        const std::string path = out.str() + "/" + name;
        std::string what;
        try {
            write_zero_file(out.str(), name, 0);
        } catch (const generate_error& e) {
            what = e.what();
        }
        EXPECT_TRUE(what.starts_with("Cannot create '" + path + "': '") &&
                    what.ends_with("' is the name of a device on Windows, not of a file"))
            << what;
    }
    for (const std::string name :
         {"a<b", "a>b", "a\"b", "a|b", "a?b", "a*b", "a\tb", "end.", "end "}) {
        EXPECT_THROW(write_zero_file(out.str(), name, 0), generate_error) << name;
    }
    EXPECT_TRUE(out.names().empty());
}

// A folder may be given in the long form, which Windows passes on name by name, with or without
// a closing backslash; a drive alone means that drive's current folder, as Windows takes "D:".
TEST(windows_names, a_long_form_folder_and_a_bare_drive_are_taken_as_windows_takes_them) {
    temp_folder out;
    const std::string long_form = "\\\\?\\" + utf8_of(fs::absolute(out.path).make_preferred());
    generate_files(1, long_form, "long-{i}", 1, 1, "bin");
    generate_files(1, long_form + "\\", "closed-{i}", 1, 1, "bin");
    const fs::path was = fs::current_path();
    fs::current_path(out.path);
    const std::string drive = utf8_of(out.path).substr(0, 2);
    std::string what;
    try {
        generate_files(1, drive, "drive-{i}", 1, 1, "bin");
    } catch (const generate_error& e) {
        what = e.what();
    }
    fs::current_path(was);
    EXPECT_EQ(what, "");
    EXPECT_EQ(out.names(), (std::set<std::string>{"closed-1.bin", "drive-1.bin", "long-1.bin"}));
}

} // namespace
