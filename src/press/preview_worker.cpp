#include "preview_worker.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

struct preview_worker::shared {
    std::mutex mutex;
    std::condition_variable asked_cv;
    std::uint64_t asked = 0; // the latest question's number
    std::optional<form_texts> question;
    std::optional<answer> latest;
    bool gone = false; // the worker is gone, and the thread is to end

    // Whether the look for question `number` is still wanted.
    bool wanted(std::uint64_t number) {
        const std::lock_guard<std::mutex> lock(mutex);
        return !gone && asked == number;
    }

    // The next question and its number, or nothing once the worker is gone.
    std::optional<std::pair<form_texts, std::uint64_t>> next() {
        std::unique_lock<std::mutex> lock(mutex);
        asked_cv.wait(lock, [&] { return gone || question; });
        if (gone)
            return std::nullopt;
        return std::pair(*std::exchange(question, std::nullopt), asked);
    }

    void serve() {
        while (const auto asked_now = next()) {
            const auto& [form, number] = *asked_now;
            preview said = said_of(form, [this, number = number] { return wanted(number); });
            const std::lock_guard<std::mutex> lock(mutex);
            if (asked == number)
                latest = answer{number, std::move(said)};
        }
    }

    static preview said_of(const form_texts& form, const std::function<bool()>& go_on) {
        try {
            verdict_limits limits = line_limits();
            limits.go_on = go_on;
            return preview_of(verdict_of(form, limits));
        } catch (const std::exception& e) {
            return {{{e.what(), true}}};
        }
    }
};

// The thread keeps the state it shares alive, and is never joined.
preview_worker::preview_worker() : shared_(std::make_shared<shared>()) {
    std::thread([state = shared_] { state->serve(); }).detach();
}

preview_worker::~preview_worker() {
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->gone = true;
    }
    shared_->asked_cv.notify_one();
}

std::uint64_t preview_worker::ask(const form_texts& form) {
    std::uint64_t number = 0;
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->question = form;
        number = ++shared_->asked;
    }
    shared_->asked_cv.notify_one();
    return number;
}

std::optional<preview_worker::answer> preview_worker::answered() {
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return std::exchange(shared_->latest, std::nullopt);
}
