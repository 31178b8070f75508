#pragma once
// Starting programs and talking to them through pipes.
//
// Two layers live here. The command-line text helpers and spawn_executable /
// wait_executable are the public free functions. Below them, vek_pipe_* and
// vek_child_* are the platform seam that VekProcess is built on; they are the
// only code that reaches the operating system's process and pipe calls.
//
// Threading: every function is reentrant. A pipe or process record is used by
// one thread at a time, except that one thread may read a pipe while another
// writes to a different pipe of the same child. Errors: all report by their
// result; nothing throws apart from std::bad_alloc.
#include <cstdint>
#include <string>
#include <vector>

// A time-out of this value waits without limit.
constexpr uint32_t VEK_WAIT_INFINITE = 0xFFFFFFFFu;

// Exit code reported for a child that was terminated on request.
constexpr uint32_t VEK_EXIT_TERMINATED = 0xFFFFFFFFu;

// Removes every double quote; wraps the rest in double quotes when it holds a
// space. Nothing else is escaped, so the result is for display and logging,
// not for a shell.
std::string escape_arg(const std::string& argument);
std::wstring escape_arg(const std::wstring& argument);

// Each argument through escape_arg, each followed by one space.
std::string make_cmdline(const std::vector<std::string>& arguments);
std::wstring make_cmdline(const std::vector<std::wstring>& arguments);

// Splits command-line text: a double quote toggles quoting and is dropped, a
// space outside quotes ends an argument (also an empty one), and a trailing
// argument is kept only when it is not empty.
std::vector<std::string> unescape_cmdline(const std::string& text);
std::vector<std::wstring> unescape_cmdline(const std::wstring& text);

struct vek_child;
using vek_process_handle = vek_child*;

// Starts arguments[0] (a path; no search of PATH) with the whole list as its
// arguments, given to the program as a list: no shell sees them. The child
// shares the caller's standard streams and nothing else. Does not wait.
// False, with *process null, when the program could not be started.
bool spawn_executable(const std::vector<std::string>& arguments, vek_process_handle* process);

// Waits up to timeout_ms for the child. 2: still running (the handle stays
// valid). 1: ended; the exit code is stored when exit_code is not null
// (VEK_EXIT_TERMINATED also when the wait itself failed) and the handle is
// released.
int wait_executable(vek_process_handle process, uint32_t* exit_code, uint32_t timeout_ms);

// ---- platform seam -------------------------------------------------------

// What this platform calls the error codes that the calls below report, for
// messages that quote one: "GetLastError()" on Windows, "errno" on POSIX.
const char* vek_error_code_name();

struct vek_pipe_end;
using vek_pipe = vek_pipe_end*;  // null is "none"

// Both ends are kept from the children that later programs start, apart from
// an end handed to vek_child_start. False when the platform has no pipe left;
// *error gets its code.
bool vek_pipe_create(vek_pipe* read_end, vek_pipe* write_end, int* error);
// Null is ignored.
void vek_pipe_close(vek_pipe pipe);

// Waits up to timeout_ms for bytes and reads at most length of them.
// Result: 0 bytes read (*got > 0), 1 error (*error set), 2 nothing arrived in
// time, 3 the writing side is closed and everything has been read.
int vek_pipe_read(vek_pipe pipe, void* buffer, uint32_t length, uint32_t* got, uint32_t timeout_ms, int* error);
// Writes every byte, waiting while the pipe is full. A reader that has gone
// away is a failure with its code in *error, never a signal.
bool vek_pipe_write(vek_pipe pipe, const void* buffer, uint32_t length, int* error);

// Starts arguments[0] with the list as its arguments. A null pipe gives the
// child an empty input or a discarding output in that place; a pipe given
// here becomes the child's standard stream. The child inherits no other
// descriptor of the caller. False with *error set when it could not start.
bool vek_child_start(const std::vector<std::string>& arguments, vek_pipe child_stdin, vek_pipe child_stdout,
                     vek_pipe child_stderr, vek_process_handle* process, int* error);
// As vek_child_start, but the child keeps the caller's standard streams.
bool vek_child_start_inherit(const std::vector<std::string>& arguments, vek_process_handle* process, int* error);
// 0: the wait failed. 1: the child has ended, *exit_code set (may be null).
// 2: still running after timeout_ms. The record stays valid in every case.
// A child that ended through a signal reports VEK_EXIT_TERMINATED if it was
// terminated by vek_child_terminate, otherwise 128 plus the signal number.
int vek_child_wait(vek_process_handle process, uint32_t* exit_code, uint32_t timeout_ms);
// Ends the child at once. True if the platform accepted the request.
bool vek_child_terminate(vek_process_handle process);
// Frees the record. A child still running goes on running on its own; one
// that has already ended is reaped. Null is ignored.
void vek_child_release(vek_process_handle process);
