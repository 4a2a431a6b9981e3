/*
 * Draws and erases a one-line progress display on standard error. update() passes every 1024th
 * call on to draw(), which returns early when standard error is no terminal, the starting delay
 * has not passed or the last drawing is too recent. shown_ records that a line is on the screen,
 * so finish(), which the destructor calls too, erases only what was drawn.
 */
#include "tools/zsql/progress.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace zsql {

namespace {
constexpr auto kShowAfter = std::chrono::milliseconds(500);

// ZSQL_PROGRESS_AFTER_MS moves the moment the bar first appears (0: at the
// first update), for users who want it sooner and for tests that must see it
// whatever the machine's speed.
std::chrono::milliseconds show_after() {
  const char *v = std::getenv("ZSQL_PROGRESS_AFTER_MS");
  if (v == nullptr || *v == '\0') return kShowAfter;
  char *end = nullptr;
  const long ms = std::strtol(v, &end, 10);
  // A negative number or text after the digits brings back the default: "250" gives 250 ms,
  // "250ms" gives 500.
  if (*end != '\0' || ms < 0) return kShowAfter;
  return std::chrono::milliseconds(ms);
}
constexpr auto kRedrawEvery = std::chrono::milliseconds(100);
constexpr int kBarWidth = 30;
}  // namespace

Progress::Progress(std::string Label, std::int64_t Total)
    : label_(std::move(Label)),
      total_(Total),
      enabled_(::isatty(STDERR_FILENO) != 0),
      show_after_(show_after()),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

Progress::~Progress() { finish(); }

void Progress::draw(std::int64_t Done, std::int64_t Rows, bool Force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!Force && (now - start_ < show_after_ || (shown_ && now - last_ < kRedrawEvery))) return;
  last_ = now;
  shown_ = true;
  std::string line = "\r" + label_ + " ";
  if (total_ > 0) {
    // Held at 1.0, because a larger part would make the count of blanks below negative. 250 of
    // 1000 gives 7 marks out of 30 and 25%.
    const double part =
        Done >= total_ ? 1.0 : static_cast<double>(Done) / static_cast<double>(total_);
    const int filled = static_cast<int>(part * kBarWidth);
    line += "[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + "] ";
    line += std::to_string(static_cast<int>(part * 100)) + "% ";
  }
  line += std::to_string(Rows) + " rows";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void Progress::finish() {
  if (!shown_) return;
  std::fputs("\r\x1b[K", stderr);
  std::fflush(stderr);
  shown_ = false;
}

}  // namespace zsql
