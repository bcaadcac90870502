// Under Wine, another program on the same Linux machine can swap the batch's folder with another
// in one step (renameat2 with RENAME_EXCHANGE), which no Windows program can stop. Every file
// still goes into the folder the batch began in, and the message says where they are. And on
// Windows as under Wine, Cancel removes the file being written whatever its folder's path.
#include "generator.h"
#include "temp_folder.h"

#include <gtest/gtest.h>
#include <set>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

using unix_name_of = char*(CDECL*)(const wchar_t*);

unix_name_of wine_unix_names() {
    return reinterpret_cast<unix_name_of>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32"), "wine_get_unix_file_name")));
}

// Under Wine the test is a Linux process, so a system call made here reaches Linux itself, as
// another program's would.
long long linux_call(long long number, long long a, long long b, long long c, long long d,
                     long long e) {
    long long result;
    register long long r10 asm("r10") = d;
    register long long r8 asm("r8") = e;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(a), "S"(b), "d"(c), "r"(r10), "r"(r8)
                 : "rcx", "r11", "memory");
    return result;
}

void swap_folders(const fs::path& one, const fs::path& other) {
    constexpr long long renameat2 = 316, at_cwd = -100, exchange = 2;
    char* first = wine_unix_names()(one.c_str());
    char* second = wine_unix_names()(other.c_str());
    const long long result = linux_call(renameat2, at_cwd, reinterpret_cast<long long>(first),
                                        at_cwd, reinterpret_cast<long long>(second), exchange);
    ::HeapFree(::GetProcessHeap(), 0, first);
    ::HeapFree(::GetProcessHeap(), 0, second);
    if (result != 0)
        throw std::runtime_error("renameat2 failed: " + std::to_string(-result));
}

struct swap_case {
    const char* name;
    std::int64_t stop_at; // the file being written when Cancel comes, or 0 for none
    std::string message;  // "<out>" stands for the batch's folder
    std::size_t files;    // in the folder the batch began in, each of 1 MiB
};

const std::string moved = "'<out>' is no longer the folder this batch wrote into: another program "
                          "moved it or put another in its place while the batch ran. ";

const swap_case swap_cases[] = {
    {"every_file", 0,
     moved + "All 40 files are complete and safe, in the folder that was at that path when the "
             "batch began.",
     40},
    // Wine would remove the file by its path, which now leads into the other folder.
    {"cancelled", 6,
     "The batch was cancelled; complete files: 5.\n\nCannot remove '<out>/6.bin': another program "
     "moved it or its folder while the batch ran\nEach file that could not be removed stays as "
     "far as it got, and may not be on the device.\n\n" +
         moved +
         "Every file this message does not name is complete and safe, in the folder that was at "
         "that path when the batch began.",
     6},
};

void PrintTo(const swap_case& row, std::ostream* os) {
    *os << row.name;
}

class swapped_folder : public testing::TestWithParam<swap_case> {};

TEST_P(swapped_folder, keeps_every_file_in_the_folder_the_batch_began_in) {
    if (!wine_unix_names())
        GTEST_SKIP() << "only Wine lets a Linux program swap the folder";
    const swap_case& row = GetParam();
    temp_folder root;
    const fs::path g = root.path / "g", other = root.path / "other";
    fs::create_directory(g);
    fs::create_directory(other);
    bool swapped = false;
    std::string what = "<no failure>";
    try {
        generate_files(40, utf8_of(g), "", 1, 1, "bin", [&](const batch_progress& p) {
            if (p.files_done == 3 && !swapped) {
                swap_folders(g, other);
                swapped = true;
            }
            return row.stop_at == 0 || p.files_done + 1 < row.stop_at || p.file_bytes_written == 0;
        });
    } catch (const std::exception& e) {
        what = e.what();
    }
    EXPECT_EQ(what, filled_in(row.message, utf8_of(g)));
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(other)) {
        ++files;
        // The one cancelled, which could not be removed, stays as far as it got.
        if (entry.path().filename() != std::to_string(row.stop_at) + ".bin") {
            EXPECT_EQ(fs::file_size(entry.path()), 1'048'576u) << entry.path();
        }
    }
    EXPECT_EQ(files, row.files);
    EXPECT_TRUE(fs::is_empty(g)) << "no file went into the folder swapped in";
}

INSTANTIATE_TEST_SUITE_P(ways, swapped_folder, testing::ValuesIn(swap_cases),
                         [](const auto& row) { return std::string(row.param.name); });

// Cancel removes the file being written wherever it is: in a folder whose name ends in a dot, which
// Windows' own tidying of a path would drop, and beyond 260 characters.
struct cancel_case {
    const char* name;
    std::wstring folder; // below the temporary folder
    std::string pattern;
};

const cancel_case cancel_cases[] = {
    {"a_folder_ending_in_a_dot", L"dir.", ""},
    {"a_sub_folder_ending_in_a_dot", L"out\\d.", "d.\\{i}"},
    {"a_path_beyond_260_characters",
     L"long\\" + std::wstring(120, L'a') + L"\\" + std::wstring(120, L'b'), ""},
};

void PrintTo(const cancel_case& row, std::ostream* os) {
    *os << row.name;
}

// The names in a folder given by a path that Windows takes name by name.
std::set<std::wstring> names_in(const std::wstring& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE listing = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    for (bool more = listing != INVALID_HANDLE_VALUE; more; more = ::FindNextFileW(listing, &found))
        if (found.cFileName != std::wstring(L".") && found.cFileName != std::wstring(L".."))
            names.insert(found.cFileName);
    if (listing != INVALID_HANDLE_VALUE)
        ::FindClose(listing);
    return names;
}

// Removes such a folder with everything in it, which the standard library cannot: it tidies the
// trailing dot away.
void remove_tree(const std::wstring& folder) {
    for (const std::wstring& name : names_in(folder))
        if (!::DeleteFileW((folder + L"\\" + name).c_str()))
            remove_tree(folder + L"\\" + name);
    ::RemoveDirectoryW(folder.c_str());
}

class cancelled_anywhere : public testing::TestWithParam<cancel_case> {};

TEST_P(cancelled_anywhere, removes_the_file_being_written) {
    const cancel_case& row = GetParam();
    temp_folder root;
    // Made and read by a path that Windows takes name by name, as the batch takes every path.
    const std::wstring made = L"\\\\?\\" + root.path.wstring() + L"\\" + row.folder;
    for (auto end = made.find(L'\\', root.path.wstring().size() + 5);;
         end = made.find(L'\\', end + 1)) {
        ::CreateDirectoryW(made.substr(0, end).c_str(), nullptr);
        if (end == std::wstring::npos)
            break;
    }
    const fs::path folder = root.path / row.folder;
    const fs::path batch = row.pattern.empty() ? folder : folder.parent_path();
    EXPECT_THROW(generate_files(5, utf8_of(batch), row.pattern, 2, 2, "bin",
                                [](const batch_progress& p) {
                                    return !(p.files_done == 2 && p.file_bytes_written > 0);
                                }),
                 generate_cancelled);
    EXPECT_EQ(names_in(made), (std::set<std::wstring>{L"1.bin", L"2.bin"}));
    const auto top = row.folder.find(L'\\');
    remove_tree(L"\\\\?\\" + root.path.wstring() + L"\\" + row.folder.substr(0, top));
}

INSTANTIATE_TEST_SUITE_P(folders, cancelled_anywhere, testing::ValuesIn(cancel_cases),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
