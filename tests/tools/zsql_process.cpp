/*
 * Runs zsql as a child process in a throwaway home directory and hands back its output and exit
 * status, through pipes in run() or through a pseudo-terminal in Terminal. SetUp builds the
 * directory and the environment that the children get, and both ways start the program with
 * exec_zsql. Terminal output is collected in seen_ only while pump() runs, which wait_for() and
 * finish() call repeatedly; consumed_ marks how far earlier matches reached. sqlite_value() opens
 * the database file directly, so the results are checked without going through zsql.
 */
#include "tests/tools/zsql_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace zsql::test {

namespace {

// The pointers lead into the strings of v, so v has to stay alive and unchanged until execve. The
// closing null pointer is how execve finds the end of the list.
std::vector<char *> c_strings(std::vector<std::string> &v) {
  std::vector<char *> out;
  for (auto &s : v) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// Called in the child after a fork. It leaves with _exit, not exit, so that the test program's
// exit handlers and buffered output are not run a second time. Status 126 means the directory
// could not be entered, 127 that the program could not be started.
[[noreturn]] void exec_zsql(const std::vector<std::string> &args, std::vector<std::string> env,
                            const std::filesystem::path &cwd) {
  std::vector<std::string> argv{ZSQL_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  if (::chdir(cwd.c_str()) != 0) ::_exit(126);
  auto a = c_strings(argv);
  auto e = c_strings(env);
  ::execve(ZSQL_BINARY, a.data(), e.data());
  ::_exit(127);
}

int wait_status(int pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal has no exit status and gives -1, which no normal exit can produce.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

void ZsqlTest::SetUp() {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char pattern[] = "/tmp/zsql-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  home_ = pattern;
  // This is the child's entire environment; nothing else is inherited, so the settings of whoever
  // runs the tests have no effect.
  env_ = {"HOME=" + home_.string(),
          "XDG_DATA_HOME=" + (home_ / "data").string(),
          "XDG_CONFIG_HOME=" + (home_ / "config").string(),
          "PATH=/usr/bin:/bin",
          "TERM=dumb",
          "LANG=C"};
  // The sanitizers' settings, when the tests run under them.
  for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char *v = std::getenv(name)) env_.push_back(std::string(name) + "=" + v);
}

void ZsqlTest::TearDown() {
  std::error_code ec;
  // With an error code given, a failed removal is ignored instead of thrown.
  std::filesystem::remove_all(home_, ec);
}

Result ZsqlTest::run(const std::vector<std::string> &args, const std::string &input) {
  int in[2], out[2], err[2];
  EXPECT_EQ(::pipe(in), 0);
  EXPECT_EQ(::pipe(out), 0);
  EXPECT_EQ(::pipe(err), 0);
  const int pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    // The child must not keep the originals: with its own copy of in[1] open, it would never see
    // the end of its standard input. The parent closes its copies of the other ends for the same
    // reason.
    for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
    exec_zsql(args, env_, home_);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // Standard input is written from a thread of its own, so that a large
  // input and a large output never wait on each other.
  std::thread writer([fd = in[1], &input] {
    // The input is captured by reference, which holds because run() joins the thread before
    // returning. Ignoring SIGPIPE turns a program that exits without reading into a failed write,
    // which ends the loop. Closing the descriptor is what signals the end of input.
    std::size_t done = 0;
    ::signal(SIGPIPE, SIG_IGN);
    while (done < input.size()) {
      const ssize_t n = ::write(fd, input.data() + done, input.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
  });
  Result r;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open_count = 2;
  while (open_count > 0) {
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A closed pipe may report POLLHUP without POLLIN; the read then returns 0 and the stream is
      // retired.
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buf[65536];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n <= 0) {
        ::close(fds[i].fd);
        // poll skips negative descriptors, so the entry can stay and index 0 still means standard
        // output.
        fds[i].fd = -1;
        --open_count;
        continue;
      }
      (i == 0 ? r.out : r.err).append(buf, static_cast<std::size_t>(n));
    }
  }
  writer.join();
  r.status = wait_status(pid);
  return r;
}

std::optional<std::string> ZsqlTest::sqlite_value(const std::string &database,
                                                  const std::string &sql) {
  const auto file = server_dir() / (database + ".db");
  sqlite3 *db = nullptr;
  std::optional<std::string> value;
  // Opened read-only, so a missing database is an error here and is not created as an empty file.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt *st = nullptr;
    // Only the first column of the first row is used. No row at all and a NULL both count as test
    // failures and leave the result empty.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW && sqlite3_column_type(st, 0) != SQLITE_NULL)
      value = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    else
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db);
    sqlite3_finalize(st);
  } else {
    ADD_FAILURE() << "cannot open " << file;
  }
  sqlite3_close(db);
  return value;
}

Terminal::Terminal(const std::vector<std::string> &args, const std::vector<std::string> &env,
                   const std::filesystem::path &cwd, int rows) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = 100;
  pid_ = ::forkpty(&master_, nullptr, nullptr, &ws);
  if (pid_ == 0) exec_zsql(args, env, cwd);
  if (pid_ < 0) ADD_FAILURE() << "forkpty: " << std::strerror(errno);
}

Terminal::~Terminal() {
  // finish() sets pid_ to -1 once the child has been collected, so a number the system may have
  // given to another process is not signalled.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    wait_status(pid_);
  }
  if (master_ >= 0) ::close(master_);
}

void Terminal::type(const std::string &text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(master_, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void Terminal::pump(std::chrono::milliseconds wait) {
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return;
  char buf[4096];
  const ssize_t n = ::read(master_, buf, sizeof buf);
  // On Linux, once the program's side is closed poll returns at once and read fails, so without
  // the sleep callers would spin until their timeout.
  if (n > 0)
    seen_.append(buf, static_cast<std::size_t>(n));
  else  // the program closed the terminal: nothing comes any more
    std::this_thread::sleep_for(wait);
}

bool Terminal::wait_for(const std::string &text, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The search starts behind the last match, so waiting twice for the same prompt needs it to
    // appear twice. Text split over two reads is still found, because seen_ keeps everything.
    const auto at = seen_.find(text, consumed_);
    if (at != std::string::npos) {
      consumed_ = at + text.size();
      return true;
    }
    // Checked after the search, so text that has already arrived is found even with a timeout of
    // zero.
    if (std::chrono::steady_clock::now() >= until) return false;
    pump(std::chrono::milliseconds(50));
  }
}

int Terminal::finish() {
  // Reading on keeps the program from blocking on a full terminal.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until) {
    int status = 0;
    const int r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      // Picks up output still waiting in the terminal after the exit, without blocking if there is
      // none.
      pump(std::chrono::milliseconds(0));
      if (WIFSIGNALED(status))
        seen_ += "\n[killed by signal " + std::to_string(WTERMSIG(status)) + "]";
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    pump(std::chrono::milliseconds(50));
  }
  // The program is still running after 20 seconds. pid_ stays set, so the destructor kills and
  // collects it.
  return -1;
}

}  // namespace zsql::test
