// A FUSE file system of the tests' own, which can be made small, failing or slow, and which keeps,
// beside what programs see, only what was flushed, as a disk keeps through a power cut: a file's
// data and size once the file is flushed (fsync or fdatasync), a folder's creations, removals and
// renames once the folder is flushed, and a new file or folder at all only once it was flushed
// itself. Writing "cut" to /.power drops everything else and
// fails every write from then on, as a disk without power does, until "revive"; "settle" keeps
// everything as it stands, as before a test. It answers every flush itself: a file system that
// answered ENOSYS would have the kernel take over and call every flush a success.
//   power_cut_fs <mount point> [--journal] [--capacity=MiB] [--full-errno=N] [--fail-fsync=NAME]
//                [--lie-after-failure] [--slow-after=MiB --slow-rate=KiB/s]
//                [--hold-after=MiB --hold-fd=N] [--read-only-at=NAME] [--allow-other]
// With --journal, a folder's flush keeps its new files too, with what their own flushes kept of
// their data, as the journal of ext4, XFS or btrfs carries new inodes with their entries.
// --capacity makes the disk that small, and a write beyond it fails with errno N (ENOSPC unless
// told): a FUSE FAT driver says EPERM. --fail-fsync fails every flush of a file or folder so named
// with EIO.
// --slow-after makes the disk write at --slow-rate once it has taken that much, as a USB stick
// does once its cache is full. --hold-after holds the write that takes the disk past that much,
// as a device that stalls does, until the test lets it go: the file system says so by a byte on
// the socket --hold-fd names, and waits for a byte back (or the socket's end) before it answers.
// --read-only-at turns the disk read-only when a file so named is made: that and every later change
// fails with EROFS, and counts as a failure for --lie-after-failure, as ext4 does once its journal
// has met a failing device through another program's sync.
// --allow-other lets users other than the one who mounted it in, as a desktop's disk does.
#define FUSE_USE_VERSION 31

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fuse.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t block = 4096;
constexpr const char* control = "/.power";

struct node {
    std::uint64_t ino;
    bool folder;
    mode_t mode;
    bool kept = false; // it was flushed, or settled, so a power cut keeps it
    // A file's data as programs see it, as a power cut keeps it, and its blocks changed since.
    std::vector<char> data, kept_data;
    std::set<std::size_t> changed;
    // A folder's entries as programs see them, and as a power cut keeps them.
    std::map<std::string, std::shared_ptr<node>> entries, kept_entries;
};

struct disk {
    std::shared_ptr<node> root;
    std::uint64_t next_ino = 2;
    std::uint64_t capacity = 1ull << 40;
    int full_errno = ENOSPC;
    std::uint64_t allocated = 0; // by what programs see, in whole blocks
    std::string fail_fsync;
    std::uint64_t written = 0, slow_after = ~0ull, slow_rate = 0; // bytes, and bytes a second
    std::uint64_t hold_after = ~0ull;
    int hold_fd = -1;
    bool journal = false;
    bool lie_after_failure = false, failed = false;
    bool dead = false;
    std::string read_only_at;
    bool read_only = false;
} state;

// What a change is answered while the disk cannot take one: EIO without power, EROFS once it has
// turned read-only; 0 otherwise.
int refusal() {
    return state.dead ? -EIO : state.read_only ? -EROFS : 0;
}

std::shared_ptr<node> make_node(bool folder, mode_t mode) {
    auto made = std::make_shared<node>();
    made->ino = state.next_ino++;
    made->folder = folder;
    made->mode = mode & 07777;
    return made;
}

std::vector<std::string> names_of(const char* path) {
    std::vector<std::string> names;
    std::string name;
    for (const char* c = path;; ++c) {
        if (*c == '/' || *c == '\0') {
            if (!name.empty())
                names.push_back(name);
            name.clear();
            if (*c == '\0')
                return names;
        } else {
            name += *c;
        }
    }
}

std::shared_ptr<node> find(const char* path) {
    std::shared_ptr<node> at = state.root;
    for (const std::string& name : names_of(path)) {
        if (!at->folder)
            return nullptr;
        const auto entry = at->entries.find(name);
        if (entry == at->entries.end())
            return nullptr;
        at = entry->second;
    }
    return at;
}

