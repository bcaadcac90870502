// Windows: FlushFileBuffers flushes a file, or a folder's entries.
#include "device_flush.h"
#include "file_error.h"
#include "win32_text.h"

#include <string>
#include <windows.h>

namespace {

HANDLE handle_of(native_file file) {
    return reinterpret_cast<HANDLE>(file);
}

// What a folder answers when it cannot be flushed for its entries on its own.
bool cannot_flush_folders(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED;
}

} // namespace

native_file hold_file(native_file file, const std::string& path) {
    HANDLE held = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), handle_of(file), ::GetCurrentProcess(), &held, 0,
                           FALSE, DUPLICATE_SAME_ACCESS))
        fail_windows("write", path, ::GetLastError());
    return reinterpret_cast<native_file>(held);
}

void release_file(native_file held) {
    ::CloseHandle(handle_of(held));
}

void flush_file(native_file held, const std::string& path) {
    if (!::FlushFileBuffers(handle_of(held)))
        fail_windows_device("write", path, ::GetLastError());
}

// A file written around the cache leaves nothing in it, and Windows has no call to drop what a
// file written through it left.
void leave_cache(native_file) {}

void flush_folder(const held_folder& folder) {
    // NTFS logs new entries in its journal, which the files' own flushes commit; a flush of the
    // folder as well is taken where the file system offers it.
    if (!folder.flushable || ::FlushFileBuffers(handle_of(folder.handle)))
        return;
    const DWORD error = ::GetLastError();
    if (!cannot_flush_folders(error))
        fail_windows_device("finish writing to", folder.path, error);
}

// A flush on Windows reports the device's failures itself.
void confirm_flushes(const held_folder&) {}

bool journals_new_files(const held_folder& folder) {
    wchar_t name[MAX_PATH + 1] = {};
    if (!::GetVolumeInformationByHandleW(handle_of(folder.handle), nullptr, 0, nullptr, nullptr,
                                         nullptr, name, MAX_PATH + 1))
        return false;
    const std::wstring file_system = name;
    return file_system == L"NTFS" || file_system == L"ReFS";
}

// Flushing a volume takes a handle of the volume itself, which only an administrator may open.
bool can_flush_file_system(const held_folder&) {
    return false;
}

std::optional<std::uint64_t> unwritten_bytes() {
    return std::nullopt;
}

void flush_file_system(const held_folder&) {}

std::size_t files_to_hold(const held_folder&, std::size_t at_most) {
    // A process may hold millions of handles.
    return at_most;
}
