#include "run_cli.h"

#include "batch_thread.h"
#include "cli_options.h"
#include "cli_output.h"
#include "cli_refusals.h"
#include "console.h"
#include "dry_run.h"
#include "file_list.h"
#include "make_folders.h"
#include "progress_json.h"
#include "progress_line.h"
#include "stop_signals.h"

#include <algorithm>
#include <chrono>
#include <fmt/format.h>
#include <optional>

namespace {

constexpr std::string_view program = "quelbrant-cli";

// How often the command looks whether the batch has ended or is to stop.
constexpr auto look_every = std::chrono::milliseconds(20);

// 128 and SIGPIPE's number, the same on every POSIX system and on Windows' C library.
constexpr int reader_gone_status = 128 + 13;

// Every write of the command, checked: the first that failed, and whether a reader went away.
struct teller {
    bool reader_gone = false;
    std::optional<std::string> failed; // the system's words for the first failed write
    stream failed_on = stream::out;

    bool tell(stream to, std::string_view text) {
        if (text.empty())
            return true;
        const write_result done = write_text(to, text);
        reader_gone = reader_gone || done.reader_gone;
        if (!done.whole && !done.reader_gone && !failed) {
            failed = done.reason;
            failed_on = to;
        }
        return done.whole;
    }
};

std::optional<progress_line> progress_for(const cli_request& request) {
    const bool terminal = is_terminal(stream::err);
    if (request.quiet || request.progress == cli_request::never ||
        (request.progress == cli_request::when_a_terminal && (!terminal || request.json)))
        return std::nullopt;
    return progress_line(terminal, erases_lines(stream::err));
}

// Runs the batch on a thread of its own, with its progress on standard error where asked for,
// and stops it as Cancel does when a signal asks or a reader of the progress goes away.
message run_batch(const cli_request& request, const stop_signals& stop, teller& out) {
    std::optional<progress_line> line = progress_for(request);
    std::optional<progress_json> json_line;
    if (line && request.progress_json) {
        line.reset();
        json_line.emplace();
    }
    const field_names names = names_of(request);
    batch_thread batch([&request, names](const progress_callback& told) {
        return generate_action(request.form, told, names, request.extras);
    });
    // The progress told last: the line is drawn again when the terminal's width changes between
    // two, and the last JSON object tells it.
    std::optional<batch_progress> told;
    // The end is heard as it comes, not at the next look, so that the command takes no longer
    // than its batch.
    for (int heard = 0; !batch.finished();) {
        batch.wait(look_every);
        if (stop.requested() || out.reader_gone)
            batch.stop();
        auto latest = batch.latest();
        if (latest)
            told = latest;
        if (latest && json_line && !out.tell(stream::err, json_line->update(*latest)))
            json_line.reset();
        const std::int64_t to_make_safe = told ? told->files_to_make_safe : 0;
        // A second request while the files are made safe changes nothing, and is told so, on a
        // row of its own.
        if (stop.heard() > std::max(heard, 1))
            out.tell(stream::err,
                     fmt::format("{}{}: still making {} safe\u2026\n",
                                 line ? line->clear(terminal_columns(stream::err)) : "", program,
                                 to_make_safe == 1  ? std::string("1 file")
                                 : to_make_safe > 1 ? fmt::format("{} files", to_make_safe)
                                                    : std::string("the complete files")));
        heard = std::max(heard, stop.heard());
        // The width is read at every look, so that a resize is followed at once.
        if (told && line &&
            !out.tell(stream::err,
                      line->update(*told, batch.stop_asked(), terminal_columns(stream::err))))
            line.reset();
    }
    if (line)
        out.tell(stream::err, line->clear(terminal_columns(stream::err)));
    if (auto latest = batch.latest())
        told = std::move(latest);
    if (json_line && told)
        out.tell(stream::err, json_line->last(*told));
    return batch.outcome();
}

int usage_failure(const usage_error& e) {
    teller out;
    if (e.json) {
        message shown{message_kind::error, "Error", e.what()};
        out.tell(stream::out, json_of(shown, {0, true}));
    }
    out.tell(stream::err, fmt::format("{}: {}\nTry '{} --help' for more information.\n", program,
                                      e.what(), program));
    return 2;
}

// The files the batch left, as the JSON's files_made.
std::string files_made(const cli_request& request, const message& shown) {
    json_path_array paths("files_made");
    each_file_left(request, shown, [&](const std::string& path) {
        paths.add(path);
        return true;
    });
    return paths.member();
}

// The files the batch left on standard output, written a few thousand at a time.
void list_files(const cli_request& request, const message& shown, teller& out) {
    const char end = request.list == cli_request::listing::nul_ended ? '\0' : '\n';
    std::string lines;
    bool going = true;
    each_file_left(request, shown, [&](const std::string& path) {
        lines += path + end;
        if (lines.size() >= 64 * 1024) {
            going = out.tell(stream::out, lines);
            lines.clear();
        }
        return going;
    });
    if (going)
        out.tell(stream::out, lines);
}

// Says what the batch came to, where it goes: standard output for a success or JSON, standard
// error for anything else.
void tell_outcome(const cli_request& request, message shown, int stop_status, teller& out) {
    shown.folder = request.form.folder;
    const bool listed = request.list != cli_request::listing::none;
    if (request.json)
        out.tell(stream::out,
                 json_of(shown, {stop_status, false, listed ? files_made(request, shown) : ""}));
    else if (listed)
        list_files(request, shown, out);
    else if (shown.ended == outcome::succeeded && !request.quiet)
        out.tell(stream::out, text_of(shown, is_terminal(stream::out)));
    if (!request.json && shown.ended != outcome::succeeded)
        out.tell(stream::err,
                 fmt::format("{}: {}", program, text_of(shown, is_terminal(stream::err))));
    if (stop_status != 0 && shown.ended == outcome::succeeded && !request.json)
        out.tell(stream::err, fmt::format("{}: stopped by {} once every file was safe\n", program,
                                          signal_name(stop_status)));
}

// A failure of the command's own before the batch, as a failed batch's message.
message failure(const std::exception& e) {
    message shown{message_kind::error, "Error", e.what()};
    shown.ended = outcome::failed;
    shown.left = batch_left{};
    return shown;
}

// Refuses, makes the folder or runs the batch, and says how it went.
int run_batch_request(const cli_request& request) {
    teller out;
    ignore_file_size_signal();
    // Held until the program ends, so that a request after the outcome is told changes nothing.
    const stop_signals stop;
    message shown{message_kind::error, "Error", ""};
    if (auto refused = refusal_of(request)) {
        shown = *refused;
    } else {
        if (!request.quiet)
            out.tell(stream::err, pattern_note(request));
        try {
            if (request.parents)
                make_folders(request.form.folder);
            shown = run_batch(request, stop, out);
        } catch (const std::exception& e) {
            shown = failure(e);
        }
    }
    // Read once, before the outcome is told: the first request decides how the program ends.
    int stop_status = stop.exit_status() ? stop.exit_status()
                      : out.reader_gone  ? reader_gone_status
                                         : 0;
    int status = exit_status_of(shown, stop_status);
    tell_outcome(request, shown, stop_status, out);
    if (out.failed) {
        status = std::max(status, 1);
        if (out.failed_on == stream::out)
            out.tell(stream::err, fmt::format("{}: write error: {}\n", program, *out.failed));
    }
    if (stop_status == 0 && out.reader_gone)
        stop_status = reader_gone_status;
    return stop_status != 0 ? end_by_stop(stop_status) : status;
}

// Prints what a batch would make, says on standard error what it would be refused for or where
// it would stop, and ends as a press would end before its first file.
int run_dry(const cli_request& request) {
    teller out;
    const dry_run_end end =
        dry_run(request, [&](std::string_view text) { return out.tell(stream::out, text); });
    if (end.refusal && end.status == 2 && request.json)
        out.tell(stream::out, json_of(*end.refusal, {0, false}));
    if (end.refusal && !request.json)
        out.tell(stream::err, fmt::format("{}: {}{}\n", program,
                                          end.status != 0 ? ""
                                          : end.maybe     ? "a batch may stop: "
                                                          : "a batch would stop: ",
                                          end.refusal->text));
    if (out.reader_gone)
        return end_by_stop(reader_gone_status);
    if (out.failed) {
        if (out.failed_on == stream::out)
            out.tell(stream::err, fmt::format("{}: write error: {}\n", program, *out.failed));
        return std::max(end.status, 1);
    }
    return end.status;
}

} // namespace

int run_cli(const std::vector<std::string>& arguments) {
    cli_request request;
    try {
        request = read_command_line(arguments);
    } catch (const usage_error& e) {
        return usage_failure(e);
    }
    if (request.dry_run && !request.help && !request.version)
        return run_dry(request);
    if (!request.help && !request.version)
        return run_batch_request(request);
    teller out;
    out.tell(stream::out,
             request.help ? usage_text() : std::string(program) + " " QUELBRANT_VERSION "\n");
    if (out.reader_gone)
        return end_by_stop(reader_gone_status);
    if (!out.failed)
        return 0;
    out.tell(stream::err, fmt::format("{}: write error: {}\n", program, *out.failed));
    return 1;
}
