// ScriptRunner: reads lines from a source, cuts them into statements and
// runs them in a session; a line that begins with a backslash outside a
// statement is a meta command.
//
// Non-interactive sources stop at the first failed statement (the rest may
// depend on it) and say where; an interactive one goes on.
#ifndef ZERK2_TOOLS_ZSQL_SCRIPT_RUNNER_H
#define ZERK2_TOOLS_ZSQL_SCRIPT_RUNNER_H

#include <string>

namespace zsql {

class LineSource;
class Session;

class ScriptRunner {
 public:
  explicit ScriptRunner(Session &S) : session_(S) {}

  // Every line of Source; Name tells the user where an error was.  With
  // Prompt the source is the terminal: prompts are shown, errors do not
  // stop it.  False when a statement failed and the run stopped.
  bool run(LineSource &Source, const std::string &Name, bool Prompt);
  // Text given on the command line.
  bool run_text(const std::string &Text, const std::string &Name);
  // The statements of a file ("-" is standard input).
  bool run_file(const std::string &File);

 private:
  Session &session_;
};

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_SCRIPT_RUNNER_H
