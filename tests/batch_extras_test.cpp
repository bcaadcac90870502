// What a command line adds to the form: sizes in any unit, a seed to replay, a first number.
#include "generate_action.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// The names that messages give the fields, as the refusal of '1K' further down shows.
const field_names options{"COUNT", "--min", "--max"};

// Asks for five files with a fixed extension, so the names follow from the first number alone.
form_texts form_in(const temp_folder& out, std::string min_size, std::string max_size) {
    return {"5", out.str(), "f{i}", std::move(min_size), std::move(max_size), "bin"};
}

TEST(batch_extras, sizes_in_units_a_seed_and_a_start_reach_the_batch) {
    temp_folder out;
    // In order: sizes may carry a unit, the seed, and the first number.
    const batch_extras extras{true, 1234, 10};
    const message shown = generate_action(form_in(out, "4K", "4K"), {}, options, extras);
    ASSERT_EQ(shown.ended, outcome::succeeded) << shown.text;
    EXPECT_EQ(shown.facts.seed, 1234u);
    EXPECT_EQ(shown.facts.bytes, 5 * 4096);
    EXPECT_EQ(out.names(),
              (std::set<std::string>{"f10.bin", "f11.bin", "f12.bin", "f13.bin", "f14.bin"}));
    for (const auto& name : out.names())
        EXPECT_EQ(fs::file_size(out.path / name), 4096u) << name;
}

TEST(batch_extras, a_drawn_seed_is_told_and_replays_the_batch) {
    temp_folder first, again;
    form_texts drawn = form_in(first, "0", "7K");
    // With the extension drawn too, equal names show that the seed replays that draw and not just
    // the sizes.
    drawn.ext = std::string(random_ext);
    // No seed is given here, so the one in the facts was drawn for this batch; the second run
    // passes it back in.
    const message shown = generate_action(drawn, {}, options, {true});
    ASSERT_TRUE(shown.facts.seed);
    drawn.folder = again.str();
    generate_action(drawn, {}, options, {true, shown.facts.seed});
    EXPECT_EQ(first.names(), again.names());
    for (const auto& name : first.names())
        EXPECT_EQ(fs::file_size(first.path / name), fs::file_size(again.path / name)) << name;
}

TEST(batch_extras, sizes_are_compared_in_bytes_and_the_form_keeps_its_megabytes) {
    temp_folder out;
    // 2M is 2,097,152 bytes and 1025K is 1,049,600. Compared as bare numbers, 2 and 1025 would
    // seem to be in order.
    EXPECT_EQ(generate_action(form_in(out, "2M", "1025K"), {}, options, {true}).text,
              "Min size cannot be greater than max size.");
    EXPECT_EQ(generate_action(form_in(out, "1K", "3K"), {}, options).text,
              "--min: '1K' is not a whole number.");
    // Without extras the batch succeeds but tells no seed.
    const message window = generate_action(form_in(out, "0", "0"));
    EXPECT_EQ(window.ended, outcome::succeeded);
    EXPECT_FALSE(window.facts.seed);
}

} // namespace
