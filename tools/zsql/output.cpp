/*
 * Collects result text in a buffer and sends it to a descriptor, pausing after each screenful when
 * paging is on. write() hands text to write_out(), which flushes once the buffer reaches its
 * limit; the destructor flushes what is left. ask_for_more() flushes before it asks, so the
 * question follows the lines it is about. A stop lasts until begin_result().
 */
#include "tools/zsql/output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "tools/zsql/interrupt.h"

namespace zsql {

namespace {

constexpr std::size_t kFlushAt = 1 << 16;
constexpr std::string_view kMorePrompt = "-- more (Enter: next page, q: stop) --";

void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a closed pipe or a full disk: the rest cannot go anywhere
    }
    // write() may take only part of the text, so the loop goes on with what remains.
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

int terminal_lines(int Fd) {
  if (!::isatty(Fd)) return 0;
  winsize ws{};
  if (::ioctl(Fd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
  // The terminal gave no usable height; returning 0 here would say that Fd is no terminal.
  return 24;
}

Output::Output(int Fd) : fd_(Fd), terminal_(::isatty(Fd) != 0) {}

Output::~Output() { flush(); }

void Output::set_paging(int PageLines, int InFd) {
  // One line of the page is kept for the question, so a height of 1 would leave none for text and
  // turns paging off.
  page_lines_ = PageLines > 1 ? PageLines : 0;
  in_fd_ = InFd;
}

void Output::begin_result() {
  lines_ = 0;
  stopped_ = false;
}

void Output::write(std::string_view Text) {
  if (stopped_) return;
  if (page_lines_ == 0) {
    write_out(Text);
    return;
  }
  // Line by line, so the question comes exactly after a screenful.
  while (!Text.empty() && !stopped_) {
    const auto nl = Text.find('\n');
    const std::size_t take = nl == std::string_view::npos ? Text.size() : nl + 1;
    write_out(Text.substr(0, take));
    Text.remove_prefix(take);
    // With pages of 24 lines the question comes after the 23rd line break.
    if (nl != std::string_view::npos && ++lines_ >= page_lines_ - 1) ask_for_more();
  }
}

void Output::write_out(std::string_view Text) {
  buffer_.append(Text);
  if (buffer_.size() >= kFlushAt) flush();
}

void Output::flush() {
  write_all(fd_, buffer_);
  buffer_.clear();
}

void Output::ask_for_more() {
  flush();
  write_all(fd_, kMorePrompt);
  std::string answer;
  char c = 0;
  while (true) {
    const ssize_t n = ::read(in_fd_, &c, 1);
    if (n < 0 && errno == EINTR) {
      if (!interrupted()) continue;
      answer = "q";  // Ctrl-C at the question ends the result too
      break;
    }
    if (n <= 0) page_lines_ = 0;  // nobody left to ask: the rest goes out
    if (n <= 0 || c == '\n' || c == '\r') break;
    answer += c;
  }
  write_all(fd_, "\r\x1b[K");
  lines_ = 0;
  if (answer.find_first_of("qQ") != std::string::npos) stopped_ = true;
}

}  // namespace zsql
