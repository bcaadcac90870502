// Windows: CreateFileW(CREATE_NEW) after refusing what would open a stream or a device, a loop of
// WriteFile from one small buffer, CloseHandle, DeleteFileW.
#include "file_error.h"
#include "win32_text.h"
#include "windows_names.h"
#include "zero_file.h"

#include <algorithm>
#include <windows.h>

namespace {

// Each piece is written from this one small buffer, so memory does not grow with the file; the
// pieces are as large as on other systems, so Cancel answers as quickly.
constexpr DWORD zero_buffer_size = 64 * 1024;
constexpr std::int64_t piece_size = 64 * std::int64_t{zero_buffer_size};
alignas(4096) char zero_buffer[zero_buffer_size];

HANDLE handle_of(native_file file) {
    return reinterpret_cast<HANDLE>(file);
}

} // namespace

native_file create_new_file(const std::string& path) {
    refuse_nul(path);
    if (const auto fault = windows_name_fault(path))
        fail_because("create", path, *fault);
    const HANDLE file =
        ::CreateFileW(windows_path(path, "create").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail_windows("create", path, ::GetLastError());
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        ::CloseHandle(file);
        fail_because("create", path, "it opens as a device, not as a file on a disk");
    }
    return reinterpret_cast<native_file>(file);
}

bool write_zeros(native_file file, const std::string& path, std::int64_t size,
                 const piece_written& after_piece) {
    for (std::int64_t offset = 0; offset < size;) {
        const std::int64_t length = std::min(size - offset, piece_size);
        for (std::int64_t done = 0; done < length;) {
            const auto chunk =
                static_cast<DWORD>(std::min<std::int64_t>(length - done, zero_buffer_size));
            DWORD written = 0;
            if (!::WriteFile(handle_of(file), zero_buffer, chunk, &written, nullptr))
                fail_windows("write", path, ::GetLastError());
            // A write that makes no progress means the device has no room left.
            if (written == 0)
                fail_windows("write", path, ERROR_DISK_FULL);
            done += written;
        }
        if (after_piece && !after_piece(offset, length))
            return false;
        offset += length;
    }
    return true;
}

void close_file(native_file file, const std::string& path) {
    if (!::CloseHandle(handle_of(file)))
        fail_windows("close", path, ::GetLastError());
}

void abandon_file(native_file file) {
    ::CloseHandle(handle_of(file));
}

void remove_new_file(const std::string& path) {
    if (!::DeleteFileW(windows_path(path, "remove").c_str()))
        fail_windows("remove", path, ::GetLastError());
}
