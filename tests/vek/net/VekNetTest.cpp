#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/ScriptedPeer.h"
#include "vek/net/IVekClient.h"
#include "vek/streams/NonblockingStreamTester.h"
#include "vek/net/VekClientFactory.h"
#include "vek/net/VekNetStream.h"
#include "vek/net/VekNetStreamFactory.h"
#include "vek/net/vek_client.h"
#include "vek/net/vek_net.h"

namespace {

using korvid_test::RefusingPort;
using korvid_test::ScriptedPeer;

// A client connected to a peer that has accepted it.
struct Connection {
    std::shared_ptr<IVekClient> client = VekClientFactory::CreateInstance();
    std::shared_ptr<INonblockingStream> stream;

    // Connecting before accepting works on one thread because the system completes the handshake
    // for a listening socket by itself. The ASSERT macros need a void function and leave only this
    // one, so after a failure stream is still null.
    void ConnectTo(ScriptedPeer& peer) {
        ASSERT_EQ(client->connect_and_wait("127.0.0.1", peer.port()), 0);
        ASSERT_TRUE(peer.Accept());
        stream = client->get_stream();
    }
    // Gives the bare handle, which keeps nothing open: it is good only while the client or the
    // stream holds the socket. The client must be connected, since get_socket_safe is null
    // otherwise.
    vek_socket Socket() const { return client->get_socket_safe()->GetSocket(); }
};

// TCP may deliver the bytes in pieces, so reads are joined until n have come or one does not end
// as done. The result can be shorter than n, or longer if the peer sent more.
std::string ReadAll(INonblockingStream& stream, size_t n) {
    std::string got;
    char buffer[256];
    while (got.size() < n) {
        const uint32_t count = stream.Read(buffer, sizeof(buffer), 5000);
        if (stream.GetLastMsg() != STREAM_MSG_DONE) break;
        got.append(buffer, count);
    }
    return got;
}

TEST(VekNetTest, InitAndShutdownAreHarmless) {
    EXPECT_EQ(net_init(), 0);
    EXPECT_EQ(net_init(), 0);
    net_shutdown();
    net_shutdown();
}

TEST(VekNetTest, AddressesPrintAsDottedDecimal) {
    uint32_t addr = 0;
    ASSERT_TRUE(net_inet_addr("127.0.255.7", &addr));
    const net_addr_ipv4 a = net_make_addr(addr, 2023);
    EXPECT_EQ(GetIpFromSocket(a), "127.0.255.7");
    EXPECT_EQ(a.family, NET_AF_INET);
    // Looking at single bytes makes the check independent of the machine's own byte order.
    const auto* port = reinterpret_cast<const uint8_t*>(&a.port);
    EXPECT_EQ(port[0], 0x07);  // 2023 = 0x07E7, most significant byte first
    EXPECT_EQ(port[1], 0xE7);
    EXPECT_FALSE(net_inet_addr("127.0.0", &addr));
    EXPECT_FALSE(net_inet_addr("host", &addr));
}

TEST(VekNetTest, LookupGivesFirstIpv4AddressOrClearsOnFailure) {
    // The old content shows that a failed lookup empties the string and does not merely leave it
    // alone.
    std::string address = "stale";
    ASSERT_TRUE(net_nslookup("127.0.0.1", address));
    EXPECT_EQ(address, "127.0.0.1");
    ASSERT_TRUE(net_nslookup("localhost", address));
    EXPECT_EQ(address, "127.0.0.1");
    EXPECT_FALSE(net_nslookup("no-such-host.invalid", address));
    EXPECT_EQ(address, "");
}

TEST(VekNetTest, SelectWaitsForTheRightCondition) {
    ScriptedPeer peer;
    Connection c;
    c.ConnectTo(peer);
    const vek_socket s = c.Socket();
    // With no time to wait this only asks for the present state: a new connection has nothing to
    // read but has room to write. Zero means not ready, and -1 a request that cannot be carried
    // out.
    EXPECT_EQ(better_select(s, SELECT_READ, 0), 0);
    EXPECT_GT(better_select(s, SELECT_WRITE, 0), 0);
    EXPECT_EQ(better_select(s, static_cast<select_type>(3), 0), -1);
    EXPECT_EQ(better_select(VEK_INVALID_SOCKET, SELECT_READ, 0), -1);
    ASSERT_TRUE(peer.Send("x"));
    EXPECT_GT(better_select(s, SELECT_READ, 5000), 0);
}

TEST(VekNetTest, SendRefusesNothingToSendAndMissingCount) {
    ScriptedPeer peer;
    Connection c;
    c.ConnectTo(peer);
    // Starts at 99 so that the zero below proves the count is written even when the send is
    // refused.
    int32_t count = 99;
    EXPECT_EQ(net_send(c.Socket(), "abc", 0, &count, 0), NET_RESULT_ERROR);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(net_send(c.Socket(), "abc", 3, nullptr, 0), NET_RESULT_ERROR);
    EXPECT_EQ(net_receive(c.Socket(), &count, 0, nullptr, 0), NET_RESULT_ERROR);
    // The send without a count was refused before any byte left, so the peer still has nothing
    // after 50 ms.
    EXPECT_EQ(peer.ReadBytes(1, 50), "");
}

TEST(VekNetTest, ReceiveWithNothingWaitingTimesOut) {
    ScriptedPeer peer;
    Connection c;
    c.ConnectTo(peer);
    char b;
    int32_t count = 5;
    EXPECT_EQ(net_receive(c.Socket(), &b, 1, &count, 10), NET_RESULT_TIMEOUT);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(c.stream->Read(&b, 1, 0), 0u);
    EXPECT_EQ(c.stream->GetLastMsg(), STREAM_MSG_TIMEOUT);
    EXPECT_FALSE(c.stream->IsReadByteWaiting());
}

TEST(VekNetTest, StreamCarriesBytesBothWays) {
    ScriptedPeer peer;
    Connection c;
    c.ConnectTo(peer);
    EXPECT_EQ(c.stream->GetLastMsg(), STREAM_MSG_ERROR);  // no transfer yet
    EXPECT_EQ(c.stream->Write("ping", 4, 5000), 4u);
    EXPECT_EQ(c.stream->GetLastMsg(), STREAM_MSG_DONE);
    EXPECT_EQ(peer.ReadBytes(4), "ping");
    ASSERT_TRUE(peer.Send("pong"));
    // Even on one machine the bytes take a moment to arrive, and IsReadByteWaiting takes no time
    // limit, so the wait comes first.
    ASSERT_GT(better_select(c.Socket(), SELECT_READ, 5000), 0);
    EXPECT_TRUE(c.stream->IsReadByteWaiting());
    EXPECT_EQ(ReadAll(*c.stream, 4), "pong");
}

TEST(VekNetTest, PeerCloseReadsAsStatusThree) {
    ScriptedPeer peer;
    Connection c;
    c.ConnectTo(peer);
    peer.CloseConnection();
    char b;
    int32_t count = 0;
    EXPECT_EQ(net_receive(c.Socket(), &b, 1, &count, 5000), NET_RESULT_CLOSED);
    // The close is not used up by the receive above; later reads report it again.
    EXPECT_EQ(c.stream->Read(&b, 1, 5000), 0u);
    EXPECT_EQ(c.stream->GetLastMsg(), STREAM_MSG_CLOSED);
}

// Writing to a connection the peer has dropped must fail the send, not kill
// the process with SIGPIPE.
TEST(VekNetTest, SendToHungUpPeerFailsWithoutSignal) {
    ScriptedPeer peer;
    Connection c;
    c.ConnectTo(peer);
    peer.CloseConnection();
    net_result r = NET_RESULT_DONE;
    // The first send may well succeed, because the system takes the bytes before the peer's reset
    // comes back. Only a later send fails, hence the loop with short pauses.
    for (int i = 0; i < 200 && r != NET_RESULT_ERROR; ++i) {
        int32_t count = 0;
        r = net_send(c.Socket(), "data", 4, &count, 1000);
        if (r != NET_RESULT_ERROR) better_select(c.Socket(), SELECT_READ, 10);
    }
    EXPECT_EQ(r, NET_RESULT_ERROR);
    EXPECT_NE(net_GetLastError(), 0);
}

TEST(VekNetTest, StreamKeepsSocketOpenAfterClientLetsGo) {
    ScriptedPeer peer;
    Connection c;
    c.ConnectTo(peer);
    static_cast<vek_client*>(c.client.get())->disconnect();
    EXPECT_EQ(c.client->get_socket_safe(), nullptr);
    EXPECT_EQ(c.stream->Write("still", 5, 5000), 5u);
    EXPECT_EQ(peer.ReadBytes(5), "still");
    EXPECT_FALSE(peer.SeesClose(20));
    // The stream was the last holder, so the socket closes here and not at the disconnect above.
    c.stream.reset();
    EXPECT_TRUE(peer.SeesClose());
}

TEST(VekNetTest, NewConnectLetsGoOfThePreviousConnection) {
    ScriptedPeer first, second;
    Connection c;
    c.ConnectTo(first);
    // This stream would keep the first socket open past the new connect, and the first peer would
    // then see no close.
    c.stream.reset();
    ASSERT_EQ(c.client->connect_and_wait("127.0.0.1", second.port()), 0);
    EXPECT_TRUE(first.SeesClose());
}

TEST(VekNetTest, RefusedConnectFailsAndLeavesNoPresenter) {
    RefusingPort refusing;
    auto client = VekClientFactory::CreateInstance();
    const int32_t answer = client->connect_to_host("127.0.0.1", refusing.port(), 5000);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(client->get_socket_safe(), nullptr);
    // With no connect under way the answer is 1, not 2, so a loop that waits while it gets 2 comes
    // to an end.
    EXPECT_EQ(client->wait_connect(0), 1);
    EXPECT_EQ(client->connect_and_wait("127.0.0.1", refusing.port()), 1);
}

// The refusal may arrive after the first wait: then the first answer is 2 and
// a later wait_connect gives 1.
TEST(VekNetTest, RefusalSeenByLaterWaitWhenNotInTime) {
    RefusingPort refusing;
    auto client = VekClientFactory::CreateInstance();
    int32_t answer = client->connect_to_host("127.0.0.1", refusing.port(), 0);
    // With no waiting time both 1 and 2 are right, depending on how fast the refusal comes; only 0
    // would be wrong.
    ASSERT_NE(answer, 0);
    for (int i = 0; i < 100 && answer == 2; ++i) answer = client->wait_connect(50);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(client->get_socket_safe(), nullptr);
}

TEST(VekNetTest, UnresolvableHostFailsAndDropsOldConnection) {
    ScriptedPeer peer;
    Connection c;
    c.ConnectTo(peer);
    c.stream.reset();
    // The old connection goes even though the new name never gets as far as a connect.
    EXPECT_EQ(c.client->connect_to_host("no-such-host.invalid", 80, 100), 1);
    EXPECT_EQ(c.client->get_socket_safe(), nullptr);
    EXPECT_TRUE(peer.SeesClose());
}

TEST(VekNetTest, PortOutsideTheTcpRangeFails) {
    auto client = VekClientFactory::CreateInstance();
    // Cut to 16 bits, 65616 would be port 80 and -1 would be port 65535, so an unchecked value
    // would reach a real port.
    EXPECT_EQ(client->connect_to_host("127.0.0.1", 65536 + 80, 100), 1);
    EXPECT_EQ(client->connect_to_host("127.0.0.1", -1, 100), 1);
}

// A listener whose accept queue is full drops new handshakes, so a connect
// stays under way until the queue has room again.
TEST(VekNetTest, PendingConnectCompletesOnceThePeerAccepts) {
    ScriptedPeer peer(0);
    // Declared outside the loop so that the connections made first stay open and keep their places
    // in the queue.
    std::shared_ptr<IVekClient> fillers[4];
    auto client = VekClientFactory::CreateInstance();
    int32_t answer = 0;
    for (auto& f : fillers) {
        f = VekClientFactory::CreateInstance();
        answer = f->connect_to_host("127.0.0.1", peer.port(), 200);
        if (answer == 2) {
            client = f;
            break;
        }
    }
    if (answer != 2) GTEST_SKIP() << "this system completes handshakes on a full accept queue";
    EXPECT_EQ(client->wait_connect(0), 2);
    // Unlike after a refusal, the socket is already there while the connect is under way.
    ASSERT_NE(client->get_socket_safe(), nullptr);
    // Take the waiting connections off the queue until ours gets through.
    for (int i = 0; i < 100 && answer == 2; ++i) {
        // The result is ignored, as there may be nothing to take yet. A dropped handshake is sent
        // again only after a pause of about a second, so several rounds can pass before the answer
        // changes.
        peer.Accept(0);
        answer = client->wait_connect(100);
    }
    EXPECT_EQ(answer, 0);
}

TEST(VekNetTest, ChangeSocketMovesATcpStreamOnly) {
    ScriptedPeer a, b;
    Connection ca, cb;
    ca.ConnectTo(a);
    cb.ConnectTo(b);
    EXPECT_TRUE(VekNetStreamFactory::ChangeSocket(ca.stream.get(), cb.Socket()));
    EXPECT_EQ(ca.stream->Write("moved", 5, 5000), 5u);
    EXPECT_EQ(b.ReadBytes(5), "moved");
    // Nothing may reach the old peer, which shows that the stream was moved and does not write to
    // both.
    EXPECT_EQ(a.ReadBytes(1, 20), "");

    const char data[] = "x";
    auto tester = NonblockingStreamTester::GetInstance(data, 1);
    // Another kind of stream has no socket to exchange, and the call says so by returning false.
    EXPECT_FALSE(VekNetStreamFactory::ChangeSocket(tester.get(), cb.Socket()));
}

TEST(VekNetTest, StreamOverBareSocketDoesNotOwnIt) {
    ScriptedPeer peer;
    Connection c;
    c.ConnectTo(peer);
    auto bare = VekNetStream::CreateInstance(c.Socket());
    EXPECT_EQ(bare->Write("abc", 3, 5000), 3u);
    // Made from the handle alone, this stream must leave the socket open when it goes; otherwise
    // the write through c.stream below would fail.
    bare.reset();
    EXPECT_EQ(peer.ReadBytes(3), "abc");
    EXPECT_EQ(c.stream->Write("def", 3, 5000), 3u);
    EXPECT_EQ(peer.ReadBytes(3), "def");
}

TEST(VekNetTest, StreamWithoutConnectionFails) {
    auto client = VekClientFactory::CreateInstance();
    auto stream = client->get_stream();
    // A client that never connected still hands out a stream, so the failure shows at the first
    // transfer and not as a null pointer.
    ASSERT_NE(stream, nullptr);
    char b;
    EXPECT_EQ(stream->Read(&b, 1, 0), 0u);
    EXPECT_EQ(stream->GetLastMsg(), STREAM_MSG_ERROR);
    EXPECT_FALSE(stream->IsReadByteWaiting());
}

}  // namespace
