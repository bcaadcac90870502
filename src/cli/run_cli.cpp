#include "run_cli.h"

#include "batch_thread.h"
#include "cli_options.h"
#include "cli_output.h"
#include "console.h"
#include "progress_line.h"
#include "stop_signals.h"

#include <chrono>
#include <optional>
#include <thread>

namespace {

constexpr std::string_view program = "quelbrant-cli";

// How often the command looks whether the batch has ended or is to stop.
constexpr auto look_every = std::chrono::milliseconds(20);

// Runs the batch on a thread of its own, with its progress on standard error where asked for,
// and stops it as Cancel does when a signal asks.
message run_batch(const cli_request& request, const stop_signals& stop) {
    const field_names names{"COUNT", request.one_size ? "--size" : "--min",
                            request.one_size ? "--size" : "--max"};
    std::optional<progress_line> line;
    const bool terminal = is_terminal(stream::err);
    if (!request.quiet && !request.json &&
        (request.progress == cli_request::always ||
         (request.progress == cli_request::when_a_terminal && terminal)))
        line.emplace(terminal, terminal_columns(stream::err));
    batch_thread batch([&request, names](const progress_callback& told) {
        return generate_action(request.form, told, names);
    });
    while (!batch.finished()) {
        std::this_thread::sleep_for(look_every);
        if (stop.requested())
            batch.stop();
        if (const auto told = batch.latest(); told && line)
            write_text(stream::err, line->update(*told, batch.stop_asked()));
    }
    if (line)
        write_text(stream::err, line->clear());
    return batch.outcome();
}

int usage_failure(const std::string& what) {
    write_text(stream::err, std::string(program) + ": " + what + "\nTry '" + std::string(program) +
                                " --help' for more information.\n");
    return 2;
}

} // namespace

int run_cli(const std::vector<std::string>& arguments) {
    cli_request request;
    try {
        request = read_command_line(arguments);
    } catch (const usage_error& e) {
        return usage_failure(e.what());
    }
    if (request.help || request.version) {
        write_text(stream::out,
                   request.help ? usage_text() : std::string(program) + " " QUELBRANT_VERSION "\n");
        return 0;
    }
    ignore_file_size_signal();
    const stop_signals stop;
    const message shown = run_batch(request, stop);
    const int status = exit_status_of(shown, stop.exit_status());
    if (request.json)
        write_text(stream::out, json_of(shown));
    else if (status == 0 && !request.quiet)
        write_text(stream::out, text_of(shown));
    else if (status != 0)
        write_text(stream::err, std::string(program) + ": " + text_of(shown));
    return status;
}
