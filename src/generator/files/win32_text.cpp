/*
 * Turns UTF-8 paths into absolute UTF-16 paths with a prefix that keeps Windows from tidying them,
 * turns such paths back, and throws Windows error codes as exceptions with a readable reason. A
 * path is converted, made absolute from a current folder where it needs one, and then rebuilt on
 * its volume name by name in with_names. Paths inside a held folder take the same last step, with
 * the folder's resolved text as the base. Text that is not valid UTF-8 converts to an empty
 * string, which the path functions check for and report.
 */
#include "win32_text.h"

#include "file_error.h"

#include <algorithm>
#include <windows.h>

namespace {

std::wstring wide(const std::string& text) {
    if (text.empty())
        return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    // Invalid UTF-8 makes the first call return 0, so the result stays empty, and that is how
    // callers recognise it.
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    if (size > 0)
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                              static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string narrow(std::wstring_view text) {
    // Without a flag for strict conversion, half of a surrogate pair becomes U+FFFD instead of
    // failing, so such a name does not come back the same through wide.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(std::max(size, 0)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

// A path that a Win32 call writes into a buffer after saying how large it must be, without a
// closing backslash.
template <typename Call>
std::wstring asked_for(const Call& call, std::string_view operation, const std::string& shown) {
    // The size asked for counts the closing null, the length written does not: a folder of 10
    // characters gives 11, then 10, and the resize below cuts the null off.
    const DWORD size = call(0, nullptr);
    std::wstring out(size, L'\0');
    const DWORD length = call(size, out.data());
    if (size == 0 || length == 0 || length >= size)
        fail_windows(operation, shown, ::GetLastError());
    out.resize(length);
    // Even a root loses its backslash, "D:\" becoming "D:", so callers put one in before they add
    // names.
    while (!out.empty() && out.back() == L'\\')
        out.pop_back();
    return out;
}

// The folder of the process, as Windows keeps it: absolute and tidy already.
std::wstring current_folder(std::string_view operation, const std::string& shown) {
    return asked_for([](DWORD size, wchar_t* out) { return ::GetCurrentDirectoryW(size, out); },
                     operation, shown);
}

// The current folder of a drive ("D:"), which only GetFullPathNameW tells.
std::wstring full_path_of(const std::wstring& drive, std::string_view operation,
                          const std::string& shown) {
    return asked_for(
        [&](DWORD size, wchar_t* out) {
            return ::GetFullPathNameW(drive.c_str(), size, out, nullptr);
        },
        operation, shown);
}

// Where an absolute path's names begin: after "D:", or after "\\server\share".
std::wstring volume_of(const std::wstring& path) {
    if (!path.starts_with(LR"(\\)"))
        return path.substr(0, 2);
    // The search starts behind the two leading backslashes. "\\server\share\a" gives
    // "\\server\share"; where no share or nothing after it follows, the whole path is the volume.
    const auto server_end = path.find(L'\\', 2);
    const auto share_end =
        server_end == std::wstring::npos ? server_end : path.find(L'\\', server_end + 1);
    return path.substr(0, share_end);
}

// The names of path, separated by backslashes or slashes, added to base one by one as they stand:
// empty names and "." are left out, and ".." goes back one name, but never before the first
// `keep` characters of base.
std::wstring with_names(std::wstring base, std::wstring_view names, std::size_t keep) {
    while (!names.empty()) {
        const auto end = names.find_first_of(L"\\/");
        const std::wstring_view name = names.substr(0, end);
        names = end == std::wstring_view::npos ? std::wstring_view() : names.substr(end + 1);
        if (name.empty() || name == L".")
            continue;
        if (name == L"..") {
            const auto last = base.rfind(L'\\');
            // With base "D:\a" and keep 2, the first ".." finds the backslash at 2 and leaves
            // "D:"; a second one finds none and changes nothing. In a bare "\\server\share" the
            // last backslash lies before keep, so the share stays whole.
            if (last != std::wstring::npos && last >= keep)
                base.resize(last);
            continue;
        }
        base += L'\\';
        base += name;
    }
    // A bare volume gets its backslash back, since "D:" alone does not name the drive's root.
    return base.size() == keep ? base + L'\\' : base;
}

std::wstring with_names(const std::wstring& volume, std::wstring_view names) {
    return with_names(volume, names, volume.size());
}

} // namespace

std::wstring windows_path(const std::string& path, std::string_view operation,
                          const std::string& shown) {
    std::wstring given = wide(path);
    if (given.empty())
        fail_because(operation, shown, "the path is not valid UTF-8");
    if (given.starts_with(LR"(\\?\)") || given.starts_with(LR"(\\.\)"))
        return given; // already as Windows takes it, name by name
    // Has to come before the tests below, which look for backslashes only.
    std::replace(given.begin(), given.end(), L'/', L'\\');
    // Made absolute by hand: GetFullPathNameW would tidy every name on the way.
    std::wstring full;
    // Two leading backslashes are tested before a single one, or a share would be taken for a path
    // from the drive's root. With "D:\a" as that drive's current folder, "D:b" becomes "D:\a\b".
    if (given.starts_with(LR"(\\)") || (given.size() > 2 && given[1] == L':' && given[2] == L'\\'))
        full = given;
    else if (given.size() >= 2 && given[1] == L':') // relative to that drive's current folder
        full = full_path_of(given.substr(0, 2), operation, shown) + L"\\" + given.substr(2);
    else if (given.starts_with(L"\\")) // from the root of the current drive
        full = volume_of(current_folder(operation, shown)) + given;
    else
        full = current_folder(operation, shown) + L"\\" + given;
    const std::wstring volume = volume_of(full);
    std::wstring out = with_names(volume, std::wstring_view(full).substr(volume.size()));
    // "D:\a" becomes "\\?\D:\a", while "\\server\share\a" trades its two backslashes for the
    // longer prefix and becomes "\\?\UNC\server\share\a".
    return out.starts_with(LR"(\\)") ? LR"(\\?\UNC\)" + out.substr(2) : LR"(\\?\)" + out;
}

std::wstring windows_path(const std::string& path, std::string_view operation) {
    return windows_path(path, operation, path);
}

std::string resolved_folder(const std::string& folder, std::string_view operation,
                            const std::string& shown) {
    // An empty text is the root of the current drive, as "/<name>" is there.
    std::wstring path = windows_path(folder.empty() ? "/" : folder, operation, shown);
    // The colon marks a drive's root, "\\?\D:\", which would no longer name a folder without its
    // backslash.
    if (path.size() > 1 && path.back() == L'\\' && path[path.size() - 2] != L':')
        path.pop_back();
    return narrow(path);
}

std::wstring windows_path_in(const held_folder& folder, const std::string& name,
                             std::string_view operation) {
    const std::string shown = path_in(folder, name);
    const std::wstring relative = wide(name);
    if (relative.empty())
        fail_because(operation, shown, "the path is not valid UTF-8");
    // The part to keep is counted in this text, prefix included: 4 + 2 for "\\?\D:\a". For a
    // share, the 8 characters of its prefix stand where volume_of counts two backslashes, hence
    // the 6 added.
    const std::wstring held = wide(folder.resolved);
    // ".." in the name may lead up to the volume's root, and no further.
    const std::size_t keep = held.starts_with(LR"(\\?\UNC\)")
                                 ? volume_of(LR"(\\)" + held.substr(8)).size() + 6
                             : held.starts_with(LR"(\\?\)") ? 4 + volume_of(held.substr(4)).size()
                                                            : volume_of(held).size();
    std::wstring base = held;
    // At a drive's root this leaves the bare volume, which with_names knows by its size being
    // keep.
    if (base.size() > keep && base.back() == L'\\')
        base.pop_back();
    return with_names(base, relative, keep);
}

std::string resolved_in(const held_folder& folder, const std::string& name,
                        std::string_view operation) {
    return narrow(windows_path_in(folder, name, operation));
}

std::optional<std::wstring> names_below(const held_folder& folder, const std::string& folder_part,
                                        std::string_view operation) {
    if (folder_part.empty())
        return std::wstring();
    const std::wstring full = windows_path_in(folder, folder_part, operation);
    std::wstring held = wide(folder.resolved);
    if (!held.empty() && held.back() == L'\\')
        held.pop_back();
    // Names that lead back to a volume's root come with a closing backslash, which held has just
    // lost, so both spellings mean the folder itself.
    if (full == held || full == held + L'\\')
        return std::wstring();
    // The backslash belongs to the comparison: without it "D:\ab" would pass as lying below
    // "D:\a".
    if (!full.starts_with(held + L'\\'))
        return std::nullopt;
    return full.substr(held.size() + 1);
}

std::wstring wide_name(const std::string& name, std::string_view operation,
                       const std::string& shown) {
    std::wstring out = wide(name);
    if (out.empty())
        fail_because(operation, shown, "the path is not valid UTF-8");
    return out;
}

std::string windows_reason(unsigned long error) {
    wchar_t* text = nullptr;
    // With the allocating flag, the call stores the address of a buffer of its own in text, hence
    // the cast. Inserts are ignored because no arguments are passed for a message's placeholders.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)
        return "Windows error " + std::to_string(error);
    std::wstring_view reason(text, length);
    while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' ||
                               reason.back() == L' ' || reason.back() == L'.'))
        reason.remove_suffix(1);
    // Copied before the buffer is freed, as reason only points into it.
    std::string out = narrow(reason);
    ::LocalFree(text);
    return out;
}

void fail_windows(std::string_view operation, const std::string& path, unsigned long error) {
    // Only a create that meets an existing name throws name_exists, so that a caller can tell a
    // taken name from other failures.
    if (operation == "create" && (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS))
        throw name_exists(failure_text(operation, path, windows_reason(error)));
    fail_because(operation, path, windows_reason(error));
}

void fail_windows_device(std::string_view operation, const std::string& path, unsigned long error) {
    throw device_failure(failure_text(operation, path, windows_reason(error)));
}
