// LineSource: where the shell reads lines from: a terminal with line
// editing and history (libedit), or a stream (a file, a pipe).
#ifndef ZERK2_TOOLS_ZSQL_LINE_SOURCE_H
#define ZERK2_TOOLS_ZSQL_LINE_SOURCE_H

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace zsql {

class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line without its line break; nullopt at the end of input.
  virtual std::optional<std::string> read_line(const std::string &Prompt) = 0;
  // Remembers a finished entry (a statement, a command) for recall.
  virtual void remember(const std::string &Entry) { (void)Entry; }
};

// Lines of a stream the caller owns; no prompt.
class StreamLineSource final : public LineSource {
 public:
  explicit StreamLineSource(std::FILE *In) : in_(In) {}
  std::optional<std::string> read_line(const std::string &Prompt) override;

 private:
  std::FILE *in_;
};

// The terminal, with libedit's line editing; history is read from and
// written back to HistoryFile (none when empty).
std::unique_ptr<LineSource> make_terminal_source(const std::string &HistoryFile);

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_LINE_SOURCE_H
