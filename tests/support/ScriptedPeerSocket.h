#pragma once
// The socket calls under ScriptedPeer, RefusingPort and HeldUdpPort
// (ScriptedPeer.cpp holds what they do with them, once): one call each,
// in ScriptedPeer_posix.cpp and ScriptedPeer_win.cpp.
#include <cstddef>

namespace korvid_test {
namespace peer_socket {

// Whether fd has something to read (or has been closed) within timeout_ms.
bool WaitReadable(int fd, int timeout_ms);
// Bytes read (0: the peer closed; below 0: failed, see WasReset).
int Receive(int fd, char* buffer, size_t size);
// Bytes sent; 0 or less when the connection failed.
int SendSome(int fd, const char* data, size_t size);
// Whether the last failed Receive failed because the peer reset the
// connection (an abortive close).
bool WasReset();
// Closes fd when it is open, and marks it closed.
void Close(int& fd);

}  // namespace peer_socket
}  // namespace korvid_test
