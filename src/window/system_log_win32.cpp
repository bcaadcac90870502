// Windows: the Application event log, under the program's name as its source.
#include "system_log.h"

#include <windows.h>

void write_to_system_log(const std::string& text, bool failure) {
    // This first call only measures: the two UTF-8 bytes of "é" give 1, with no terminator
    // counted, as the length is passed.
    const int size =
        ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // Empty text or a failed conversion leaves an empty string, which still goes on to be
    // reported.
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          size);
    const HANDLE source = ::RegisterEventSourceW(nullptr, L"Quelbrant");
    if (!source)
        return;
    const wchar_t* strings[] = {wide.c_str()};
    ::ReportEventW(source, failure ? EVENTLOG_ERROR_TYPE : EVENTLOG_INFORMATION_TYPE, 0, 0, nullptr,
                   1, 0, strings, nullptr);
    ::DeregisterEventSource(source);
}
