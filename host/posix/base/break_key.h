// The break key on Linux: SIGINT noted, and handed to the program where a
// system call begins or ends.
#pragma once

namespace posix {

// True once the break key has been noted. The program ends at the next system
// call after a break, so the record is never cleared.
bool break_noted();

// Notes the break key as the SIGINT handler does, for a Ctrl-C that reached a
// read as a byte because the terminal does not turn it into a signal.
void note_break_key();

// After a break, ends the process by SIGINT's default action, as a Linux
// command stopped by Ctrl-C ends, so that a shell running it stops its loop or
// script too. A Ctrl-C read as a key is first sent to the terminal's
// foreground group, as the terminal's interrupt key would have been, since a
// shell stops only for an interrupt it got itself. Returns when there was no
// break, or when the parent set SIGINT to be ignored.
void end_as_interrupted();

// Sets the handler of a signal, with sigaction's flags.
void install_signal(int signal_number, void (*handler)(int), int flags);
// The same, unless the parent set the signal to be ignored (nohup, a
// background job), which stays so; false then.
bool install_signal_unless_ignored(int signal_number, void (*handler)(int), int flags);

}  // namespace posix
