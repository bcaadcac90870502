// Runs part of a test in a forked child, for what must not touch the test process itself: a
// resource limit, another user, a signal.
#pragma once

#include <functional>
#include <string>

// Runs body in a child process and returns the message of what it threw ("" when it threw
// nothing). The child's exit status is checked as part of the calling test.
std::string in_child(const std::function<void()>& body);
