// What a batch keeps of each folder and file while it may still have to flush, name or remove it:
// batch_files makes and removes the records, batch_safety moves them towards the device.
#pragma once

#include "device_flush.h"
#include "file_systems.h"
#include "new_file.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

inline constexpr native_file no_file = -1;

struct folder_record {
    folder_record(held_folder opened, const file_identity& id, const file_systems::facts& facts)
        : folder(std::move(opened)), journals_new_files(facts.journals_new_files),
          flushes_file_system(facts.flushes_whole && folder.flushable),
          small_files_with_file_system(facts.can_flush_whole && folder.flushable), identity(id) {}
    ~folder_record() { close_folder(folder); }
    folder_record(const folder_record&) = delete;
    folder_record& operator=(const folder_record&) = delete;

    held_folder folder;
    // How an empty file gets to the device without a flush of its own: with the folder's flush,
    // which a journal makes carry it, or with one flush of the whole file system for a group.
    bool journals_new_files, flushes_file_system;
    // Whether its small files reach the device with one flush of the whole file system a group.
    bool small_files_with_file_system;
    file_identity identity;
    std::size_t waiting_for_file_system = 0; // files to be made safe by its one flush
    // The folder that holds its entry, to be flushed too where the folder may be as new as another
    // program's mkdir that nobody flushed, and the change to it that the entry stands for.
    std::shared_ptr<folder_record> parent;
    std::uint64_t change_in_parent = 0;
    // Entries the batch made or removed in it, how many of them its last flush was asked to
    // cover, and how many a flush covered that can be trusted: an entry is on the device once
    // such a flush came after it.
    std::uint64_t changes = 0, tried = 0, flushed = 0;
};

struct file_record {
    enum class stage {
        writing,
        complete, // closed; its data waits for its flush
        empty,    // closed, with no data, waiting for its file system's flush
        cached,   // its data in the page cache, held open for its file system's flush
        flushed,  // its data is on the device
        unproven, // flushed only after the device failed, which proves nothing
        failed,   // stays as far as it got, or its data may be lost
    };
    std::string path; // as messages name it
    std::string name; // as the pattern named it
    std::int64_t size = 0, written = 0;
    bool whole = false; // every byte written and closed
    // Small, and written through the page cache to reach the device with one flush of its whole
    // file system, as empty files do, instead of a flush of the device's cache of its own.
    bool with_file_system = false;
    std::shared_ptr<folder_record> folder;
    std::string entry;    // its name in that folder
    std::uint64_t change; // the folder's change that made the entry
    new_file writer{no_file, false};
    native_file held = no_file; // from its first piece to its flush
    stage reached = stage::writing;
    std::string trouble; // why it is not safe, when a failure of its own said so
};

// Every file made since the oldest one that is not safe yet, oldest first: those a failure may
// still have to name or remove.
using file_records = std::deque<std::unique_ptr<file_record>>;

// The folders that new entries go into, by the folder part of their names.
using entry_folders = std::map<std::string, std::shared_ptr<folder_record>>;
