// Sockets on Windows: Winsock started as the program starts it, its error
// texts, and TCP and UDP over 127.0.0.1 against peers made here with plain
// Winsock calls, independent of the code under test.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <winsock2.h>
#include <windows.h>

#include <string>

#include "vek/net/VekClientFactory.h"
#include "vek/net/VekUdp.h"
#include "vek/net/VekUdpReceiver.h"
#include "vek/net/VekUdpSender.h"
#include "vek/net/vek_net.h"
#include "vek/streams/INonblockingStream.h"

namespace {

// Winsock for the whole test, as start-up and shutdown give it to the program.
class WinsockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, net_init()); }
    void TearDown() override { net_shutdown(); }
};

// A socket of the test's own on 127.0.0.1 with an ephemeral port.
class LoopbackSocket {
public:
    LoopbackSocket(int type, bool listening) {
        s_ = ::socket(AF_INET, type, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int len = sizeof(a);
        if (s_ == INVALID_SOCKET || ::bind(s_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
            ::getsockname(s_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || (listening && ::listen(s_, 4) != 0)) {
            ADD_FAILURE() << "loopback socket: " << ::WSAGetLastError();
        }
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackSocket() {
        if (conn_ != INVALID_SOCKET) ::closesocket(conn_);
        if (s_ != INVALID_SOCKET) ::closesocket(s_);
    }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    uint16_t port() const { return port_; }
    SOCKET Accept() {
        conn_ = ::accept(s_, nullptr, nullptr);
        return conn_;
    }
    void CloseConnection() {
        ::closesocket(conn_);
        conn_ = INVALID_SOCKET;
    }
    void SendTo(const std::string& bytes, uint16_t port) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ASSERT_EQ(static_cast<int>(bytes.size()), ::sendto(s_, bytes.data(), static_cast<int>(bytes.size()), 0,
                                                           reinterpret_cast<sockaddr*>(&to), sizeof(to)));
    }

private:
    SOCKET s_ = INVALID_SOCKET;
    SOCKET conn_ = INVALID_SOCKET;
    uint16_t port_ = 0;
};

// A UDP port on 127.0.0.1 that was free a moment ago.
uint16_t FreeUdpPort() {
    LoopbackSocket probe(SOCK_DGRAM, false);
    return probe.port();
}

TEST_F(WinsockTest, ErrorTextNamesWinsockAndTheSystemsWords) {
    net_SetLastError(WSAECONNREFUSED);
    const std::string text = net_GetLastErrorStr();
    EXPECT_EQ(0u, text.rfind("Winsock error 10061: ", 0)) << text;
    EXPECT_GT(text.size(), std::string("Winsock error 10061: ").size());
    EXPECT_NE('\n', text.back());
    // A code the system has no words for gives the number alone.
    net_SetLastError(-7);
    EXPECT_EQ("Winsock error -7", net_GetLastErrorStr());
}

TEST_F(WinsockTest, LookupGivesDottedDecimal) {
    std::string address = "stale";
    ASSERT_TRUE(net_nslookup("127.0.0.1", address));
    EXPECT_EQ("127.0.0.1", address);
    EXPECT_FALSE(net_nslookup(nullptr, address));
    EXPECT_EQ("", address);
    // Four plain decimal numbers only: the shorter, octal and hexadecimal
    // forms that inet_addr takes name other addresses than they seem to.
    uint32_t a = 0;
    EXPECT_TRUE(net_inet_addr("127.255.255.254", &a));
    const auto* bytes = reinterpret_cast<const uint8_t*>(&a);
    EXPECT_EQ(bytes[0], 127);  // most significant byte first, as on the wire
    EXPECT_EQ(bytes[3], 254);
    for (const char* text :
         {"not an address", "127.1", "127.0.0", "0x7f.0.0.1", "127.0.0.01", "256.0.0.1", "1.2.3.4.5", "1.2.3.4 ", ""}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(net_inet_addr(text, &a));
    }
}

TEST_F(WinsockTest, SelectOnAnIdleSocketTimesOutAndRefusesUnknownKinds) {
    const vek_socket s = net_socket_udp();
    ASSERT_NE(VEK_INVALID_SOCKET, s);
    ASSERT_TRUE(net_bind(s, net_make_addr(htonl(INADDR_LOOPBACK), 0)));
    EXPECT_EQ(0, better_select(s, SELECT_READ, 0));
    EXPECT_EQ(-1, better_select(s, static_cast<select_type>(3), 0));
    EXPECT_EQ(-1, better_select(VEK_INVALID_SOCKET, SELECT_READ, 0));
    net_close(s);
}

// A refusal shows in the exceptional set only; the wait for the connect
// still hears of it within its time instead of running the time out.
TEST_F(WinsockTest, RefusedConnectAnswersOne) {
    LoopbackSocket bound(SOCK_STREAM, false);
    auto client = VekClientFactory::CreateInstance();
    EXPECT_EQ(1, client->connect_to_host("127.0.0.1", bound.port(), 20000));
    EXPECT_EQ(nullptr, client->get_socket_safe());
    EXPECT_EQ(1, client->connect_and_wait("127.0.0.1", bound.port()));
}

TEST_F(WinsockTest, StreamMovesBytesBothWaysAndSeesTheClose) {
    LoopbackSocket server(SOCK_STREAM, true);
    auto client = VekClientFactory::CreateInstance();
    ASSERT_EQ(0, client->connect_and_wait("127.0.0.1", server.port()));
    const SOCKET peer = server.Accept();
    ASSERT_NE(INVALID_SOCKET, peer);
    auto stream = client->get_stream();
    ASSERT_EQ(5u, stream->Write("hello", 5, 5000));
    char buffer[16] = {};
    ASSERT_EQ(5, ::recv(peer, buffer, sizeof buffer, 0));
    EXPECT_EQ("hello", std::string(buffer, 5));
    ASSERT_EQ(3, ::send(peer, "abc", 3, 0));
    EXPECT_EQ(3u, stream->Read(buffer, sizeof buffer, 5000));
    EXPECT_EQ("abc", std::string(buffer, 3));
    EXPECT_EQ(0u, stream->Read(buffer, sizeof buffer, 0));
    EXPECT_EQ(STREAM_MSG_TIMEOUT, stream->GetLastMsg());
    server.CloseConnection();
    EXPECT_EQ(0u, stream->Read(buffer, sizeof buffer, 5000));
    EXPECT_EQ(STREAM_MSG_CLOSED, stream->GetLastMsg());
}

TEST_F(WinsockTest, ReceiverTellsDatagramsEmptyOnesTooLongOnesAndSilence) {
    const uint16_t port = FreeUdpPort();
    LoopbackSocket probe(SOCK_DGRAM, false);
    auto receiver = VekUdpReceiver::GetInstance(port);
    ASSERT_NE(nullptr, receiver);
    std::string data, sender;
    EXPECT_EQ(NET_RESULT_TIMEOUT, receiver->RecvPacket(data, sender, 20));
    auto sender_endpoint = VekUdpSender::GetInstance(port, "127.0.0.1", false);
    ASSERT_NE(nullptr, sender_endpoint);
    ASSERT_TRUE(sender_endpoint->SendPacket("board says hi"));
    EXPECT_EQ(NET_RESULT_DONE, receiver->RecvPacket(data, sender, 5000));
    EXPECT_EQ("board says hi", data);
    EXPECT_EQ("127.0.0.1", sender);
    probe.SendTo("", port);
    EXPECT_EQ(NET_RESULT_CLOSED, receiver->RecvPacket(data, sender, 5000));
    probe.SendTo(std::string(2000, 'x'), port);
    EXPECT_EQ(NET_RESULT_ERROR, receiver->RecvPacket(data, sender, 5000));
    // The port is held: a second receiver cannot have it.
    EXPECT_EQ(nullptr, VekUdpReceiver::GetInstance(port));
}

// A datagram to a port where nobody listens must not cost the two-way
// endpoint its next receive (the system would report the ICMP answer).
TEST_F(WinsockTest, SendingIntoTheVoidDoesNotBreakTheNextReceive) {
    const uint16_t nobody = FreeUdpPort();
    const uint16_t port = FreeUdpPort();
    auto udp = VekUdp::GetInstance(port, false);
    ASSERT_NE(nullptr, udp);
    udp->SendPacketToEx("into the void", "127.0.0.1", nobody);
    udp->SendPacketToEx("to myself", "127.0.0.1", port);
    std::string data;
    EXPECT_EQ(NET_RESULT_DONE, udp->RecvPacket(data));
    EXPECT_EQ("to myself", data);
}

}  // namespace
