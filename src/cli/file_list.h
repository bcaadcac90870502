// The files of a batch as a script reads them: what a batch left, and what a dry run would make.
#pragma once

#include "cli_options.h"

#include <cstdint>
#include <functional>
#include <string>

// Each file the batch that ended in shown left, in the order made: the complete ones, named again
// from the request and the seed the batch drew from, then the one a failure left behind under its
// name, until each answers false.
void each_file_left(const cli_request& request, const message& shown,
                    const std::function<bool(const std::string& path)>& each);

// The paths as one JSON member: ', "name": [...]', and where a path is not UTF-8, a second array
// beside it, "name_bytes", of the exact bytes in base64 (null for a path that is).
class json_path_array {
  public:
    explicit json_path_array(std::string name) : name_(std::move(name)) {}
    void add(const std::string& path);
    std::string member() const;

  private:
    std::string name_, names_, bytes_;
    bool any_bytes_ = false;
};
