// Windows: no way to steer write-back piece by piece, so waiting for a piece flushes its file
// with FlushFileBuffers, which covers every piece of that file written so far.
#include "file_error.h"
#include "flush_marks.h"
#include "win32_text.h"
#include "write_back.h"

#include <windows.h>

struct held_file {
    held_file(HANDLE duplicate, std::string name) : handle(duplicate), path(std::move(name)) {}
    ~held_file() { ::CloseHandle(handle); }
    held_file(const held_file&) = delete;
    held_file& operator=(const held_file&) = delete;

    HANDLE handle;
    std::string path;
    flush_marks marks;
};

namespace {

void flush_written(held_file& file) {
    if (!::FlushFileBuffers(file.handle))
        fail_windows("write", file.path, ::GetLastError());
    file.marks.flushed();
}

// What a folder answers when it cannot be opened or flushed for its entries on its own.
bool cannot_flush_folders(DWORD error) {
    return error == ERROR_ACCESS_DENIED || error == ERROR_INVALID_FUNCTION ||
           error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED;
}

} // namespace

std::shared_ptr<held_file> hold_file(native_file file, const std::string& path) {
    HANDLE duplicate = nullptr;
    if (!::DuplicateHandle(::GetCurrentProcess(), reinterpret_cast<HANDLE>(file),
                           ::GetCurrentProcess(), &duplicate, 0, FALSE, DUPLICATE_SAME_ACCESS))
        fail_windows("write", path, ::GetLastError());
    return std::make_shared<held_file>(duplicate, path);
}

void start_write_back(held_file& file, std::int64_t offset, std::int64_t length) {
    file.marks.written(offset, length);
}

void wait_write_back(held_file& file, std::int64_t offset, std::int64_t length) {
    if (file.marks.waiting(offset, length))
        flush_written(file);
}

void flush_file(held_file& file) {
    if (file.marks.unflushed())
        flush_written(file);
}

void flush_folder(const held_folder& folder, const std::string& sub) {
    // NTFS logs new entries in its journal, which the files' own flushes commit; a flush of the
    // folder as well is taken where the file system offers it, and its absence is no failure.
    const std::string path = sub.empty() ? folder.path : path_in(folder, sub);
    HANDLE handle = reinterpret_cast<HANDLE>(folder.handle);
    if (!sub.empty()) {
        handle = ::CreateFileW(windows_path_in(folder, sub, "finish writing to").c_str(),
                               GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (cannot_flush_folders(error))
                return;
            fail_windows("finish writing to", path, error);
        }
    }
    const bool flushed = ::FlushFileBuffers(handle);
    const DWORD error = ::GetLastError();
    if (!sub.empty())
        ::CloseHandle(handle);
    if (!flushed && !cannot_flush_folders(error))
        fail_windows("finish writing to", path, error);
}

std::size_t files_to_hold(const held_folder&, std::size_t at_most) {
    // A process may hold millions of handles.
    return at_most;
}