// The folder an entry goes into, and the entry's name.
std::pair<std::shared_ptr<node>, std::string> place_of(const char* path) {
    std::vector<std::string> names = names_of(path);
    if (names.empty())
        return {nullptr, ""};
    const std::string last = names.back();
    std::string parent;
    for (std::size_t i = 0; i + 1 < names.size(); ++i)
        parent += "/" + names[i];
    const auto folder = find(parent.empty() ? "/" : parent.c_str());
    return {folder && folder->folder ? folder : nullptr, last};
}

std::uint64_t whole_blocks(std::uint64_t bytes) {
    return (bytes + block - 1) / block * block;
}

std::uint64_t used(const node& at) {
    std::uint64_t bytes = whole_blocks(at.data.size());
    for (const auto& [name, child] : at.entries)
        bytes += used(*child);
    return bytes;
}

// Sets a file's size, and what the disk has allocated.
void resize(node& file, std::size_t size) {
    state.allocated += whole_blocks(size);
    state.allocated -= whole_blocks(file.data.size());
    file.data.resize(size);
}

void mark_changed(node& file, std::size_t from, std::size_t to) {
    for (std::size_t b = from / block; b * block < std::max(to, from + 1); ++b)
        file.changed.insert(b);
}

void keep_data(node& file) {
    file.kept_data.resize(file.data.size());
    for (const std::size_t b : file.changed) {
        const std::size_t start = b * block;
        if (start >= file.data.size())
            continue;
        const std::size_t end = std::min(start + block, file.data.size());
        std::copy(file.data.begin() + start, file.data.begin() + end,
                  file.kept_data.begin() + start);
    }
    file.changed.clear();
    file.kept = true;
}

void settle(node& at) {
    at.kept = true;
    if (at.folder) {
        at.kept_entries = at.entries;
        for (const auto& [name, child] : at.entries)
            settle(*child);
    } else {
        at.kept_data = at.data;
        at.changed.clear();
    }
}

void cut(node& at) {
    if (!at.folder) {
        at.data = at.kept_data;
        at.changed.clear();
        return;
    }
    at.entries.clear();
    for (const auto& [name, child] : at.kept_entries)
        if (child->kept)
            at.entries[name] = child;
    at.kept_entries = at.entries;
    for (const auto& [name, child] : at.entries)
        cut(*child);
}

int command(const std::string& what) {
    if (what.rfind("settle", 0) == 0)
        settle(*state.root);
    else if (what.rfind("cut", 0) == 0) {
        cut(*state.root);
        state.allocated = used(*state.root);
        state.dead = true;
    } else if (what.rfind("revive", 0) == 0)
        state.dead = false;
    else
        return -EINVAL;
    return 0;
}

int get_attr(const char* path, struct stat* st, fuse_file_info*) {
    std::memset(st, 0, sizeof *st);
    if (std::strcmp(path, control) == 0) {
        st->st_mode = S_IFREG | 0200;
        st->st_ino = 1u << 30;
        st->st_nlink = 1;
        return 0;
    }
    const auto at = find(path);
    if (!at)
        return -ENOENT;
    st->st_ino = at->ino;
    st->st_mode = (at->folder ? S_IFDIR : S_IFREG) | at->mode;
    st->st_nlink = at->folder ? 2 : 1;
    st->st_size = static_cast<off_t>(at->data.size());
    st->st_blocks = static_cast<blkcnt_t>((at->data.size() + 511) / 512);
    st->st_blksize = block;
    return 0;
}

int read_dir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*,
             fuse_readdir_flags) {
    const auto at = find(path);
    if (!at || !at->folder)
        return -ENOENT;
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    for (const auto& [name, child] : at->entries)
        fill(buffer, name.c_str(), nullptr, 0, fuse_fill_dir_flags{});
    return 0;
}

int add_entry(const char* path, bool folder, mode_t mode) {
    const auto [parent, name] = place_of(path);
    if (!state.read_only_at.empty() && name == state.read_only_at)
        state.read_only = state.failed = true;
    if (const int refused = refusal())
        return refused;
    if (!parent)
        return -ENOENT;
    if (parent->entries.count(name))
        return -EEXIST;
    parent->entries[name] = make_node(folder, mode);
    return 0;
}

int on_mkdir(const char* path, mode_t mode) {
    return add_entry(path, true, mode);
}

int on_create(const char* path, mode_t mode, fuse_file_info* fi) {
    fi->direct_io = 1;
    return add_entry(path, false, mode);
}

int on_open(const char* path, fuse_file_info* fi) {
    fi->direct_io = 1;
    if (std::strcmp(path, control) == 0)
        return 0;
    const auto at = find(path);
    return !at ? -ENOENT : at->folder ? -EISDIR : 0;
}

