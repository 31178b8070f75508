#pragma once
// IPv4 sockets behind C-style functions: the process-wide last network error,
// a wait on one socket with a time-out (better_select), transfers that wait at
// most a given time and say how they ended (net_result), and the few socket
// calls that the TCP client and the UDP endpoints are built from.
//
// Errors: nothing here throws (apart from std::bad_alloc). Every function
// reports by its result; a platform failure is also stored as the last
// network error, which is shared by all threads and only meaningful right
// after the failing call.
// Threading: a socket is used by one thread at a time; the functions keep no
// state apart from the last network error.
// A send never raises SIGPIPE: a peer that hangs up shows as an error result.
#include <cstdint>
#include <string>

// A socket as the rest of the program sees it; all ones is "no socket".
using vek_socket = uint32_t;
constexpr vek_socket VEK_INVALID_SOCKET = 0xFFFFFFFFu;

// How one transfer ended.
enum net_result : int32_t {
    NET_RESULT_DONE = 0,     // at least one byte moved
    NET_RESULT_ERROR = 1,    // the platform error is stored as last network error
    NET_RESULT_TIMEOUT = 2,  // not ready in time, or the send would block
    NET_RESULT_CLOSED = 3,   // the peer closed the connection
};

// What better_select waits for. A failed non-blocking connect shows as the
// exceptional condition.
enum select_type : int32_t {
    SELECT_READ = 0,
    SELECT_WRITE = 1,
    SELECT_EXCEPT = 2,
};

// An IPv4 socket address, platform-neutral. port and addr are in network byte
// order, as on the wire.
struct net_addr_ipv4 {
    uint16_t family = 0;  // NET_AF_INET once filled in
    uint16_t port = 0;
    uint32_t addr = 0;
};
constexpr uint16_t NET_AF_INET = 2;

// Builds an IPv4 address from a host-order port and an address already in
// network order.
net_addr_ipv4 net_make_addr(uint32_t addr_network_order, uint32_t port);

// --- The sockets layer ---

// Starts the sockets layer (Winsock, asking for version 1.1, on Windows;
// nothing on POSIX) and answers the platform's result, 0 on success. Called
// once at start; net_shutdown stops the layer at exit. Each net_init that
// succeeded is matched by one net_shutdown.
int32_t net_init();
void net_shutdown();

void net_SetLastError(int32_t code);
int32_t net_GetLastError();
// "Winsock error " (on POSIX "Socket error ") and the last network error in
// decimal, then ": " and the platform's text for it when there is one.
std::string net_GetLastErrorStr();
// Whether the last network error says the address and port are held by
// another socket (EADDRINUSE, WSAEADDRINUSE).
bool net_LastErrorIsAddressInUse();

// Closes the socket; a failure is stored as the last network error.
void net_close(vek_socket socket);

// The address as dotted decimal text, e.g. "127.0.0.1".
std::string GetIpFromSocket(const net_addr_ipv4& address);

// Resolves name (a host name or dotted address) to the first IPv4 address of
// the result, written to address as dotted decimal. address is cleared first;
// false when the name does not resolve.
bool net_nslookup(const char* name, std::string& address);

// Dotted decimal text to an address in network order; false when the text is
// not an IPv4 address.
bool net_inet_addr(const char* text, uint32_t* addr_network_order);

// Above 0 when the socket is ready for `type`, 0 on time-out, below 0 on
// error (also for an unknown type or no socket).
int32_t better_select(vek_socket socket, select_type type, uint32_t timeout_ms);

// One send of up to `length` bytes once the socket is writable; *count gets
// the bytes sent (maybe fewer than asked). A null count or a length of 0 or
// less gives NET_RESULT_ERROR.
net_result net_send(vek_socket socket, const void* data, int32_t length, int32_t* count, uint32_t timeout_ms);
// One receive of up to `size` bytes once the socket is readable. count may be
// null. A size of 0 or less gives NET_RESULT_ERROR.
net_result net_receive(vek_socket socket, void* buffer, int32_t size, int32_t* count, uint32_t timeout_ms);

// --- Socket calls under the TCP client and the UDP endpoints ---
// Each answers VEK_INVALID_SOCKET / false / -1 on failure, with the platform
// error stored as the last network error.

vek_socket net_socket_tcp();
vek_socket net_socket_udp();
bool net_set_nonblocking(vek_socket socket);
bool net_set_broadcast(vek_socket socket);
bool net_bind(vek_socket socket, const net_addr_ipv4& address);

// Starts a connect on a non-blocking socket.
enum net_connect_start_result : int32_t {
    NET_CONNECT_DONE = 0,         // connected at once
    NET_CONNECT_FAILED = 1,       // refused at once
    NET_CONNECT_IN_PROGRESS = 2,  // wait for the socket to become writable
};
net_connect_start_result net_connect_start(vek_socket socket, const net_addr_ipv4& address);
// After a pending connect made the socket writable: true when it is now
// connected, false when the connect failed (its error is stored).
bool net_connect_succeeded(vek_socket socket);

// One datagram; the platform's result: bytes sent, or -1.
int32_t net_sendto(vek_socket socket, const void* data, int32_t length, const net_addr_ipv4& to);
// One datagram into buffer; the byte count, or -1. A datagram longer than
// size is dropped and fails. from may be null.
int32_t net_recvfrom(vek_socket socket, void* buffer, int32_t size, net_addr_ipv4* from);
