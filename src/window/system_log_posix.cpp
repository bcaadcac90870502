// POSIX: syslog(3), under the program's name, as a user's program.
#include "system_log.h"

#include <syslog.h>

void write_to_system_log(const std::string& text, bool failure) {
    ::openlog("quelbrant", LOG_PID, LOG_USER);
    ::syslog(failure ? LOG_ERR : LOG_NOTICE, "%s", text.c_str());
    ::closelog();
}
