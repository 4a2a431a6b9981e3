/*
 * Latches Ctrl-C in a flag and mirrors it as a byte in a non-blocking pipe, so that code can test
 * the flag or poll the descriptor.
 */
#include "tools/zsql/interrupt.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace zsql {

namespace {
volatile std::sig_atomic_t g_interrupted = 0;
int g_pipe[2] = {-1, -1};

extern "C" void on_interrupt(int) {
  g_interrupted = 1;
  if (g_pipe[1] >= 0) {
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &c, 1);
  }
}
}  // namespace

void catch_interrupts() {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
}

// The flag is cleared before the pipe is drained: a Ctrl-C landing between the two may lose its
// byte but keeps its flag.
bool take_interrupt() {
  const bool was = g_interrupted != 0;
  g_interrupted = 0;
  if (was) drain_interrupt_fd();
  return was;
}

bool interrupted() { return g_interrupted != 0; }

int interrupt_fd() { return g_pipe[0]; }

void drain_interrupt_fd() {
  char buf[64];
  while (g_pipe[0] >= 0 && ::read(g_pipe[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace zsql
