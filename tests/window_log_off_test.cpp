// Windows logs off during a batch as it does for real: WM_QUERYENDSESSION and WM_ENDSESSION sent
// to the window of another process, then TerminateProcess once it has answered. The answers wait
// until the batch has stopped, the partial file is gone, the complete ones are safe and the
// outcome is told.
#include "temp_folder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>
#include <windows.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uintmax_t file_size = 32u << 20;

// The child, its standard error on a file.
struct child_window {
    PROCESS_INFORMATION process{};

    child_window(const fs::path& folder, const fs::path& log) {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        const HANDLE err = ::CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdError = startup.hStdOutput = err;
        std::wstring line =
            L"\"" + std::wstring(LOG_OFF_CHILD) + L"\" \"" + folder.wstring() + L"\"";
        EXPECT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                     nullptr, &startup, &process));
        ::CloseHandle(err);
    }
    ~child_window() {
        ::TerminateProcess(process.hProcess, 1);
        ::WaitForSingleObject(process.hProcess, INFINITE);
        ::CloseHandle(process.hProcess);
        ::CloseHandle(process.hThread);
    }
    bool running() const { return ::WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT; }
    DWORD status() const {
        DWORD code = 0;
        ::GetExitCodeProcess(process.hProcess, &code);
        return code;
    }
};

// Waits for what comes however busy the machine is; only a hang, or the child's end, stops it.
template <typename Condition>
bool comes(const child_window& child, const Condition& condition) {
    for (int tries = 0; tries < 6000; ++tries) {
        if (condition())
            return true;
        if (!child.running())
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

// The child's own window of that title: a window of another program, such as one of an earlier
// run still closing, is no answer of the child's.
HWND window_of(const child_window& child, const wchar_t* title) {
    struct search {
        DWORD process;
        const wchar_t* title;
        HWND found = nullptr;
    } looked{child.process.dwProcessId, title};
    ::EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto& s = *reinterpret_cast<search*>(param);
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            wchar_t text[64] = {};
            ::GetWindowTextW(window, text, 64);
            if (owner != s.process || std::wstring(text) != s.title)
                return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&looked));
    return looked.found;
}

// Sends a message as Windows sends it at a log-off, and returns the answer.
LRESULT sent(HWND window, UINT message, WPARAM wparam) {
    DWORD_PTR answer = 0;
    EXPECT_NE(::SendMessageTimeoutW(window, message, wparam, ENDSESSION_LOGOFF, SMTO_BLOCK, 600'000,
                                    &answer),
              0)
        << "no answer";
    return static_cast<LRESULT>(answer);
}

TEST(windows_log_off, is_answered_once_the_batch_has_made_its_files_safe) {
    temp_folder out, logs;
    const fs::path log = logs.path / "stderr.txt";
    child_window child(out.path, log);
    HWND window = nullptr;
    const bool under_way = comes(child, [&] {
        window = window_of(child, L"Quelbrant");
        return window && entries(out.path) >= 3;
    });
    if (!under_way && !child.running() && child.status() == 77)
        GTEST_SKIP() << "Windows' own windows need a display here (scripts/try-windows-window)";
    ASSERT_TRUE(under_way) << "no batch under way";

    EXPECT_EQ(sent(window, WM_QUERYENDSESSION, 0), TRUE) << "the program may end once safe";
    // Its files safe and its outcome told, the program may end before the second message: then
    // its window is gone, and there is no one left to answer.
    DWORD_PTR ended = 0;
    EXPECT_TRUE(::SendMessageTimeoutW(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_BLOCK,
                                      600'000, &ended) != 0 ||
                !::IsWindow(window))
        << "no answer from a window still there";
    ::TerminateProcess(child.process.hProcess, 1);
    ::WaitForSingleObject(child.process.hProcess, INFINITE);

    std::size_t complete = 0;
    for (const auto& entry : fs::directory_iterator(out.path)) {
        EXPECT_EQ(fs::file_size(entry.path()), file_size) << entry.path() << " was left partial";
        ++complete;
    }
    EXPECT_GE(complete, 2u);
    EXPECT_LT(complete, 50u);
    std::stringstream told;
    told << std::ifstream(log).rdbuf();
    EXPECT_EQ(told.str().rfind("quelbrant: Cancelled: " + std::to_string(complete) +
                                   " of 50 files generated in ",
                               0),
              0u)
        << told.str();
}

} // namespace
