/*
 * Turns recorded flushes into root-relative UTF-8 names, keeping order and repeats.
 */
#include "flush_calls.h"

std::vector<std::string> flush_calls::under(const std::filesystem::path& root) const {
    // The comparison below is purely lexical, so root needs the recorded paths' spelling.
    const std::filesystem::path base = platform_name(root);
    std::vector<std::string> out;
    for (const auto& path : flushed) {
        const std::u8string relative = path.lexically_relative(base).generic_u8string();
        out.emplace_back(relative.begin(), relative.end());
    }
    return out;
}
