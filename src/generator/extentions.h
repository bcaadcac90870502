// The extensions a batch draws from when no fixed one is given.
#pragma once

#include <array>
#include <string_view>

// The extensions a file may draw when no fixed one is given, in the order the window lists them.
inline constexpr std::array<std::string_view, 8> extentions{"zip", "exe", "txt", "py",
                                                            "pdf", "mp4", "mp3", "png"};
