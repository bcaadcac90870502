#include "press_verdict.h"

#include "batch_look.h"
#include "batch_plan.h"
#include "generator.h"

#include <array>
#include <vector>

namespace {

// A field that carries a format or a conversion, but no plain {i}.
bool taken_as_it_stands(const std::string& pattern) {
    return pattern.find("{i}") == std::string::npos &&
           (pattern.find("{i:") != std::string::npos || pattern.find("{i!") != std::string::npos);
}

// A '~' is the home folder only to a shell.
std::string folder_refusal(const std::string& folder, const std::string& text) {
    if (!folder.starts_with('~'))
        return text;
    return text + " (a '~' is not read as the home folder here: give the folder's whole path)";
}

// The extensions file `number` may get.
std::vector<std::string> extensions_of(const press_verdict& verdict) {
    if (verdict.selected_ext && !verdict.selected_ext->empty())
        return {*verdict.selected_ext};
    return {extentions.begin(), extentions.end()};
}

// The earlier of two stops; at the same file, the certain one, and of those the name taken,
// which the creation meets first.
std::optional<press_verdict::stop_at> earlier(std::optional<press_verdict::stop_at> a,
                                              std::optional<press_verdict::stop_at> b) {
    if (!a || !b)
        return a ? a : b;
    if (a->number != b->number)
        return a->number < b->number ? a : b;
    if (a->certain != b->certain)
        return a->certain ? a : b;
    return a->taken ? a : b;
}

// The names file `number` may get below the folder: its one name where the extension is chosen, or
// drawn from a seed that was given, in which case draws gives the files in turn; else one for each
// extension it may be drawn. Throws generate_error for a number the pattern cannot show.
std::vector<std::string> names_of_file(const press_verdict& verdict, std::int64_t number,
                                       std::optional<batch_plan>& draws) {
    if (draws)
        return {draws->draw_next().name};
    const std::string base = verdict.names->base_name(number);
    std::vector<std::string> names;
    for (const std::string& ext : extensions_of(verdict))
        names.push_back(base + "." + ext);
    return names;
}

// Each file from the first as the batch would make it, to the first that would surely stop it:
// a name the pattern cannot give or that cannot be created, and the first that only may.
void walk_names(press_verdict& verdict, batch_look& look, const verdict_limits& limits,
                std::optional<batch_plan>& draws) {
    std::optional<press_verdict::stop_at> maybe;
    const std::int64_t files = std::min(verdict.count, limits.names);
    for (std::int64_t looked = 0; looked < files; ++looked) {
        const std::int64_t number = verdict.start + looked;
        if (looked % 1024 == 1023 && limits.go_on && !limits.go_on()) {
            verdict.complete = false;
            break;
        }
        std::vector<std::string> names;
        try {
            names = names_of_file(verdict, number, draws);
        } catch (const generate_error& e) {
            verdict.stop = press_verdict::stop_at{number, "", e.what(), false, true};
            break;
        }
        std::optional<batch_look::fault> first;
        std::size_t faults = 0;
        for (const std::string& name : names)
            if (auto fault = look.fault_of(name, number); fault && ++faults == 1)
                first = std::move(fault);
        verdict.looked = looked + 1;
        if (faults == names.size()) {
            verdict.stop =
                press_verdict::stop_at{number, first->path, first->text, first->taken, true};
            break;
        }
        if (first && !maybe)
            maybe = press_verdict::stop_at{number, first->path, first->text, first->taken, false};
        if (look.folders() >= limits.folders)
            break;
    }
    verdict.stop = earlier(verdict.stop, maybe);
}

void look_for_taken(press_verdict& verdict, batch_look& look, const verdict_limits& limits,
                    bool draws_known) {
    const auto taken = look.first_taken(limits.go_on ? limits.go_on : [] { return true; });
    if (!taken) {
        verdict.complete = verdict.complete && (!limits.go_on || limits.go_on());
        return;
    }
    const bool certain = draws_known || extensions_of(verdict).size() == 1;
    verdict.stop = earlier(verdict.stop, press_verdict::stop_at{taken->number, taken->why.path,
                                                                taken->why.text, true, certain});
}

void look_at_room(press_verdict& verdict, const batch_look& look, std::int64_t max_bytes) {
    const auto free = look.free_bytes();
    if (!free || max_bytes <= 0)
        return;
    const double most = static_cast<double>(verdict.count) * static_cast<double>(max_bytes);
    if (most <= static_cast<double>(*free))
        return;
    constexpr double largest = 1.8e19;
    verdict.short_of_room =
        press_verdict::room{most >= largest ? std::numeric_limits<std::uint64_t>::max()
                                            : static_cast<std::uint64_t>(most),
                            *free};
}

} // namespace

std::string press_verdict::name_of(std::int64_t number, std::string_view drawn) const {
    const std::string ext =
        selected_ext && !selected_ext->empty() ? *selected_ext : std::string(drawn);
    return names->base_name(number) + "." + ext;
}

press_verdict verdict_of(const press_inputs& inputs, const verdict_limits& limits) {
    press_verdict verdict;
    verdict.count = inputs.num_files;
    verdict.folder = inputs.folder;
    verdict.name_pattern = inputs.name_pattern;
    verdict.selected_ext = inputs.selected_ext;
    verdict.taken_as_it_stands = taken_as_it_stands(inputs.name_pattern);
    if (inputs.num_files <= 0)
        return verdict;
    batch_request asked;
    try {
        asked = inputs.request
                    ? *inputs.request
                    : megabyte_request(inputs.num_files, inputs.folder, inputs.name_pattern,
                                       inputs.min_size, inputs.max_size, inputs.selected_ext);
        verdict.names = batch_plan(asked).names;
    } catch (const batch_refused& e) {
        verdict.refusal = error_message(e.what());
        return verdict;
    }
    verdict.start = asked.start;
    batch_look look(inputs.folder,
                    inputs.folder + "/" + verdict.name_of(verdict.start, extentions[0]),
                    limits.listing ? batch_look::taken_by::listing : batch_look::taken_by::looks);
    if (const auto& fault = look.folder_fault()) {
        verdict.refusal = error_message(folder_refusal(inputs.folder, *fault), outcome::failed);
        return verdict;
    }
    // A seed that was given draws each file's extension as the batch will.
    std::optional<batch_plan> draws;
    if (inputs.draws_known && extensions_of(verdict).size() > 1)
        draws.emplace(asked);
    walk_names(verdict, look, limits, draws);
    if (limits.listing)
        look_for_taken(verdict, look, limits, draws.has_value());
    if (verdict.stop && verdict.stop->number == verdict.start && verdict.stop->certain) {
        verdict.refusal = error_message(verdict.stop->text, outcome::failed);
        // As the batch's own failure there tells it to a program: nothing left, a name taken.
        if (verdict.stop->taken) {
            verdict.refusal->left = batch_left{};
            verdict.refusal->left->why = batch_left::reason::exists;
        }
    }
    look_at_room(verdict, look, asked.max_size);
    return verdict;
}

press_verdict verdict_of(const form_texts& form, const verdict_limits& limits,
                         const field_names& names, const batch_extras& extras) {
    auto read = read_press(form, names, extras);
    if (auto* refused = std::get_if<message>(&read)) {
        press_verdict verdict;
        verdict.refusal = std::move(*refused);
        return verdict;
    }
    return verdict_of(std::get<press_inputs>(read), limits);
}
