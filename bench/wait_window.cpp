// Waits until the window manager lists a window of the given title, and prints the wall-clock
// time it saw it at, in seconds, as bash's EPOCHREALTIME counts them, after a first line
// "watching" once it watches. It reads every change of the
// root window's _NET_CLIENT_LIST as it comes, in one process, so that what it measures is the
// window's time and not that of starting a process per change; --poll <ms> looks at that interval
// instead, to check the first way against.
//   wait_window [--poll <ms>] <title>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Whether a window of the title is among those the window manager lists.
bool listed(Display* display, Atom clients, Atom name, Atom utf8, const std::string& title) {
    Atom type;
    int format;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), clients, 0, 4096, False, XA_WINDOW,
                           &type, &format, &count, &left, &data) != Success ||
        !data)
        return false;
    bool found = false;
    const auto* windows = reinterpret_cast<const Window*>(data);
    for (unsigned long i = 0; i < count && !found; ++i) {
        unsigned char* text = nullptr;
        unsigned long length = 0;
        if (XGetWindowProperty(display, windows[i], name, 0, 1024, False, utf8, &type, &format,
                               &length, &left, &text) == Success &&
            text) {
            found = title == std::string(reinterpret_cast<char*>(text), length);
            XFree(text);
        }
    }
    XFree(data);
    return found;
}

// A window listed a moment ago may be gone by the time its name is asked for; that is no error.
int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

void print_now() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf("%.6f\n", std::chrono::duration<double>(now).count());
}

} // namespace

int main(int argc, char** argv) {
    int poll_ms = 0;
    if (argc == 4 && std::strcmp(argv[1], "--poll") == 0)
        poll_ms = std::atoi(argv[2]);
    if (argc != 2 && !poll_ms)
        return 2;
    const std::string title = argv[argc - 1];
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    XSetErrorHandler(ignore_errors);
    const Atom clients = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);
    XSync(display, False);
    // From here on no change is missed: the caller may go on.
    std::printf("watching\n");
    std::fflush(stdout);
    while (!listed(display, clients, name, utf8, title)) {
        if (poll_ms) {
            std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
            continue;
        }
        for (XEvent event;;) {
            XNextEvent(display, &event);
            if (event.type == PropertyNotify && event.xproperty.atom == clients)
                break;
        }
    }
    print_now();
    XCloseDisplay(display);
}
