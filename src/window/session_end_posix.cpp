// POSIX: a session ends its programs by SIGTERM or SIGHUP, which the batch hears as a stop.
#include "session_end.h"

session_end_hold::session_end_hold(std::function<void()>) {}

session_end_hold::~session_end_hold() = default;
