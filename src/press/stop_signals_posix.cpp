// POSIX: the signals, caught with sigaction into a flag.
#include "stop_signals.h"

#include <array>
#include <atomic>
#include <csignal>

namespace {

constexpr std::array<int, 3> stopping{SIGTERM, SIGINT, SIGHUP};

// The signal that asked, or 0. A signal may reach any thread, the batch's too, so the flag is an
// atomic, which a lock-free one lets a signal handler set.
std::atomic<int> stop_requested{0}, stops_heard{0};
static_assert(std::atomic<int>::is_always_lock_free);
std::array<struct sigaction, stopping.size()> previous;

// The first request decides how the program ends.
extern "C" void note_stop(int signal) {
    int none = 0;
    stop_requested.compare_exchange_strong(none, signal);
    ++stops_heard;
}

} // namespace

stop_signals::stop_signals() {
    stop_requested = 0;
    stops_heard = 0;
    struct sigaction note {};
    note.sa_handler = note_stop;
    sigemptyset(&note.sa_mask);
    // Interrupted writes and flushes are started again; the flag is read between them.
    note.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < stopping.size(); ++i) {
        sigaction(stopping[i], nullptr, &previous[i]);
        // A signal ignored from the start, as nohup ignores SIGHUP, stays ignored.
        if (previous[i].sa_handler != SIG_IGN)
            sigaction(stopping[i], &note, nullptr);
    }
}

stop_signals::~stop_signals() {
    for (std::size_t i = 0; i < stopping.size(); ++i)
        sigaction(stopping[i], &previous[i], nullptr);
}

bool stop_signals::requested() const {
    return stop_requested != 0;
}

int stop_signals::exit_status() const {
    return stop_requested != 0 ? 128 + stop_requested : 0;
}

void ignore_file_size_signal() {
    std::signal(SIGXFSZ, SIG_IGN);
}

int stop_signals::heard() const {
    return stops_heard;
}
