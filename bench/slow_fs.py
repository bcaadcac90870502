"""A file system as slow as a device: every write waits as long as the device would take it at
the given rate, and every flush waits the given time, one after the other, as on a USB stick.
It holds its files in a folder of the real one, and shows them at a mount point through FUSE.

    slow_fs.py <backing folder> <mount point> <bytes a second> <ms a flush> [fast bytes]

Writes reach it one by one, as they are made, so it has no cache of its own and no burst; unlike
the kernel's block throttle, it lets each write through as soon as its time is up. With fast
bytes, the first that many are taken at once, as a USB stick takes what fits its cache, and the
rest at the rate."""
import os
import sys
import threading
import time

from fusepy import FUSE, Operations


class SlowFolder(Operations):
    def __init__(self, root, rate, flush_seconds, fast_bytes):
        self.root, self.rate, self.flush_seconds = root, rate, flush_seconds
        self.fast_bytes = fast_bytes
        self.busy = threading.Lock()
        self.free_at = time.monotonic()

    def _path(self, path):
        return os.path.join(self.root, path.lstrip("/"))

    def _take(self, seconds):
        """Waits until the device, busy with what came before, has spent this long on this."""
        with self.busy:
            self.free_at = max(self.free_at, time.monotonic()) + seconds
            until = self.free_at
        time.sleep(max(0.0, until - time.monotonic()))

    def getattr(self, path, fh=None):
        st = os.lstat(self._path(path))
        return {key: getattr(st, key) for key in ("st_atime", "st_ctime", "st_gid", "st_mode",
                                                  "st_mtime", "st_nlink", "st_size", "st_uid")}

    def readdir(self, path, fh):
        return [".", ".."] + os.listdir(self._path(path))

    def mkdir(self, path, mode):
        os.mkdir(self._path(path), mode)

    def rmdir(self, path):
        os.rmdir(self._path(path))

    def unlink(self, path):
        os.unlink(self._path(path))

    def open(self, path, flags):
        return os.open(self._path(path), flags & ~os.O_DIRECT)

    def create(self, path, mode, fi=None):
        return os.open(self._path(path), os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def write(self, path, data, offset, fh):
        fast = min(len(data), max(self.fast_bytes, 0))
        self.fast_bytes -= fast
        self._take((len(data) - fast) / self.rate)
        return os.pwrite(fh, data, offset)

    def truncate(self, path, length, fh=None):
        os.truncate(self._path(path), length)

    def release(self, path, fh):
        os.close(fh)

    def fsync(self, path, datasync, fh):
        self._take(self.flush_seconds)

    def fsyncdir(self, path, datasync, fh):
        self._take(self.flush_seconds)

    def statfs(self, path):
        st = os.statvfs(self._path(path))
        return {key: getattr(st, key) for key in ("f_bavail", "f_bfree", "f_blocks", "f_bsize",
                                                  "f_favail", "f_ffree", "f_files", "f_flag",
                                                  "f_frsize", "f_namemax")}


if __name__ == "__main__":
    root, mount_point, rate, flush_ms = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
    fast_bytes = int(sys.argv[5]) if len(sys.argv) > 5 else 0
    FUSE(SlowFolder(root, rate, flush_ms / 1000, fast_bytes), mount_point, foreground=True,
         big_writes=True, max_write=1 << 20)
