// Ctrl-C in an interactive session: it drops the line being typed, stops a
// result being printed and a LOAD or UNLOAD under way (the load is rolled
// back), and never ends the shell.
//
// A signal can only leave a flag behind; this is that one flag, set by the
// handler and taken by the session at the points where work can stop, and
// the pipe through which the handler wakes a read at the prompt.
#ifndef ZERK2_TOOLS_ZSQL_INTERRUPT_H
#define ZERK2_TOOLS_ZSQL_INTERRUPT_H

namespace zsql {

// Installs the SIGINT handler (without SA_RESTART, so that a read at the
// prompt returns).
void catch_interrupts();
// Whether Ctrl-C came since the last take; clears the flag.
bool take_interrupt();
// Whether Ctrl-C came, leaving the flag set.
bool interrupted();
// A descriptor that turns readable when Ctrl-C comes (the handler writes to
// a pipe), so that a read waiting for input can wait for both; -1 before
// catch_interrupts.  drain_interrupt_fd empties it.
int interrupt_fd();
void drain_interrupt_fd();

}  // namespace zsql

#endif  // ZERK2_TOOLS_ZSQL_INTERRUPT_H
