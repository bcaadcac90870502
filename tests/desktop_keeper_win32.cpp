// Holds Wine's desktop for a whole test run: Wine ends its desktop process a moment after the last
// program that used it, and the next program to need one starts it anew with that program's
// output as its own, which ctest then waits on for as long as the desktop lasts.
//   desktop_keeper <file>: writes the file once its window is there, and waits until ended.
#include <fstream>
#include <windows.h>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    const HWND window = ::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                          ::GetModuleHandleW(nullptr), nullptr);
    if (!window)
        return 1;
    if (!(std::ofstream(argv[1]) << "ready\n"))
        return 1;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 0;
}
