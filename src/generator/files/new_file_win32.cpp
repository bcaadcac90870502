// Windows: folders held open, each new file created relative to its folder's handle
// (NtCreateFile, FILE_CREATE) after refusing names that would open a stream or a device, the zeros
// written around the cache (FILE_NO_INTERMEDIATE_BUFFERING) where the volume takes it and through
// it where not, CloseHandle, and removal through a handle of the file itself.
#include "file_error.h"
#include "new_file.h"
#include "test_seam.h"
#include "win32_text.h"
#include "windows_names.h"

#include <algorithm>
#include <windows.h>
#include <winternl.h>

namespace {

// The same pieces as on other systems, so Cancel answers as quickly; through the cache each is
// written in 64 KiB calls from the start of the buffer, which stay in the CPU's cache.
constexpr std::int64_t piece_size = largest_piece;
constexpr DWORD cached_call = 64 * 1024;
// Unbuffered writes must be whole sectors; this is a multiple of every sector size in use.
constexpr std::int64_t sector_multiple = 4096;

// ERROR_DISK_QUOTA_EXCEEDED, which the mingw-w64 headers lack.
constexpr DWORD disk_quota_exceeded = 1295;

// Folders are held with no sharing of delete, so that no program can rename one, or one above
// it, while the batch holds it.
constexpr ULONG folder_share = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The one buffer of zeros of the process, made on first use. VirtualAlloc gives it zeroed and
// aligned far beyond any sector. Null when there is no memory for it.
const char* zero_buffer() {
    static const char* const buffer = static_cast<const char*>(
        ::VirtualAlloc(nullptr, piece_size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    return buffer;
}

HANDLE handle_of(native_file file) {
    return reinterpret_cast<HANDLE>(file);
}

// The Win32 error for what NtCreateFile says, as CreateFileW gives it: a name that is taken is
// "The file exists".
DWORD error_of(NTSTATUS status) {
    const DWORD error = ::RtlNtStatusToDosError(status);
    return error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : error;
}

// Throws for a folder that could not be opened to make file in it.
[[noreturn]] void fail_folder(const std::string& file, const std::string& folder, DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        fail_no_folder(file, folder);
    fail_windows("create", file, error);
}

// Opens or creates names (one name, or several separated by backslashes, none of them "." or
// "..") relative to the folder's handle, so that what is opened is found from that folder
// whatever became of its path. Returns the Win32 error, or ERROR_SUCCESS.
DWORD open_in(HANDLE folder, const std::wstring& names, ACCESS_MASK access, ULONG share,
              ULONG disposition, ULONG options, HANDLE& opened) {
    if (names.size() > UNICODE_STRING_MAX_CHARS)
        return ERROR_FILENAME_EXCED_RANGE;
    const auto bytes = static_cast<USHORT>(names.size() * sizeof(wchar_t));
    UNICODE_STRING name{bytes, bytes, const_cast<wchar_t*>(names.c_str())};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &name, OBJ_CASE_INSENSITIVE, folder, nullptr);
    IO_STATUS_BLOCK status{};
    const NTSTATUS result = ::NtCreateFile(&opened, access | SYNCHRONIZE, &attributes, &status,
                                           nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                                           options | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
    return NT_SUCCESS(result) ? ERROR_SUCCESS : error_of(result);
}

// A folder to create files in and to flush, or where it may not be written as a whole, only to
// create them in.
held_folder folder_opened(HANDLE handle, const std::string& path, bool flushable) {
    return {reinterpret_cast<native_file>(handle), path, flushable};
}

held_folder open_by_path(const std::wstring& path, const std::string& shown,
                         const std::string& first_file) {
    HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, folder_share, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const bool flushable = handle != INVALID_HANDLE_VALUE;
    if (!flushable && ::GetLastError() == ERROR_ACCESS_DENIED)
        handle = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES | SYNCHRONIZE, folder_share,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        fail_folder(first_file, shown, ::GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(handle, &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        ::CloseHandle(handle);
        fail_windows("create", first_file, ERROR_DIRECTORY);
    }
    return folder_opened(handle, shown, flushable);
}

// The volume's serial number and the file's index on it; none where Windows cannot tell.
file_identity identity_of(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info))
        return {};
    return {info.dwVolumeSerialNumber,
            static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

[[noreturn]] void refuse_write(const std::string& path, DWORD error, DWORD written) {
    using reason = write_refused::reason;
    const reason why =
        error == ERROR_FILE_TOO_LARGE || error == disk_quota_exceeded ? reason::limit
        : error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ? reason::no_space
        : error == ERROR_IO_DEVICE || error == ERROR_CRC || error == ERROR_GEN_FAILURE
            ? reason::io
            : reason::other;
    throw write_refused(why, failure_text("write", path, windows_reason(error)), written);
}

// Writes length bytes in calls of at most `call` bytes: each from the start of bytes where they
// repeat, as zeros do, and else each from where the last one ended.
void write_all(HANDLE file, const std::string& path, const char* bytes, DWORD length, DWORD call,
               bool repeat) {
    for (DWORD done = 0; done < length;) {
        const DWORD chunk = std::min(length - done, call);
        DWORD written = 0;
        if (!::WriteFile(file, repeat ? bytes : bytes + done, chunk, &written, nullptr))
            refuse_write(path, ::GetLastError(), done);
        // A write that makes no progress means the device has no room.
        if (written == 0)
            refuse_write(path, ERROR_DISK_FULL, done);
        done += written;
    }
}

} // namespace

held_folder open_folder(const std::string& folder, const std::string& first_file) {
    refuse_nul(first_file);
    const std::string resolved = resolved_folder(folder, "create", first_file);
    held_folder held =
        open_by_path(windows_path(resolved, "create", first_file), folder, first_file);
    held.resolved = resolved;
    return held;
}

void close_folder(const held_folder& folder) {
    ::CloseHandle(handle_of(folder.handle));
}

file_identity identity_of(const held_folder& folder) {
    return identity_of(handle_of(folder.handle));
}

folder_at_path where_path_leads(const held_folder& folder, const file_identity& was) {
    const HANDLE now =
        ::CreateFileW(windows_path(folder.resolved, "find").c_str(), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (now == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                   ? folder_at_path{folder_at_path::elsewhere}
                   : folder_at_path{folder_at_path::unreachable, windows_reason(error)};
    }
    const bool same = identity_of(now) == was;
    ::CloseHandle(now);
    return {same ? folder_at_path::held : folder_at_path::elsewhere};
}

entry_place place_of(const std::string& name) {
    const auto start = std::min(name.find_first_not_of("/\\"), name.size());
    const auto separator = name.find_last_of("/\\");
    if (separator == std::string::npos || separator < start)
        return {"", name.substr(start)};
    return {name.substr(start, separator - start), name.substr(separator + 1)};
}

namespace {

held_folder entry_folder_of(const held_folder& batch, const std::string& folder_part,
                            const std::string& file) {
    const std::string shown = folder_part.empty() ? batch.path : path_in(batch, folder_part);
    const auto below = names_below(batch, folder_part, "create");
    // Windows has no ".." relative to a handle, so a folder above the batch's is found by its
    // path, once, when its first entry is made.
    if (!below)
        return open_by_path(windows_path_in(batch, folder_part, "create"), shown, file);
    HANDLE handle = nullptr;
    if (below->empty()) {
        if (!::DuplicateHandle(::GetCurrentProcess(), handle_of(batch.handle),
                               ::GetCurrentProcess(), &handle, 0, FALSE, DUPLICATE_SAME_ACCESS))
            fail_windows("create", file, ::GetLastError());
        return folder_opened(handle, shown, batch.flushable);
    }
    DWORD error = open_in(handle_of(batch.handle), *below, GENERIC_READ | GENERIC_WRITE,
                          folder_share, FILE_OPEN, FILE_DIRECTORY_FILE, handle);
    const bool flushable = error == ERROR_SUCCESS;
    if (error == ERROR_ACCESS_DENIED)
        error = open_in(handle_of(batch.handle), *below, FILE_TRAVERSE | FILE_READ_ATTRIBUTES,
                        folder_share, FILE_OPEN, FILE_DIRECTORY_FILE, handle);
    if (error != ERROR_SUCCESS)
        fail_folder(file, shown, error);
    return folder_opened(handle, shown, flushable);
}

} // namespace

held_folder folder_named(const held_folder& batch, const std::string& folder_part) {
    if (folder_part.empty())
        return {reinterpret_cast<native_file>(INVALID_HANDLE_VALUE), batch.path, false,
                batch.resolved};
    // The name was resolved once already, when the folder was opened.
    std::string resolved;
    try {
        resolved = resolved_in(batch, folder_part, "create");
    } catch (const generate_error&) {
    }
    return {reinterpret_cast<native_file>(INVALID_HANDLE_VALUE), path_in(batch, folder_part), false,
            resolved};
}

held_folder open_entry_folder(const held_folder& batch, const std::string& folder_part,
                              const std::string& file) {
    held_folder opened = entry_folder_of(batch, folder_part, file);
    // Where the folder's path leads at the end of the batch is found by this path.
    opened.resolved =
        folder_part.empty() ? batch.resolved : resolved_in(batch, folder_part, "create");
    return opened;
}

new_file create_new_file(const held_folder& folder, const std::string& entry,
                         const std::string& path) {
    refuse_nul(path);
    if (const auto fault = windows_name_fault(path))
        fail_because("create", path, *fault);
    const std::wstring name = wide_name(entry, "create", path);
    const auto create = [&](ULONG options, HANDLE& file) {
        return open_in(handle_of(folder.handle), name, GENERIC_WRITE, FILE_SHARE_READ, FILE_CREATE,
                       FILE_NON_DIRECTORY_FILE | options, file);
    };
    HANDLE file = nullptr;
    DWORD error = ERROR_NOT_SUPPORTED;
    if (around_cache_allowed)
        error = create(FILE_NO_INTERMEDIATE_BUFFERING, file);
    const bool around_cache = error == ERROR_SUCCESS;
    // A volume that cannot write around its cache, as some network redirectors, refuses the
    // option before it creates anything.
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED)
        error = create(0, file);
    if (error != ERROR_SUCCESS)
        fail_windows("create", path, error);
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        fail_because("create", path, "it opens as a device, not as a file on a disk");
    }
    return {reinterpret_cast<native_file>(file), around_cache, true, identity_of(file)};
}

// The way was chosen when the file was created, and no file system is flushed whole here.
void write_through_cache(new_file&) {}

namespace {

// Writes one piece, at most piece_size, where the file's earlier pieces end.
void write_piece(new_file& file, const std::string& path, std::int64_t offset, const char* bytes,
                 std::int64_t length, bool repeat) {
    const HANDLE handle = handle_of(file.handle);
    if (!file.around_cache)
        return write_all(handle, path, bytes, static_cast<DWORD>(length), cached_call, repeat);
    // A last piece that is not whole sectors is written up to the next whole one, and the file
    // then cut back to its size.
    const std::int64_t whole = (length + sector_multiple - 1) / sector_multiple * sector_multiple;
    write_all(handle, path, bytes, static_cast<DWORD>(whole), static_cast<DWORD>(whole), false);
    if (whole == length)
        return;
    FILE_END_OF_FILE_INFO end{};
    end.EndOfFile.QuadPart = offset + length;
    if (!::SetFileInformationByHandle(handle, FileEndOfFileInfo, &end, sizeof end))
        fail_windows_device("write", path, ::GetLastError());
}

} // namespace

void write_zeros(new_file& file, const std::string& path, std::int64_t offset,
                 std::int64_t length) {
    const char* zeros = zero_buffer();
    if (!zeros)
        fail_windows("write", path, ERROR_NOT_ENOUGH_MEMORY);
    write_piece(file, path, offset, zeros, length, true);
}

void write_bytes(new_file& file, const std::string& path, std::int64_t offset, const char* bytes,
                 std::int64_t length) {
    write_piece(file, path, offset, bytes, length, false);
}

char* new_piece_buffer() {
    return static_cast<char*>(
        ::VirtualAlloc(nullptr, piece_size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
}

void free_piece_buffer(char* buffer) {
    if (buffer)
        ::VirtualFree(buffer, 0, MEM_RELEASE);
}

std::optional<volume_room> room_of(native_file file) {
    IO_STATUS_BLOCK status{};
    FILE_FS_SIZE_INFORMATION size{};
    if (!NT_SUCCESS(::NtQueryVolumeInformationFile(handle_of(file), &status, &size, sizeof size,
                                                   FileFsSizeInformation)))
        return std::nullopt;
    const auto unit =
        static_cast<std::uint64_t>(size.SectorsPerAllocationUnit) * size.BytesPerSector;
    return volume_room{static_cast<std::uint64_t>(size.AvailableAllocationUnits.QuadPart) * unit,
                       static_cast<std::uint64_t>(size.TotalAllocationUnits.QuadPart) * unit};
}

void close_file(native_file file, const std::string& path) {
    if (!::CloseHandle(handle_of(file)))
        fail_windows_device("close", path, ::GetLastError());
}

void abandon_file(native_file file) {
    ::CloseHandle(handle_of(file));
}

// Wine removes a file by the name it was opened by, so the entry is opened by the path the folder
// had when the batch opened it, which the batch built name by name (a trailing dot or a length
// beyond 260 characters stands as it is), and removed only if that path still leads to the file
// the batch made: after another program moved the folder it may lead to another's file.
void remove_new_file(const held_folder& folder, const std::string& entry, const std::string& path,
                     const new_file& made) {
    const HANDLE file = ::CreateFileW(
        windows_path_in(folder, entry, "remove").c_str(), DELETE | FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const DWORD error = file == INVALID_HANDLE_VALUE ? ::GetLastError() : ERROR_SUCCESS;
    const std::string moved = "another program moved it or its folder while the batch ran";
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        fail_because("remove", path, moved);
    if (error != ERROR_SUCCESS)
        fail_windows("remove", path, error);
    if (identity_of(file) != made.identity) {
        ::CloseHandle(file);
        fail_because("remove", path, moved);
    }
    FILE_DISPOSITION_INFO removal{TRUE};
    const bool removed =
        ::SetFileInformationByHandle(file, FileDispositionInfo, &removal, sizeof removal);
    const DWORD reason = ::GetLastError();
    ::CloseHandle(file);
    if (!removed)
        fail_windows("remove", path, reason);
}
