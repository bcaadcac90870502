// quelbrant-cli.exe as a Windows script runs it: its arguments in UTF-16, what it prints read back
// from a pipe, and Ctrl+Break from the console it shares.
#include "temp_folder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

struct ran {
    DWORD status;
    std::string out; // standard output and standard error, as bytes
};

// Starts the program with a command line quoted as Windows splits it, its output on a pipe, and
// its standard error there too unless another handle is given for it.
struct started {
    PROCESS_INFORMATION process{};
    HANDLE output = nullptr;

    started(const std::wstring& arguments, DWORD flags = 0, HANDLE error = nullptr) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE write_end = nullptr;
        ::CreatePipe(&output, &write_end, &inherited, 0);
        ::SetHandleInformation(output, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = write_end;
        startup.hStdError = error ? error : write_end;
        std::wstring line = L"\"" + std::wstring(QUELBRANT_CLI) + L"\" " + arguments;
        ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                         &startup, &process);
        ::CloseHandle(write_end);
    }
    ran finish() {
        std::string out;
        char buffer[4096];
        for (DWORD n = 0; ::ReadFile(output, buffer, sizeof buffer, &n, nullptr) && n > 0;)
            out.append(buffer, n);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD status = 0;
        ::GetExitCodeProcess(process.hProcess, &status);
        ::CloseHandle(output);
        ::CloseHandle(process.hProcess);
        ::CloseHandle(process.hThread);
        return {status, out};
    }
};

TEST(cli_on_windows, takes_a_unicode_folder_and_pattern_and_prints_utf8) {
    temp_folder root;
    const fs::path folder = root.path / L"\u00d6rdner-\u65e5\u672c";
    fs::create_directory(folder);
    const ran done = started(L"3 \"" + folder.wstring() + L"\" -p \u00e4{i} -s 1 -e txt").finish();
    EXPECT_EQ(done.status, 0u) << done.out;
    EXPECT_TRUE(done.out.starts_with("3 files generated in " + utf8_of(folder) + "\n")) << done.out;
    EXPECT_NE(done.out.find("Last file: \xc3\xa4"
                            "3.txt"),
              std::string::npos)
        << done.out;
    for (const wchar_t* name : {L"\u00e41.txt", L"\u00e42.txt", L"\u00e43.txt"})
        EXPECT_EQ(fs::file_size(folder / name), 1'048'576u);
}

// A lone surrogate has no UTF-8: taken as U+FFFD, the batch would make files of another name.
TEST(cli_on_windows, an_argument_that_is_not_utf16_is_refused_with_its_position) {
    temp_folder out;
    const ran done = started(L"2 \"" + out.path.wstring() + L"\" -p ab\xD800{i}").finish();
    EXPECT_EQ(done.status, 2u);
    EXPECT_TRUE(done.out.starts_with("quelbrant-cli: argument 4 is not valid UTF-16: a lone "
                                     "surrogate at character 3\n"))
        << done.out;
    EXPECT_TRUE(out.names().empty());
}

