#pragma once
// What a program run from a terminal or a script needs of its console: to
// notice the user's interrupt (Ctrl+C, or a polite kill) so that it can stop
// its work cleanly instead of being cut off, and to know whether an output
// stream is a terminal or a pipe.
//
// Threading: vek_console_catch_interrupts is called once, at start, before
// any thread runs; vek_console_interrupted may be asked from any thread.
// Errors: nothing throws; what cannot be done is reported by the result.

enum vek_console_stream : int {
    VEK_CONSOLE_STDOUT = 1,
    VEK_CONSOLE_STDERR = 2,
};

// From now on an interrupt (POSIX: SIGINT, SIGTERM, SIGHUP; Windows: Ctrl+C,
// Ctrl+Break, closing the console) no longer ends the process at once but
// only raises the flag below. A second interrupt ends the process as the
// system would have, for a program that does not listen. False when the
// handler could not be installed.
bool vek_console_catch_interrupts();

// True once an interrupt has arrived.
bool vek_console_interrupted();

// True when the stream is an interactive terminal (a console window), not a
// file or a pipe.
bool vek_console_is_terminal(vek_console_stream stream);
