// Windows: the arguments as the command line gives them, in UTF-16, so that any folder or pattern
// of a script reaches the batch as it was written.
#include "console.h"
#include "run_cli.h"

#include <fmt/format.h>
#include <windows.h>

namespace {

// Where the first surrogate stands that has no partner, which no UTF-8 can hold and no file
// name on a disk should get in its place; -1 where there is none.
int lone_surrogate(const wchar_t* text) {
    for (int at = 0; text[at]; ++at) {
        const wchar_t c = text[at];
        if (c >= 0xD800 && c <= 0xDBFF && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF)
            ++at;
        else if (c >= 0xD800 && c <= 0xDFFF)
            return at;
    }
    return -1;
}

std::string utf8_of(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.pop_back(); // the closing NUL
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    prepare_console();
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        if (const int at = lone_surrogate(argv[i]); at >= 0) {
            write_text(stream::err,
                       fmt::format("quelbrant-cli: argument {} is not valid UTF-16: a lone "
                                   "surrogate at character {}\nTry 'quelbrant-cli --help' for "
                                   "more information.\n",
                                   i, at + 1));
            return 2;
        }
        arguments.push_back(utf8_of(argv[i]));
    }
    return run_cli(arguments);
}
