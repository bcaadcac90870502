// The preview's looks at the folder on a thread of their own, so that a disk that does not answer,
// as a network share that hangs or a device busy with a batch, never holds up the window.
#pragma once

#include "generate_action.h"
#include "preview.h"

#include <cstdint>
#include <memory>
#include <optional>

class preview_worker {
  public:
    preview_worker();
    // Returns at once, even while a look hangs: the look's thread then ends on its own once the
    // folder answers, or with the program, and touches nothing but what it shares with this
    // worker, which it keeps alive itself.
    ~preview_worker();
    preview_worker(const preview_worker&) = delete;
    preview_worker& operator=(const preview_worker&) = delete;

    // Asks for the preview of the form as it stands now, and returns the question's number, which
    // grows with each question. A question asked later replaces one not yet looked at, and ends
    // a look still going on for an earlier one.
    std::uint64_t ask(const form_texts& form);

    struct answer {
        std::uint64_t asked; // the question's number
        preview said;
    };
    // The answer to the latest question looked at, once, when a new one is ready.
    std::optional<answer> answered();

  private:
    struct shared;
    std::shared_ptr<shared> shared_;
};
