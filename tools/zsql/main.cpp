// zsql: the command-line SQL shell.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/zsql/demo.h"
#include "tools/zsql/interrupt.h"
#include "tools/zsql/line_source.h"
#include "tools/zsql/options.h"
#include "tools/zsql/output.h"
#include "tools/zsql/script_runner.h"
#include "tools/zsql/session.h"

namespace {

constexpr const char *kVersion = "zsql 0.1.0\n";

// ZSQL_HISTORY wins whenever it is set, even to an empty string, which turns the history file off.
// Without it and without a usable HOME the result is empty too, with the same effect.
std::string history_file() {
  if (const char *f = std::getenv("ZSQL_HISTORY")) return f;
  if (const char *home = std::getenv("HOME"); home && *home)
    return std::string(home) + "/.zsql_history";
  return {};
}

int run(const zsql::Options &o) {
  zsql::Output out(STDOUT_FILENO);
  const bool terminal_in = ::isatty(STDIN_FILENO) != 0;
  const bool interactive = o.sources.empty() && terminal_in && !o.demo;
  // Paging is handed standard input as well, so it is set up only when that is a terminal.
  if (o.pager && terminal_in) out.set_paging(zsql::terminal_lines(STDOUT_FILENO), STDIN_FILENO);

  zsql::Session session(out, o.format, o.server, interactive);
  if (o.demo) return zsql::run_demo(session) ? 0 : 1;
  // Dropping comes before the open below, so the database to be dropped is not opened here first.
  if (o.drop) return session.drop(o.database) ? 0 : 1;
  if (!session.open(o.database, o.create)) return 1;

  zsql::ScriptRunner runner(session);
  // The lambda refers to runner, so the session can run files through it only while this
  // function's runner is alive.
  session.set_file_runner([&](const std::string &file) { return runner.run_file(file); });
  if (!o.sources.empty()) {
    for (const auto &s : o.sources) {
      const bool ok = s.is_file ? runner.run_file(s.text) : runner.run_text(s.text, "-e");
      // The first failing source ends the run with status 1 and skips the rest, while a requested
      // quit leaves the loop with status 0.
      if (!ok) return 1;
      if (session.quit_requested()) break;
    }
    return 0;
  }
  if (!terminal_in) {
    zsql::StreamLineSource in(stdin);
    return runner.run(in, "standard input", false) ? 0 : 1;
  }
  // Command-line sources and piped input have returned by now, so the handler is installed for the
  // prompt alone.
  zsql::catch_interrupts();
  auto terminal = zsql::make_terminal_source(history_file());
  std::printf("zsql: %s.  \\help lists the commands, \\quit leaves.\n",
              o.database.empty() ? "no database open" : ("database " + o.database).c_str());
  // The result is ignored: a failed statement at the prompt does not change the exit status.
  runner.run(*terminal, "the terminal", true);
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const zsql::OptionsParse p = zsql::parse_options(args);
  if (!p.error.empty()) {
    std::fprintf(stderr, "zsql: %s\n", p.error.c_str());
    return 2;
  }
  if (p.options.help) {
    std::fputs(zsql::usage().c_str(), stdout);
    return 0;
  }
  if (p.options.version) {
    std::fputs(kVersion, stdout);
    return 0;
  }
  // An exception that escapes run is reported here with status 1, which keeps 2 for a bad command
  // line.
  try {
    return run(p.options);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "zsql: %s\n", e.what());
    return 1;
  }
}
