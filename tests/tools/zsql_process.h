// Runs the built zsql as a user would: with arguments and standard input
// through pipes, or on a pseudo-terminal, in a home of the test's own (so
// the embedded server's directory, the registry file and the history file
// are the test's), and checks the database files with SQLite directly.
#ifndef ZERK2_TESTS_TOOLS_ZSQL_PROCESS_H
#define ZERK2_TESTS_TOOLS_ZSQL_PROCESS_H

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zsql::test {

struct Result {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;
  std::string err;
};

// A temporary home: HOME, XDG_DATA_HOME and XDG_CONFIG_HOME point into it.
class ZsqlTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs zsql with Args, Input on standard input, in the test's home.
  Result run(const std::vector<std::string> &args, const std::string &input = "");
  // The embedded default server's directory.
  std::filesystem::path server_dir() const { return home_ / "data" / "zerk2" / "default"; }
  // One value of a query on a database file, read by SQLite itself; nullopt
  // for NULL or no row.
  std::optional<std::string> sqlite_value(const std::string &database, const std::string &sql);
  std::filesystem::path home_;
  std::vector<std::string> env_;
};

// zsql on a pseudo-terminal: what it writes is collected, and the test
// waits for a text to appear before it types the next line.
class Terminal {
 public:
  Terminal(const std::vector<std::string> &args, const std::vector<std::string> &env,
           const std::filesystem::path &cwd, int rows = 24);
  Terminal(const Terminal &) = delete;
  Terminal &operator=(const Terminal &) = delete;
  ~Terminal();

  void type(const std::string &text);
  // Waits until Text has appeared after what earlier waits consumed; the
  // output up to its end is consumed.  False after Timeout.
  bool wait_for(const std::string &text,
                std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Everything seen so far.
  const std::string &seen() const { return seen_; }
  // Waits for the program to end; its exit status.
  int finish();

 private:
  void pump(std::chrono::milliseconds wait);

  int master_ = -1;
  int pid_ = -1;
  std::string seen_;
  std::size_t consumed_ = 0;
};

}  // namespace zsql::test

#endif  // ZERK2_TESTS_TOOLS_ZSQL_PROCESS_H
