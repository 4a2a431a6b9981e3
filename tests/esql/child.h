// child.h: runs part of a test in a child process (a writer to kill, a
// second process holding a lock, a process with lowered resource limits)
// and reads what it reports through a pipe.
#ifndef ZERK2_TESTS_ESQL_CHILD_H
#define ZERK2_TESTS_ESQL_CHILD_H

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace esql_test {

// A child started with fork: body(fd) writes its reports to fd and returns
// the exit code.  The parent must hold no open database while forking
// (SQLite handles do not survive a fork); the child never returns into the
// test.
class Child {
 public:
  template <class F>
  explicit Child(F body) {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(fds[0]);
      int code = body(fds[1]);
      ::_exit(code);
    }
    ::close(fds[1]);
    fd_ = fds[0];
  }
  Child(const Child &) = delete;
  Child &operator=(const Child &) = delete;
  ~Child() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      wait();
    }
    if (fd_ >= 0) ::close(fd_);
  }

  // Reads one report; false at the end of the child's output.
  bool read(int32_t &value) {
    std::size_t got = 0;
    auto *p = reinterpret_cast<char *>(&value);
    while (got < sizeof value) {
      ssize_t n = ::read(fd_, p + got, sizeof value - got);
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
    return true;
  }
  std::vector<int32_t> read_all() {
    std::vector<int32_t> out;
    int32_t v = 0;
    while (read(v)) out.push_back(v);
    return out;
  }
  void kill() { ::kill(pid_, SIGKILL); }
  // The exit code, or 128 + the signal that ended the child.
  int wait() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool waited_ = false;
};

// Writes one report from inside a child.
inline void report(int fd, int32_t value) {
  if (::write(fd, &value, sizeof value) != static_cast<ssize_t>(sizeof value)) ::_exit(99);
}

}  // namespace esql_test

#endif
