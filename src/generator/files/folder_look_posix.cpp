// POSIX: readdir through a descriptor of the held folder, fstatat, fpathconf and faccessat.
#include "file_error.h"
#include "folder_look.h"
#include "posix_calls.h"

#include <dirent.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace {

int fd_of(const held_folder& folder) {
    return static_cast<int>(folder.handle);
}

std::string reason(int error) {
    return std::generic_category().message(error);
}

} // namespace

bool list_entries(const held_folder& folder, const std::function<bool(std::string_view)>& each) {
    // The held descriptor may serve only to find the folder by; reading needs one of its own.
    const int fd = open_at(fd_of(folder), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        if (!each(name))
            break;
        errno = 0;
    }
    const bool read_whole = errno == 0;
    ::closedir(listing);
    return read_whole;
}

std::string entry_key(std::string_view name) {
    return std::string(name);
}

bool entry_in(const held_folder& folder, const std::string& name) {
    struct stat st {};
    return ::fstatat(fd_of(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

name_rules name_rules_of(const held_folder& folder) {
    errno = 0;
    const long longest = ::fpathconf(fd_of(folder), _PC_NAME_MAX);
    return {longest > 0 ? longest : -1};
}

std::optional<std::string> entry_name_fault(const name_rules& rules, const std::string& entry,
                                            const std::string& path) {
    try {
        refuse_nul(path);
    } catch (const generate_error& e) {
        return e.what();
    }
    // The creation's own openat(2) refuses it so.
    if (rules.longest > 0 && static_cast<std::int64_t>(entry.size()) > rules.longest)
        return failure_text("create", path, reason(ENAMETOOLONG));
    return std::nullopt;
}

std::optional<std::string> folder_write_fault(const held_folder& folder) {
    // As creating a file in it would be judged: by the effective user, with search and write.
    if (::faccessat(fd_of(folder), ".", W_OK | X_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS))
        return reason(errno);
    return std::nullopt;
}

std::string taken_reason() {
    return reason(EEXIST);
}
