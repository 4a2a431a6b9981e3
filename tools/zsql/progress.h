// Progress: a one-line bar on standard error for long LOAD and UNLOAD work,
// shown only when standard error is a terminal and only once the work has
// run for a moment, so that short work and scripts see nothing of it.
#ifndef ZERK2_TOOLS_ZSQL_PROGRESS_H
#define ZERK2_TOOLS_ZSQL_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <string>

namespace zsql {

class Progress {
 public:
  // Total is the amount the work will reach (bytes of a file), or 0 when
  // unknown: then only the count of rows is shown.
  Progress(std::string Label, std::int64_t Total);
  Progress(const Progress &) = delete;
  Progress &operator=(const Progress &) = delete;
  ~Progress();

  // Done so far (same unit as Total) and rows so far; cheap to call per row.
  void update(std::int64_t Done, std::int64_t Rows) {
    if ((++calls_ & 1023) == 0) draw(Done, Rows, false);
  }
  // Removes the bar.
  void finish();

  // Whether the bar may appear at all (standard error is a terminal).
  bool enabled() const { return enabled_; }

 private:
  void draw(std::int64_t Done, std::int64_t Rows, bool Force);

  std::string label_;
  std::int64_t total_;
  bool enabled_;
  std::chrono::milliseconds show_after_;
  bool shown_ = false;
  std::uint64_t calls_ = 0;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_PROGRESS_H
