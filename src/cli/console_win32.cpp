// Windows: a console gets UTF-16 through WriteConsoleW, which shows every name as it is; a file
// or a pipe gets the UTF-8 bytes.
#include "console.h"

#include <string>
#include <windows.h>

namespace {

HANDLE handle_of(stream to) {
    return ::GetStdHandle(to == stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// The first call measures and the second fills. Empty text measures as 0 and gives an empty
// string.
std::wstring wide(std::string_view text) {
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

// The system allocates the buffer, which is why the address of the pointer is passed and LocalFree
// gives it back. When no message is found, text stays null and length 0, and the result falls back
// to the error's number.
std::string reason_of(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring words(text ? text : L"", length);
    ::LocalFree(text);
    // System messages end in a full stop and a line break, which would split the sentence the
    // reason is put into.
    while (!words.empty() &&
           (words.back() == L'\n' || words.back() == L'\r' || words.back() == L'.'))
        words.pop_back();
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, words.data(), static_cast<int>(words.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, words.data(), static_cast<int>(words.size()), out.data(),
                          size, nullptr, nullptr);
    return out.empty() ? "Windows error " + std::to_string(error) : out;
}

// Either code means the reading end of the pipe is gone, so the caller can tell that from a real
// failure such as a full disk.
write_result failed(DWORD error) {
    return {false, error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA, reason_of(error)};
}

} // namespace

// A closed handle is already no place a file can take, and writes to it fail.
void prepare_console() {}

// GetConsoleMode fails on a handle that is no console, so a redirected file or pipe answers false.
bool is_terminal(stream to) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle_of(to), &mode) != 0;
}

bool erases_lines(stream to) {
    DWORD mode = 0;
    const HANDLE handle = handle_of(to);
    if (!::GetConsoleMode(handle, &mode))
        return false;
    // The other mode bits are kept. A console that does not know the flag refuses the call, and
    // the answer is then false.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

int terminal_columns(stream to) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(handle_of(to), &info))
        return 80;
    // Both edges of the window are inclusive: Left 0 and Right 119 make 120 columns.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

write_result write_text(stream to, std::string_view text) {
    const HANDLE handle = handle_of(to);
    if (is_terminal(to)) {
        const std::wstring shown = wide(text);
        DWORD written = 0;
        if (!::WriteConsoleW(handle, shown.data(), static_cast<DWORD>(shown.size()), &written,
                             nullptr))
            return failed(::GetLastError());
        return {};
    }
    while (!text.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            return failed(::GetLastError());
        // A success that took no bytes would repeat this loop forever, so it ends as a full disk.
        if (written == 0)
            return failed(ERROR_DISK_FULL);
        text.remove_prefix(written);
    }
    return {};
}

// No signal is raised here: the status goes back for the program to exit with.
int end_by_stop(int stop_status) {
    return stop_status;
}
