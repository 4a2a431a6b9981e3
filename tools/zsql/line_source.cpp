/*
 * Reads input lines from a stdio stream or through libedit at a terminal, stripping the line break
 * in both cases. At the terminal el_gets drives the editor, which calls back into read_char for
 * input and prompt_of for the prompt text. Ctrl-C travels by the interrupt flag: read_char gives
 * up with -1, and read_line then returns an empty line instead of the nullopt that means end of
 * input. The flag is tested here but not cleared, so the caller must take it before the next read,
 * or that read is dropped too.
 */
#include "tools/zsql/line_source.h"

#include <histedit.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cwchar>

#include "tools/zsql/interrupt.h"

namespace zsql {

std::optional<std::string> StreamLineSource::read_line(const std::string &) {
  std::string line;
  // A line longer than 4095 bytes arrives in several blocks, which are joined until one ends in a
  // line break. A last line without a break is returned as well.
  char block[4096];
  bool any = false;
  while (std::fgets(block, sizeof block, in_)) {
    any = true;
    line += block;
    if (!line.empty() && line.back() == '\n') break;
  }
  // Tells the end of input from a blank line, which also ends up as an empty string but did
  // deliver a block.
  if (!any) return std::nullopt;
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

namespace {

constexpr int kHistorySize = 1000;

// libedit's editor and history for one terminal.  The prompt function gets
// only the editor, so the prompt text is found through its client data.
class TerminalSource final : public LineSource {
 public:
  explicit TerminalSource(const std::string &HistoryFile) : file_(HistoryFile) {
    el_ = el_init("zsql", stdin, stdout, stderr);
    hist_ = history_init();
    HistEvent ev;
    history(hist_, &ev, H_SETSIZE, kHistorySize);
    history(hist_, &ev, H_SETUNIQUE, 1);
    if (!file_.empty()) history(hist_, &ev, H_LOAD, file_.c_str());
    el_set(el_, EL_HIST, history, hist_);
    el_set(el_, EL_EDITOR, "emacs");
    el_set(el_, EL_CLIENTDATA, this);
    el_set(el_, EL_PROMPT, &TerminalSource::prompt_of);
    el_set(el_, EL_GETCFN, &TerminalSource::read_char);
    el_source(el_, nullptr);  // the user's ~/.editrc
  }

  // libedit keeps this object's address as client data and the destructor releases both handles,
  // so a copy would release them twice.
  TerminalSource(const TerminalSource &) = delete;
  TerminalSource &operator=(const TerminalSource &) = delete;

  ~TerminalSource() override {
    HistEvent ev;
    // Saving has to come before history_end, which frees the entries.
    if (!file_.empty()) history(hist_, &ev, H_SAVE, file_.c_str());
    el_end(el_);
    history_end(hist_);
  }

  std::optional<std::string> read_line(const std::string &Prompt) override {
    prompt_ = Prompt;
    int count = 0;
    const char *line = el_gets(el_, &count);
    // Tested before the result of el_gets, because an interrupted read can look like the end of
    // input and would otherwise end the session.
    if (interrupted()) {
      // Ctrl-C: the line is dropped, the session goes on.
      std::fputs("^C\n", stdout);
      std::fflush(stdout);
      return std::string();
    }
    if (!line || count <= 0) return std::nullopt;
    std::string s(line, static_cast<std::size_t>(count));
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }

  void remember(const std::string &Entry) override {
    if (Entry.empty()) return;
    HistEvent ev;
    history(hist_, &ev, H_ENTER, Entry.c_str());
  }

 private:
  // One character from the terminal, or -1 when Ctrl-C came first: the
  // wait covers the interrupt pipe too, so a Ctrl-C that arrives just before
  // the read cannot leave the prompt waiting.
  static int read_char(EditLine *el, wchar_t *out) {
    FILE *in = nullptr;
    el_get(el, EL_GETFP, 0, &in);
    const int fd = in ? ::fileno(in) : STDIN_FILENO;
    unsigned char bytes[MB_LEN_MAX];
    std::size_t have = 0;
    std::mbstate_t state{};
    while (true) {
      if (interrupted()) return -1;
      pollfd p[2] = {{fd, POLLIN, 0}, {interrupt_fd(), POLLIN, 0}};
      // Without a pipe its descriptor is -1 and only the terminal is polled; a signal then still
      // breaks the wait with EINTR, and the loop returns to the flag test.
      if (::poll(p, interrupt_fd() >= 0 ? 2 : 1, -1) < 0) {
        if (errno == EINTR) continue;
        return -1;
      }
      if (interrupted()) return -1;
      // A wake that came from the pipe alone must not go on to the read, which would block with no
      // key pressed.
      if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      const ssize_t n = ::read(fd, &bytes[have], 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return n == 0 ? 0 : -1;
      ++have;
      wchar_t wc = 0;
      const std::size_t r = std::mbrtowc(&wc, reinterpret_cast<const char *>(bytes), have, &state);
      if (r == static_cast<std::size_t>(-2) && have < sizeof bytes) continue;  // more to come
      *out = r == static_cast<std::size_t>(-1) || r == static_cast<std::size_t>(-2)
                 ? static_cast<wchar_t>(bytes[0])
                 : wc;
      return 1;
    }
  }

  static char *prompt_of(EditLine *el) {
    void *data = nullptr;
    el_get(el, EL_CLIENTDATA, &data);
    return const_cast<char *>(static_cast<TerminalSource *>(data)->prompt_.c_str());
  }

  std::string file_;
  std::string prompt_;
  EditLine *el_ = nullptr;
  History *hist_ = nullptr;
};

}  // namespace

std::unique_ptr<LineSource> make_terminal_source(const std::string &HistoryFile) {
  return std::make_unique<TerminalSource>(HistoryFile);
}

}  // namespace zsql
