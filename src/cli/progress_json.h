// A batch's progress as JSON objects, one a line, for a CI dashboard: at most four a second, and
// one at the end.
#pragma once

#include "generator.h"
#include "speed_meter.h"

#include <string>

class progress_json {
  public:
    // The object for the batch as it stands, or nothing when the last one was too recent.
    std::string update(const batch_progress& p);

    // The last object, with "done": true, whatever came just before it.
    std::string last(const batch_progress& p);

  private:
    std::string object(const batch_progress& p, bool done) const;

    speed_meter meter_;
    speed_meter::clock::time_point shown_{};
    bool any_ = false;
};