// A console screen buffer of the test's own, without virtual-terminal processing, as a console of
// an older Windows or an older program's starts.
struct console_buffer {
    HANDLE handle = INVALID_HANDLE_VALUE;
    console_buffer() {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        handle = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                             FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                             CONSOLE_TEXTMODE_BUFFER, nullptr);
        DWORD mode = 0;
        if (handle != INVALID_HANDLE_VALUE && !::GetConsoleMode(handle, &mode)) {
            ::CloseHandle(handle);
            handle = INVALID_HANDLE_VALUE;
        }
        if (handle != INVALID_HANDLE_VALUE)
            ::SetConsoleMode(handle, mode & ~DWORD{ENABLE_VIRTUAL_TERMINAL_PROCESSING});
    }
    ~console_buffer() {
        if (handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
    DWORD mode() const {
        DWORD mode = 0;
        ::GetConsoleMode(handle, &mode);
        return mode;
    }
    // Every character the buffer shows, row after row.
    std::wstring shown() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        ::GetConsoleScreenBufferInfo(handle, &info);
        std::wstring text(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(handle, text.data(), static_cast<DWORD>(text.size()), {0, 0},
                                      &read);
        return text.substr(0, read);
    }
};

bool under_wine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The progress on a console: virtual-terminal processing turned on, so that the sequences that
// clear the line are obeyed and never shown as text. Wine's console keeps every sequence as text
// whatever its mode, so under Wine only the switch is seen; and it has a console only on a
// terminal, where this test runs again with QUELBRANT_NEEDS_CONSOLE set.
TEST(cli_on_windows, progress_on_a_console_turns_on_virtual_terminal_processing) {
    console_buffer console;
    if (console.handle == INVALID_HANDLE_VALUE) {
        ASSERT_EQ(std::getenv("QUELBRANT_NEEDS_CONSOLE"), nullptr) << "no console";
        GTEST_SKIP() << "no console to make a screen buffer in";
    }
    ASSERT_EQ(console.mode() & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
    temp_folder out;
    const ran done =
        started(L"40 \"" + out.path.wstring() + L"\" -s 4 -e bin", 0, console.handle).finish();
    EXPECT_EQ(done.status, 0u) << done.out;
    EXPECT_NE(console.mode() & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
    EXPECT_NE(done.out.find("40 files generated"), std::string::npos) << done.out;
    if (under_wine())
        return;
    const std::wstring shown = console.shown();
    EXPECT_EQ(shown.find(L"[K"), std::wstring::npos);
    EXPECT_EQ(shown.find(L'\x1b'), std::wstring::npos);
}

// Ctrl+Break reaches a program of a process group of its own, which Wine may not pass on.
TEST(cli_on_windows, ctrl_break_stops_the_batch_once_the_complete_files_are_safe) {
    temp_folder out;
    started cli(L"200 \"" + out.path.wstring() + L"\" -s 2 -e bin", CREATE_NEW_PROCESS_GROUP);
    while (out.names().size() < 4 && ::WaitForSingleObject(cli.process.hProcess, 0) == WAIT_TIMEOUT)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, cli.process.dwProcessId)) {
        ::TerminateProcess(cli.process.hProcess, 1);
        cli.finish();
        GTEST_SKIP() << "no console to send Ctrl+Break through";
    }
    const ran done = cli.finish();
    if (done.status == 0)
        GTEST_SKIP() << "Ctrl+Break did not reach the program";
    EXPECT_EQ(done.status, 130u) << done.out;
    EXPECT_TRUE(done.out.starts_with("quelbrant-cli: Cancelled: ")) << done.out;
    for (const auto& name : out.names())
        EXPECT_EQ(fs::file_size(out.path / name), 2'097'152u) << name;
}

// Names Windows refuses, at the first file, and a name too long at a later one: a dry run ends as
// the run then does, in the same words after the names it prints, and writes nothing.
TEST(cli_on_windows, a_dry_run_ends_as_the_run_on_names_windows_refuses) {
    const struct {
        std::wstring pattern;
        std::size_t made;
    } cases[] = {{L"a:{i}", 0}, {L"COM{i}", 0}, {std::wstring(250, L'n') + L"{i}", 9}};
    for (const auto& c : cases) {
        temp_folder out;
        const std::wstring batch =
            L"-s 1K -e txt -p " + c.pattern + L" 12 -- \"" + out.path.wstring() + L"\"";
        const ran dry = started(L"-n " + batch).finish();
        EXPECT_TRUE(out.names().empty()) << "a dry run writes nothing";
        const ran run = started(L"-q " + batch).finish();
        EXPECT_EQ(out.names().size(), c.made) << run.out;
        EXPECT_EQ(dry.status, c.made == 0 ? run.status : 0u) << dry.out;
        const std::string lead = "quelbrant-cli: ";
        ASSERT_TRUE(run.out.starts_with(lead)) << run.out;
        const std::string said =
            c.made == 0 ? run.out : lead + "a batch would stop: " + run.out.substr(lead.size());
        EXPECT_TRUE(dry.out.ends_with(said)) << dry.out << "\n" << run.out;
    }
}

} // namespace
