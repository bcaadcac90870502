// Windows: FindFirstFileExW by the held folder's resolved path, names compared in upper case as
// NTFS compares them, and the names Windows refuses.
#include "file_error.h"
#include "folder_look.h"
#include "win32_text.h"
#include "windows_names.h"

#include <windows.h>

namespace {

// Called twice: the first call, with no buffer, only measures, and the second fills a string of
// that size. Empty text measures 0 and comes back as an empty string.
std::string utf8(std::wstring_view text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

} // namespace

bool list_entries(const held_folder& folder, const std::function<bool(std::string_view)>& each) {
    std::wstring pattern;
    // A folder and "*" that make no usable path count as a folder that cannot be read.
    try {
        pattern = windows_path_in(folder, "*", "find");
    } catch (const generate_error&) {
        return false;
    }
    WIN32_FIND_DATAW found{};
    // The basic level leaves out the short 8.3 names, and the large fetch takes more entries per
    // query.
    const HANDLE listing =
        ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr,
                           FIND_FIRST_EX_LARGE_FETCH);
    // No match at all, not even ".", is an empty listing and so a success; other errors mean the
    // folder could not be read.
    if (listing == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_FILE_NOT_FOUND;
    bool read_whole = true;
    do {
        const std::wstring_view name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        // The text passed lives only until each returns, so a caller that keeps a name must copy
        // it.
        if (!each(utf8(name)))
            break;
    } while (::FindNextFileW(listing, &found) ||
             !(read_whole = ::GetLastError() == ERROR_NO_MORE_FILES));
    ::FindClose(listing);
    // Still true when each stopped the loop, since only a failed FindNextFileW sets it: true at
    // the end of the entries, false on another error.
    return read_whole;
}

std::string entry_key(std::string_view name) {
    // The invariant locale keeps the key the same whatever the user's language.
    const std::wstring wide = wide_name(std::string(name), "find", std::string(name));
    const int size =
        ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                        static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr, 0);
    std::wstring upper(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                    static_cast<int>(wide.size()), upper.data(), size, nullptr, nullptr, 0);
    return utf8(upper);
}

// Attributes are read from a link itself, so a dangling one still counts as present.
bool entry_in(const held_folder& folder, const std::string& name) {
    try {
        return ::GetFileAttributesW(windows_path_in(folder, name, "find").c_str()) !=
               INVALID_FILE_ATTRIBUTES;
    } catch (const generate_error&) {
        return false;
    }
}

// windows_names.cpp holds every rule, the length too, which the batch asks of each new file.
name_rules name_rules_of(const held_folder&) {
    return {};
}

// In the order create_new_file asks.
std::optional<std::string> entry_name_fault(const name_rules&, const std::string& entry,
                                            const std::string& path) {
    try {
        refuse_nul(path);
        if (const auto fault = windows_name_fault(path))
            fail_because("create", path, *fault);
        // Called only for what it throws; the converted name is dropped.
        wide_name(entry, "create", path);
    } catch (const generate_error& e) {
        return e.what();
    }
    return std::nullopt;
}

// Windows decides by the folder's access list as the file is created; a look cannot tell.
std::optional<std::string> folder_write_fault(const held_folder&) {
    return std::nullopt;
}

std::string taken_reason() {
    // create_new_file reports a taken name with this same code, since error_of turns
    // ERROR_ALREADY_EXISTS into it.
    return windows_reason(ERROR_FILE_EXISTS);
}