int on_read(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info*) {
    const auto at = find(path);
    if (!at)
        return -ENOENT;
    const auto from = std::min<std::size_t>(static_cast<std::size_t>(offset), at->data.size());
    const auto count = std::min(size, at->data.size() - from);
    std::copy_n(at->data.begin() + static_cast<std::ptrdiff_t>(from), count, buffer);
    return static_cast<int>(count);
}

// Holds the one write that takes the disk past --hold-after until the test lets it go. The file
// system answers nothing else meanwhile, as a stalled device does.
void hold_once(std::uint64_t count) {
    if (state.hold_fd < 0 || state.written + count <= state.hold_after)
        return;
    char byte = 'h';
    if (::write(state.hold_fd, &byte, 1) == 1)
        while (::read(state.hold_fd, &byte, 1) < 0 && errno == EINTR) {
        }
    ::close(state.hold_fd);
    state.hold_fd = -1;
}

int on_write(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info*) {
    if (std::strcmp(path, control) == 0)
        return command(std::string(buffer, size)) == 0 ? static_cast<int>(size) : -EINVAL;
    if (const int refused = refusal())
        return refused;
    const auto at = find(path);
    if (!at)
        return -ENOENT;
    // The furthest the file may reach: what it has allocated, and the room left.
    const auto start = static_cast<std::size_t>(offset);
    const std::uint64_t room = state.capacity - std::min(state.capacity, state.allocated);
    const std::uint64_t furthest = whole_blocks(at->data.size()) + room / block * block;
    const std::size_t count = start + size <= furthest ? size
                              : start < furthest       ? static_cast<std::size_t>(furthest - start)
                                                       : 0;
    if (count == 0)
        return -state.full_errno;
    hold_once(count);
    if (start + count > at->data.size())
        resize(*at, start + count);
    std::copy_n(buffer, count, at->data.begin() + static_cast<std::ptrdiff_t>(start));
    mark_changed(*at, start, start + count);
    state.written += count;
    if (state.written > state.slow_after && state.slow_rate > 0)
        ::usleep(static_cast<useconds_t>(count * 1'000'000 / state.slow_rate));
    return static_cast<int>(count);
}

int on_truncate(const char* path, off_t size, fuse_file_info*) {
    if (std::strcmp(path, control) == 0)
        return 0;
    if (const int refused = refusal())
        return refused;
    const auto at = find(path);
    if (!at)
        return -ENOENT;
    const std::size_t old = at->data.size();
    resize(*at, static_cast<std::size_t>(size));
    mark_changed(*at, std::min<std::size_t>(old, at->data.size()), std::max(old, at->data.size()));
    return 0;
}

int remove_entry(const char* path, bool folder) {
    if (const int refused = refusal())
        return refused;
    const auto [parent, name] = place_of(path);
    const auto at = parent ? parent->entries.find(name) : decltype(parent->entries.end()){};
    if (!parent || at == parent->entries.end())
        return -ENOENT;
    if (at->second->folder != folder)
        return folder ? -ENOTDIR : -EISDIR;
    if (folder && !at->second->entries.empty())
        return -ENOTEMPTY;
    state.allocated -= whole_blocks(at->second->data.size());
    parent->entries.erase(at);
    return 0;
}

int on_unlink(const char* path) {
    return remove_entry(path, false);
}

int on_rmdir(const char* path) {
    return remove_entry(path, true);
}

int on_rename(const char* from, const char* to, unsigned int flags) {
    if (const int refused = refusal())
        return refused;
    const auto [from_parent, from_name] = place_of(from);
    const auto [to_parent, to_name] = place_of(to);
    if (!from_parent || !to_parent || !from_parent->entries.count(from_name))
        return -ENOENT;
    if (flags & RENAME_EXCHANGE)
        return -EINVAL;
    if ((flags & RENAME_NOREPLACE) && to_parent->entries.count(to_name))
        return -EEXIST;
    const auto moved = from_parent->entries.at(from_name);
    from_parent->entries.erase(from_name);
    to_parent->entries[to_name] = moved;
    return 0;
}

int flush_file(const char* path, int, fuse_file_info*) {
    if (state.dead)
        return -EIO;
    const auto at = find(path);
    if (!at)
        return -ENOENT;
    const auto [parent, name] = place_of(path);
    if (name == state.fail_fsync) {
        state.failed = true;
        return -EIO;
    }
    if (state.failed && state.lie_after_failure)
        return 0;
    keep_data(*at);
    return 0;
}

