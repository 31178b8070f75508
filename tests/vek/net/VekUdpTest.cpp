/*
 * Runs the UDP receiver, sender and two-way endpoints against real sockets on the loopback
 * address. The fixture binds a receiver before it creates the sender, so a datagram has a socket
 * to wait in even when the test reads it later. Results are told apart by code: a datagram
 * delivered, a timeout, an empty datagram reported as closed, and one too large reported as an
 * error. The remaining tests cover ports, addresses and destinations that must be refused, either
 * by a null instance, a false return or an exception.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/Matchers.h"
#include "support/ScriptedPeer.h"
#include "vek/net/IVekUdp.h"
#include "vek/net/VekUdp.h"
#include "vek/net/VekUdpFactory.h"
#include "vek/net/VekUdpReceiver.h"
#include "vek/net/VekUdpSender.h"

namespace {

using korvid_test::HeldUdpPort;

// A port that was free a moment ago. Another process could take it in
// between, but an ephemeral port is unlikely to be handed out again at once.
uint32_t FreeUdpPort() {
    // The number is read while the port is still held; Release then frees it so that the caller
    // can bind it.
    HeldUdpPort held;
    const uint32_t port = held.port();
    held.Release();
    return port;
}

class VekUdpReceiverTest : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = FreeUdpPort();
        receiver_ = VekUdpReceiver::GetInstance(port_);
        // A fatal failure in SetUp keeps the test body from running, so the tests use both
        // pointers without checking them again.
        ASSERT_NE(receiver_, nullptr);
        sender_ = VekUdpSender::GetInstance(port_, "127.0.0.1", false);
        ASSERT_NE(sender_, nullptr);
    }

    uint32_t port_ = 0;
    std::shared_ptr<VekUdpReceiver> receiver_;
    std::shared_ptr<VekUdpSender> sender_;
};

TEST_F(VekUdpReceiverTest, DatagramArrivesWithSenderAddress) {
    ASSERT_TRUE(sender_->SendPacket("KorvidWrapper"));
    std::string data, sender;
    ASSERT_EQ(receiver_->RecvPacket(data, sender, 5000), NET_RESULT_DONE);
    EXPECT_EQ(data, "KorvidWrapper");
    EXPECT_EQ(sender, "127.0.0.1");
}

TEST_F(VekUdpReceiverTest, NothingSentTimesOut) {
    // The text is preset so that a timeout which cleared or overwrote the output would show.
    std::string data = "kept", sender;
    EXPECT_EQ(receiver_->RecvPacket(data, sender, 0), NET_RESULT_TIMEOUT);
    EXPECT_EQ(receiver_->RecvPacket(data, sender, 20), NET_RESULT_TIMEOUT);
    EXPECT_EQ(data, "kept");
}

TEST_F(VekUdpReceiverTest, DatagramSizesAtTheBufferLimit) {
    struct Case {
        const char* name;
        size_t size;
        net_result expected;
    };
    const Case cases[] = {
        {"empty", 0, NET_RESULT_CLOSED},
        {"exactly 1024", 1024, NET_RESULT_DONE},
        {"1025 does not fit", 1025, NET_RESULT_ERROR},
    };
    // The cases share one socket, so order matters: had the empty datagram stayed queued after its
    // CLOSED result, the 1024 case would read it instead of its own.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(sender_->SendPacket(std::string(c.size, 'k')));
        std::string data, sender;
        EXPECT_EQ(receiver_->RecvPacket(data, sender, 5000), c.expected);
        if (c.expected == NET_RESULT_DONE) {
            EXPECT_EQ(data.size(), c.size);
        }
    }
}

TEST_F(VekUdpReceiverTest, QueuedDatagramsComeOneAtATime) {
    // All three are queued before the first read, so a receiver that joined waiting datagrams
    // would return "onetwothree" here.
    for (const char* p : {"one", "two", "three"}) ASSERT_TRUE(sender_->SendPacket(p));
    std::string data, sender;
    for (const char* p : {"one", "two", "three"}) {
        ASSERT_EQ(receiver_->RecvPacket(data, sender, 5000), NET_RESULT_DONE);
        EXPECT_EQ(data, p);
    }
    EXPECT_EQ(receiver_->RecvPacket(data, sender, 0), NET_RESULT_TIMEOUT);
}

TEST_F(VekUdpReceiverTest, ShutdownStopsReceivingAndInitBindsAgain) {
    receiver_->Shutdown();
    std::string data, sender;
    // After Shutdown the result is the same TIMEOUT as on an idle port, so a caller can't tell the
    // two apart by it.
    EXPECT_EQ(receiver_->RecvPacket(data, sender, 0), NET_RESULT_TIMEOUT);
    ASSERT_TRUE(receiver_->Init());
    // The sender is still the one from SetUp, aimed at port_, so an arrival proves that Init bound
    // the same port again.
    ASSERT_TRUE(sender_->SendPacket("again"));
    ASSERT_EQ(receiver_->RecvPacket(data, sender, 5000), NET_RESULT_DONE);
    EXPECT_EQ(data, "again");
}

TEST(VekUdpPortTest, TakenPortGivesNoEndpoint) {
    HeldUdpPort held;
    EXPECT_EQ(VekUdpReceiver::GetInstance(held.port()), nullptr);
    EXPECT_EQ(VekUdp::GetInstance(held.port(), false), nullptr);
    EXPECT_EQ(VekUdpFactory::GetInstance(held.port(), true), nullptr);
}

// A port beyond 16 bits must not wrap around to the port it would name
// modulo 65536 (here one that is free and would bind).
TEST(VekUdpPortTest, PortsBeyondSixteenBitsAreRefused) {
    const uint32_t port = FreeUdpPort();
    // For example 40000 becomes 105536, whose low 16 bits are 40000 again.
    const uint32_t wrapped = port + 65536;
    EXPECT_EQ(VekUdpReceiver::GetInstance(wrapped), nullptr);
    EXPECT_EQ(VekUdp::GetInstance(wrapped, false), nullptr);
    EXPECT_EQ(VekUdpFactory::GetInstance(wrapped, false), nullptr);
    EXPECT_EQ(VekUdpSender::GetInstance(wrapped, "127.0.0.1", false), nullptr);

    // The receiver listens on the real port during the refused send. A truncated port would
    // deliver "wrapped" first, and the final comparison would fail.
    auto receiver = VekUdpReceiver::GetInstance(port);
    ASSERT_NE(receiver, nullptr);
    auto udp = VekUdp::GetInstance(FreeUdpPort(), false);
    ASSERT_NE(udp, nullptr);
    EXPECT_THROW_MSG(udp->SendPacketToEx("wrapped", "127.0.0.1", wrapped), "SendPacketTo failed: -1");
    udp->SendPacketToEx("direct", "127.0.0.1", port);
    std::string data, sender;
    ASSERT_EQ(receiver->RecvPacket(data, sender, 5000), NET_RESULT_DONE);
    // Only the datagram sent to the real port arrived.
    EXPECT_EQ(data, "direct");
}

TEST(VekUdpSenderTest, FactoryRefusesWhatIsNoAddress) {
    EXPECT_EQ(VekUdpSender::GetInstance(2023, "not an address", false), nullptr);
    EXPECT_NE(VekUdpSender::GetInstance(2023, "127.0.0.1", true), nullptr);
}

// Port 0 is no destination: the system refuses the send, and the sender
// says so instead of reporting a datagram that never left.
TEST(VekUdpSenderTest, ASendTheSystemRefusesIsReported) {
    // Creating a sender for port 0 succeeds; the refusal appears only when SendPacket is called.
    auto sender = VekUdpSender::GetInstance(0, "127.0.0.1", false);
    ASSERT_NE(sender, nullptr);
    EXPECT_FALSE(sender->SendPacket("x"));
}

TEST(VekUdpTest, TwoWayEndpointsExchangeDatagrams) {
    const uint32_t portA = FreeUdpPort();
    auto a = VekUdpFactory::GetInstance(portA, false);
    ASSERT_NE(a, nullptr);
    const uint32_t portB = FreeUdpPort();
    auto b = VekUdp::GetInstance(portB, true);
    ASSERT_NE(b, nullptr);

    a->SendPacketToEx("hello b", "127.0.0.1", portB);
    // An empty datagram is still a datagram: it queues behind "hello b" and comes out of the
    // second read as CLOSED.
    a->SendPacketToEx("", "127.0.0.1", portB);
    std::string data;
    ASSERT_EQ(b->RecvPacket(data), NET_RESULT_DONE);
    EXPECT_EQ(data, "hello b");
    EXPECT_EQ(b->RecvPacket(data), NET_RESULT_CLOSED);

    // 60000 bytes is far above the 1024 that VekUdpReceiver takes, yet below the 65507 an IPv4 UDP
    // datagram can carry, so the two-way endpoint must deliver it whole.
    const std::string big(60000, 'z');
    b->SendPacketToEx(big, "127.0.0.1", portA);
    ASSERT_EQ(a->RecvPacket(data), NET_RESULT_DONE);
    EXPECT_EQ(data, big);
}

TEST(VekUdpTest, RefusedDestinationThrowsWithPlatformResult) {
    auto udp = VekUdp::GetInstance(FreeUdpPort(), false);
    ASSERT_NE(udp, nullptr);
    EXPECT_THROW_MSG(udp->SendPacketToEx("x", "127.0.0.1", 0), "SendPacketTo failed: -1");
    EXPECT_THROW_MSG(udp->SendPacketToEx("x", "no address", 2023), "SendPacketTo failed: -1");
}

}  // namespace
