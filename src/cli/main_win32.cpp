// Windows: the arguments as the command line gives them, in UTF-16, so that any folder or pattern
// of a script reaches the batch as it was written.
#include "run_cli.h"

#include <windows.h>

namespace {

std::string utf8_of(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back(); // the closing NUL
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(utf8_of(argv[i]));
    return run_cli(arguments);
}