int flush_dir(const char* path, int, fuse_file_info*) {
    if (state.dead)
        return -EIO;
    const auto at = find(path);
    if (!at || !at->folder)
        return -ENOENT;
    if (!state.fail_fsync.empty() && place_of(path).second == state.fail_fsync) {
        state.failed = true;
        return -EIO;
    }
    if (state.failed && state.lie_after_failure)
        return 0;
    at->kept_entries = at->entries;
    at->kept = true;
    if (state.journal)
        for (const auto& [name, child] : at->entries)
            child->kept = true;
    return 0;
}

int stat_fs(const char*, struct statvfs* st) {
    std::memset(st, 0, sizeof *st);
    st->f_bsize = st->f_frsize = block;
    st->f_blocks = state.capacity / block;
    st->f_bfree = st->f_bavail =
        (state.capacity - std::min(state.capacity, state.allocated)) / block;
    st->f_files = st->f_ffree = 1u << 20;
    st->f_namemax = 255;
    return 0;
}

int set_mode(const char* path, mode_t mode, fuse_file_info*) {
    const auto at = find(path);
    if (!at)
        return -ENOENT;
    at->mode = mode & 07777;
    return 0;
}

int ignored_owner(const char*, uid_t, gid_t, fuse_file_info*) {
    return 0;
}

int ignored_times(const char*, const timespec*, fuse_file_info*) {
    return 0;
}

void* init(fuse_conn_info*, fuse_config* config) {
    config->use_ino = 1;
    config->direct_io = 1;
    config->entry_timeout = config->negative_timeout = config->attr_timeout = 0;
    return nullptr;
}

std::string option(int argc, char** argv, const std::string& name) {
    for (int i = 2; i < argc; ++i)
        if (std::string(argv[i]).rfind(name + "=", 0) == 0)
            return std::string(argv[i]).substr(name.size() + 1);
    return {};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    state.root = make_node(true, 0755);
    state.root->kept = true;
    if (const std::string mib = option(argc, argv, "--capacity"); !mib.empty())
        state.capacity = std::stoull(mib) << 20;
    if (const std::string full = option(argc, argv, "--full-errno"); !full.empty())
        state.full_errno = std::stoi(full);
    state.fail_fsync = option(argc, argv, "--fail-fsync");
    state.read_only_at = option(argc, argv, "--read-only-at");
    if (const std::string after = option(argc, argv, "--slow-after"); !after.empty())
        state.slow_after = std::stoull(after) << 20;
    if (const std::string rate = option(argc, argv, "--slow-rate"); !rate.empty())
        state.slow_rate = std::stoull(rate) << 10;
    if (const std::string after = option(argc, argv, "--hold-after"); !after.empty())
        state.hold_after = std::stoull(after) << 20;
    if (const std::string fd = option(argc, argv, "--hold-fd"); !fd.empty())
        state.hold_fd = std::stoi(fd);
    if (state.hold_after == ~0ull && state.hold_fd >= 0) {
        ::close(state.hold_fd);
        state.hold_fd = -1;
    }
    for (int i = 2; i < argc; ++i) {
        state.journal = state.journal || std::string(argv[i]) == "--journal";
        state.lie_after_failure =
            state.lie_after_failure || std::string(argv[i]) == "--lie-after-failure";
    }
    fuse_operations ops{};
    ops.getattr = get_attr;
    ops.readdir = read_dir;
    ops.mkdir = on_mkdir;
    ops.create = on_create;
    ops.open = on_open;
    ops.read = on_read;
    ops.write = on_write;
    ops.truncate = on_truncate;
    ops.unlink = on_unlink;
    ops.rmdir = on_rmdir;
    ops.rename = on_rename;
    ops.fsync = flush_file;
    ops.fsyncdir = flush_dir;
    ops.statfs = stat_fs;
    ops.chmod = set_mode;
    ops.chown = ignored_owner;
    ops.utimens = ignored_times;
    ops.init = init;
    bool allow_other = false;
    for (int i = 2; i < argc; ++i)
        allow_other = allow_other || std::string(argv[i]) == "--allow-other";
    char program[] = "power_cut_fs", foreground[] = "-f", single[] = "-s", o[] = "-o",
         options[] = "fsname=power_cut,subtype=power_cut",
         shared[] = "fsname=power_cut,subtype=power_cut,allow_other";
    char* fuse_argv[] = {program, argv[1], foreground, single, o, allow_other ? shared : options,
                         nullptr};
    return fuse_main(6, fuse_argv, &ops, nullptr);
}
