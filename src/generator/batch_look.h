// A look at what a batch would meet before it begins: its folder, opened as the batch opens it,
// each folder its names lead into and what those hold, and the names their file systems refuse.
// Nothing is made or changed, and every fault is worded as the batch would word it there.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class batch_look {
  public:
    // With listing, the names already taken are found by one listing of each folder the names
    // lead into (first_taken); without, by a look at each name as it is asked about.
    enum class taken_by { listing, looks };

    // Opens the folder as a batch whose first file is first_file opens it.
    batch_look(const std::string& folder, const std::string& first_file, taken_by how);
    ~batch_look();
    batch_look(const batch_look&) = delete;
    batch_look& operator=(const batch_look&) = delete;

    // Why no file of the batch could be made at all (its folder missing, no folder, or not to be
    // written in), as the batch's message would say it; nothing when files can be made there.
    const std::optional<std::string>& folder_fault() const { return folder_fault_; }

    struct fault {
        std::string text;
        std::string path;   // of the file, as messages name it
        bool taken = false; // the name is there already
    };

    // Why creating file `number`, named `name` below the folder as the batch names it, would fail
    // beside the files of the batch looked at before it: the folder it leads into missing, a name
    // its file system refuses, a name an earlier file of the batch takes, or, when taken by
    // looks, one already there.
    std::optional<fault> fault_of(const std::string& name, std::int64_t number);

    // Lists each folder the names asked about lead into, once each, and returns the first file
    // whose name is already there, by its number, with its fault. go_on is asked now and then;
    // when it says no the listing ends, and nothing is returned.
    struct taken_file {
        std::int64_t number;
        fault why;
    };
    std::optional<taken_file> first_taken(const std::function<bool()>& go_on);

    // How many folders the names asked about lead into.
    std::size_t folders() const { return folders_.size(); }

    // The bytes the folder's file system has free for the batch, where it tells.
    std::optional<std::uint64_t> free_bytes() const;

  private:
    struct looked_folder;
    looked_folder* folder_of(const std::string& folder_part, const std::string& path);

    std::string folder_;
    taken_by how_;
    struct held;
    std::unique_ptr<held> batch_folder_;
    std::optional<std::string> folder_fault_;
    std::map<std::string, std::unique_ptr<looked_folder>> folders_;
};
