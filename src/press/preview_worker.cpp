#include "preview_worker.h"

#include "preview.h"

#include <utility>

preview_worker::preview_worker() : worker_([this](std::stop_token stop) { serve(stop); }) {}

preview_worker::~preview_worker() {
    worker_.request_stop();
}

void preview_worker::ask(const form_texts& form) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        question_ = form;
    }
    asked_.notify_one();
}

std::optional<std::string> preview_worker::answer() {
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(answer_, std::nullopt);
}

void preview_worker::serve(std::stop_token stop) {
    for (;;) {
        form_texts form;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!asked_.wait(lock, stop, [this] { return question_.has_value(); }))
                return;
            form = *std::exchange(question_, std::nullopt);
        }
        std::string text = preview_of(form);
        const std::lock_guard<std::mutex> lock(mutex_);
        answer_ = std::move(text);
    }
}
