/*
 * Feeds lines from a terminal, a file or a text into a statement splitter and runs in the session
 * what comes out. run_text() and run_file() only build a line source and call run(), which does
 * the work for all of them. A line goes to run_meta() only while no statement is pending; other
 * lines collect in the splitter, and in entry for the history. Without Prompt the first failure
 * ends the run with false.
 */
#include "tools/zsql/script_runner.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>

#include "tools/zsql/interrupt.h"
#include "tools/zsql/line_source.h"
#include "tools/zsql/meta_command.h"
#include "tools/zsql/session.h"
#include "tools/zsql/splitter.h"

namespace zsql {

namespace {

constexpr const char *kPrompt = "zsql> ";
constexpr const char *kContinue = "   -> ";

// Lines of a text in memory.
class TextLineSource final : public LineSource {
 public:
  explicit TextLineSource(const std::string &Text) : in_(Text) {}
  std::optional<std::string> read_line(const std::string &) override {
    std::string line;
    if (!std::getline(in_, line)) return std::nullopt;
    return line;
  }

 private:
  std::istringstream in_;
};

}  // namespace

bool ScriptRunner::run(LineSource &Source, const std::string &Name, bool Prompt) {
  // \edit reads its commands from the same lines as the statements.
  struct SourceScope {
    // Puts the previous source back on every way out of run(), so a run started inside another one
    // returns the session to the outer lines.
    Session &s;
    LineSource *saved;
    ~SourceScope() { s.set_line_source(saved); }
  } scope{session_, session_.line_source()};
  session_.set_line_source(&Source);
  StatementSplitter splitter;
  long line_no = 0;
  long statement_line = 0;
  std::string entry;  // what the user typed for the statement, for history
  // Returns whether the run may go on: true at a prompt, false for a script, after naming the line
  // where the statement began.
  const auto fail = [&] {
    if (!Prompt)
      session_.error("zsql: stopped at the statement on line " + std::to_string(statement_line) +
                     " of " + Name);
    return Prompt;
  };
  while (!session_.quit_requested()) {
    const auto line = Source.read_line(splitter.pending() ? kContinue : kPrompt);
    // Tested before the end of input, so that a read that Ctrl-C cut short without a line does not
    // end the run.
    if (take_interrupt()) {  // Ctrl-C at the prompt drops the unfinished statement
      splitter.reset();
      entry.clear();
      continue;
    }
    if (!line) break;
    ++line_no;
    if (!splitter.pending() && is_meta(*line)) {
      statement_line = line_no;
      Source.remember(*line);
      if (!session_.run_meta(*line) && !fail()) return false;
      continue;
    }
    if (!splitter.pending()) statement_line = line_no;
    entry += entry.empty() ? *line : "\n" + *line;
    splitter.feed(*line);
    // The line comes without its line break, which is added again to keep the words of two lines
    // apart.
    splitter.feed("\n");
    // One line can complete several statements; they run in order before the next line is read.
    while (auto st = splitter.next()) {
      if (!session_.run_statement(*st) && !fail()) return false;
      if (session_.quit_requested()) break;
    }
    if (!splitter.pending()) {
      if (!trim(entry).empty()) Source.remember(entry);
      entry.clear();
      statement_line = line_no + 1;
    }
  }
  if (Prompt) {
    std::fputc('\n', stdout);
    return true;
  }
  // The input has ended, so the splitter is told that no more text follows and the statements it
  // still gives out are run.
  splitter.finish();
  while (auto st = splitter.next())
    if (!session_.run_statement(*st)) return fail();
  return true;
}

bool ScriptRunner::run_text(const std::string &Text, const std::string &Name) {
  TextLineSource source(Text);
  return run(source, Name, false);
}

bool ScriptRunner::run_file(const std::string &File) {
  if (File == "-") {
    StreamLineSource in(stdin);
    return run(in, "standard input", false);
  }
  std::FILE *f = std::fopen(File.c_str(), "r");
  if (!f) {
    session_.error("zsql: cannot open " + File + ": " + std::strerror(errno));
    return false;
  }
  // Declared before the reader, so the file is closed only after the reader is gone. Standard
  // input above is left open.
  const std::unique_ptr<std::FILE, int (*)(std::FILE *)> closer(f, &std::fclose);
  StreamLineSource in(f);
  return run(in, File, false);
}

}  // namespace zsql
