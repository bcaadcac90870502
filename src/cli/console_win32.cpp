// Windows: a console gets UTF-16 through WriteConsoleW, which shows every name as it is; a file
// or a pipe gets the UTF-8 bytes.
#include "console.h"

#include <string>
#include <windows.h>

namespace {

HANDLE handle_of(stream to) {
    return ::GetStdHandle(to == stream::out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

std::wstring wide(std::string_view text) {
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

} // namespace

bool is_terminal(stream to) {
    DWORD mode = 0;
    return ::GetConsoleMode(handle_of(to), &mode) != 0;
}

int terminal_columns(stream to) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(handle_of(to), &info))
        return 80;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

void write_text(stream to, std::string_view text) {
    const HANDLE handle = handle_of(to);
    if (is_terminal(to)) {
        const std::wstring shown = wide(text);
        DWORD written = 0;
        ::WriteConsoleW(handle, shown.data(), static_cast<DWORD>(shown.size()), &written, nullptr);
        return;
    }
    while (!text.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written == 0)
            return;
        text.remove_prefix(written);
    }
}
