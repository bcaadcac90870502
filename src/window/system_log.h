// The system's log, for what a program that ends at once has no box to say in.
#pragma once

#include <string>

// syslog on POSIX systems, the Application event log on Windows; a failure or a notice.
void write_to_system_log(const std::string& text, bool failure);
