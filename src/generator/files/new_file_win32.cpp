// Windows: the folder held open, CreateFileW(CREATE_NEW) in it after refusing what would open a
// stream or a device, the zeros written around the cache (FILE_FLAG_NO_BUFFERING) where the
// volume takes it and through it where not, CloseHandle, DeleteFileW.
#include "file_error.h"
#include "win32_text.h"
#include "windows_names.h"
#include "zero_file.h"

#include <algorithm>
#include <set>
#include <windows.h>

namespace {

// The same pieces as on other systems, so Cancel answers as quickly; through the cache each is
// written in 64 KiB calls from the start of the buffer, which stay in the CPU's cache.
constexpr std::int64_t piece_size = 4 << 20;
constexpr DWORD cached_call = 64 * 1024;
// Unbuffered writes must be whole sectors; this is a multiple of every sector size in use.
constexpr std::int64_t sector_multiple = 4096;

// The one buffer of zeros of the process, made on first use. VirtualAlloc gives it zeroed and
// aligned far beyond any sector. Null when there is no memory for it.
const char* zero_buffer() {
    static const char* const buffer = static_cast<const char*>(
        ::VirtualAlloc(nullptr, piece_size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    return buffer;
}

// The files this process opened without buffering; a handle cannot be asked how it was opened.
std::set<native_file>& unbuffered() {
    static std::set<native_file> files;
    return files;
}

HANDLE handle_of(native_file file) {
    return reinterpret_cast<HANDLE>(file);
}

HANDLE create(const std::wstring& path, DWORD flags) {
    return ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

void write_all(native_file file, const std::string& path, const char* zeros, DWORD length,
               DWORD call) {
    for (DWORD done = 0; done < length;) {
        const DWORD chunk = std::min(length - done, call);
        DWORD written = 0;
        if (!::WriteFile(handle_of(file), zeros, chunk, &written, nullptr))
            fail_windows("write", path, ::GetLastError());
        // A write that makes no progress means the device has no room left.
        if (written == 0)
            fail_windows("write", path, ERROR_DISK_FULL);
        done += written;
    }
}

} // namespace

// Opened with no sharing of delete, so that no program can rename the folder, or one above it,
// while the batch holds it: its path keeps leading to it, and every file lands in it. Where the
// folder may not be written as a whole, it is held to be found by, and not flushed.
held_folder open_folder(const std::string& folder, const std::string& first_file) {
    refuse_nul(first_file);
    const std::string resolved = resolved_folder(folder, "create", first_file);
    const std::wstring path = windows_path(resolved, "create", first_file);
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED)
        handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE, share, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // The first file's path is what is named, and of that path, the folder is not found.
        fail_windows("create", first_file,
                     error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(handle);
        fail_windows("create", first_file, ERROR_DIRECTORY);
    }
    return {reinterpret_cast<native_file>(handle), folder, resolved};
}

void close_folder(const held_folder& folder) {
    ::CloseHandle(handle_of(folder.handle));
}

bool folder_still_at_its_path(const held_folder& folder) {
    const HANDLE now =
        ::CreateFileW(windows_path(folder.path + "/", "find").c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (now == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION held{}, found{};
    const bool same = ::GetFileInformationByHandle(handle_of(folder.handle), &held) &&
                      ::GetFileInformationByHandle(now, &found) &&
                      held.dwVolumeSerialNumber == found.dwVolumeSerialNumber &&
                      held.nFileIndexHigh == found.nFileIndexHigh &&
                      held.nFileIndexLow == found.nFileIndexLow;
    ::CloseHandle(now);
    return same;
}

native_file create_new_file(const held_folder& folder, const std::string& name) {
    const std::string path = path_in(folder, name);
    refuse_nul(path);
    if (const auto fault = windows_name_fault(path))
        fail_because("create", path, *fault);
    const std::wstring wide_path = windows_path_in(folder, name, "create");
    HANDLE file = INVALID_HANDLE_VALUE;
    bool around = false;
    if (around_cache_allowed) {
        file = create(wide_path, FILE_FLAG_NO_BUFFERING);
        around = file != INVALID_HANDLE_VALUE;
        // A volume that cannot write around its cache, as some network redirectors, refuses the
        // flag before it creates anything.
        const DWORD error = around ? ERROR_SUCCESS : ::GetLastError();
        if (!around && error != ERROR_INVALID_PARAMETER && error != ERROR_NOT_SUPPORTED)
            fail_windows("create", path, error);
    }
    if (!around)
        file = create(wide_path, 0);
    if (file == INVALID_HANDLE_VALUE)
        fail_windows("create", path, ::GetLastError());
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        fail_because("create", path, "it opens as a device, not as a file on a disk");
    }
    const auto created = reinterpret_cast<native_file>(file);
    if (around)
        unbuffered().insert(created);
    return created;
}

bool write_zeros(native_file file, const std::string& path, std::int64_t size,
                 const piece_written& after_piece) {
    const char* zeros = size > 0 ? zero_buffer() : nullptr;
    if (size > 0 && !zeros)
        fail_windows("write", path, ERROR_NOT_ENOUGH_MEMORY);
    const bool around = unbuffered().count(file) != 0;
    for (std::int64_t offset = 0; offset < size;) {
        const std::int64_t length = std::min(size - offset, piece_size);
        if (around) {
            // A last piece that is not whole sectors is written up to the next whole one, and
            // the file then cut back to its size.
            const std::int64_t whole =
                (length + sector_multiple - 1) / sector_multiple * sector_multiple;
            write_all(file, path, zeros, static_cast<DWORD>(whole), static_cast<DWORD>(whole));
            if (whole != length) {
                FILE_END_OF_FILE_INFO end{};
                end.EndOfFile.QuadPart = offset + length;
                if (!::SetFileInformationByHandle(handle_of(file), FileEndOfFileInfo, &end,
                                                  sizeof end))
                    fail_windows("write", path, ::GetLastError());
            }
        } else {
            write_all(file, path, zeros, static_cast<DWORD>(length), cached_call);
        }
        if (after_piece && !after_piece({offset, length, !around}))
            return false;
        offset += length;
    }
    return true;
}

void close_file(native_file file, const std::string& path) {
    unbuffered().erase(file);
    if (!::CloseHandle(handle_of(file)))
        fail_windows("close", path, ::GetLastError());
}

void abandon_file(native_file file) {
    unbuffered().erase(file);
    ::CloseHandle(handle_of(file));
}

void remove_new_file(const held_folder& folder, const std::string& name) {
    if (!::DeleteFileW(windows_path_in(folder, name, "remove").c_str()))
        fail_windows("remove", path_in(folder, name), ::GetLastError());
}
