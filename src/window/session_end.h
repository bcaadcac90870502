// The end of a desktop session during a batch, where the platform waits for the program's answer.
#pragma once

#include <functional>

// While one exists, Windows' log-off or shut-down, which ends the program once it has answered
// its two messages, is answered only after until_safe: it stops the batch, waits until the batch
// has stopped and made its files safe, and tells its outcome. Elsewhere a session ends a program
// by a signal, which stop_signals hears, and this does nothing.
class session_end_hold {
  public:
    explicit session_end_hold(std::function<void()> until_safe);
    ~session_end_hold();
    session_end_hold(const session_end_hold&) = delete;
    session_end_hold& operator=(const session_end_hold&) = delete;
};
