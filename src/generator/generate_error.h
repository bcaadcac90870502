// The failures of a batch, thrown from every layer of the generator.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// Any failure of a batch; what() names the path or the pattern at fault. A failure that ends a
// batch lists in what(), one per line, every file or folder that is not safe, and keeps those
// lines apart too, so that a window can show a few and offer all of them.
struct generate_error : std::runtime_error {
    explicit generate_error(const std::string& what, std::vector<std::string> listed = {})
        : std::runtime_error(what),
          listed_(std::make_shared<const std::vector<std::string>>(std::move(listed))) {}

    const std::vector<std::string>& listed() const { return *listed_; }

  private:
    std::shared_ptr<const std::vector<std::string>> listed_;
};

// A batch refused before its first file, for its pattern or its sizes: nothing was written.
struct batch_refused : generate_error {
    using generate_error::generate_error;
};

// A write refused for want of room: a full disk, a quota, or a limit on a file's size. The file it
// concerns stays as far as it got, and what was written before it is as safe as ever.
struct no_room : generate_error {
    using generate_error::generate_error;
};

// A failure after which the device may have lost data it had already taken: a write, a
// write-back or a flush that failed for another reason than a file system with no room left.
// Once one has come, no later flush on that device proves anything.
struct device_failure : generate_error {
    using generate_error::generate_error;
};

// Thrown when the progress callback stops a batch: the complete files stay, the one being
// written is removed.
struct generate_cancelled : std::runtime_error {
    explicit generate_cancelled(std::int64_t files_done);
    std::int64_t files_done;
};
