// Output: where results go, buffered, with paging on a terminal.
//
// Writers append text; the buffer goes to the file descriptor when it grows
// past a block or when flushed.  With paging on (only when both the output
// and the input are a terminal), every time a screenful of lines has gone out
// the output stops and asks on the terminal whether to go on; an answer of
// "q" stops the result: stopped() turns true and further text is dropped
// until the next result begins.
//
// It does not own the descriptors.  One thread at a time.
#ifndef ZERK2_TOOLS_ZSQL_OUTPUT_H
#define ZERK2_TOOLS_ZSQL_OUTPUT_H

#include <string>
#include <string_view>

namespace zsql {

class Output {
 public:
  explicit Output(int Fd);
  Output(const Output &) = delete;
  Output &operator=(const Output &) = delete;
  ~Output();

  void write(std::string_view Text);
  void flush();

  // Pages of PageLines lines, asked for on the terminal InFd.  0 turns
  // paging off.
  void set_paging(int PageLines, int InFd);
  bool paging() const { return page_lines_ > 0; }
  // A new result starts on a fresh page, not stopped.
  void begin_result();
  bool stopped() const { return stopped_; }
  bool is_terminal() const { return terminal_; }
  int fd() const { return fd_; }

 private:
  void write_out(std::string_view Text);
  void ask_for_more();

  int fd_;
  bool terminal_;
  std::string buffer_;
  int page_lines_ = 0;
  int in_fd_ = -1;
  int lines_ = 0;
  bool stopped_ = false;
};

// The terminal's height in lines, or 0 when Fd is no terminal.
int terminal_lines(int Fd);

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_OUTPUT_H
