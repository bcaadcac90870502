// The failures of a batch, thrown from every layer of the generator.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// What a batch that failed leaves behind, as facts beside its message's words, for a caller that
// passes them on to a program: the paths as the message names them, unquoted.
struct batch_left {
    enum class reason {
        other,
        no_room, // a full disk, a quota or a file-size limit
        exists,  // a name the batch was to make is taken
        device,  // the device failed, and may have lost what it had taken
        moved,   // the folder's path no longer leads to the folder the batch wrote into
    } why = reason::other;
    std::int64_t files = 0; // complete files left, whole
    std::int64_t bytes = 0; // in every file left, the one the failure stopped too
    std::string last;       // the last complete file left, as the pattern named it
    // The file the failure concerns, when it stays under its name, and how far it got.
    struct stopped_file {
        std::string path;
        std::int64_t written = 0, size = 0;
    };
    std::optional<stopped_file> stopped;
    std::vector<std::string> not_safe; // each file or folder not known to be safe
};

// Any failure of a batch; what() names the path or the pattern at fault. A failure that ends a
// batch lists in what(), one per line, every file or folder that is not safe, and keeps those
// lines apart too, so that a window can show a few and offer all of them, and what it left.
struct generate_error : std::runtime_error {
    explicit generate_error(const std::string& what, std::vector<std::string> listed = {},
                            std::optional<batch_left> left = std::nullopt)
        : std::runtime_error(what),
          listed_(std::make_shared<const std::vector<std::string>>(std::move(listed))),
          left_(left ? std::make_shared<const batch_left>(std::move(*left)) : nullptr) {}

    const std::vector<std::string>& listed() const { return *listed_; }
    // What the batch left; nothing for a failure that did not end one.
    const batch_left* left() const { return left_.get(); }

  private:
    std::shared_ptr<const std::vector<std::string>> listed_;
    std::shared_ptr<const batch_left> left_;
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

// A name the batch was to make that is already taken: nothing was replaced.
struct name_exists : generate_error {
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
