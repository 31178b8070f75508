// The worker's board task: hearing Korvid boards announce themselves on the
// network, and the read-only link to the one board the user watches.
//
// A board announces itself with UDP datagrams to the broadcast port; the
// worker keeps every board heard within the last 5 seconds. The board is the
// server of the link: the worker connects to it and takes every byte it sends
// as log text, never sending anything itself.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "vek/streams/INonblockingStream.h"
#include "vek/net/IVekClient.h"
#include "vek/net/VekClientFactory.h"
#include "vek/threads/VekThreadMutexSafe.h"
#include "vek/threads/VekTimerUtil.h"
#include "vek/net/VekUdpReceiver.h"
#include "worker/BoardLogTail.h"
#include "vek/net/vek_net.h"
#include "worker/Worker.h"

namespace {

// The whole announcement: these 13 bytes and nothing else, no terminator.
const char kBoardAnnouncement[] = "KorvidWrapper";
constexpr size_t kBoardAnnouncementLength = sizeof(kBoardAnnouncement) - 1;
// More than a receive buffer holds; taking them costs microseconds each.
constexpr uint32_t kMostAnnouncementsPerPass = 1024;
// A board silent for longer than this is gone.
constexpr uint32_t kBoardSilenceMs = 5000;
constexpr uint32_t kBoardConnectTimeoutMs = 2000;
// One read per pass of the loop, without waiting.
constexpr uint32_t kBoardReadBytes = 4096;
// The window drains the log on every poll while the board is selected, but
// the link stays open while a drive is selected and nobody drains it: only
// this much of the newest text is kept, cut at a line start.
constexpr size_t kBoardLogKeptBytes = 8u << 20;

}  // namespace

void Worker::OpenBroadcastReceiver() {
    broadcastReceiverOwner_ = VekUdpReceiver::GetInstance(boardNetwork_.broadcastPort);
    broadcastReceiver_ = broadcastReceiverOwner_.get();
    if (!broadcastReceiver_) {
        // The usual cause is one the user can act on: another program
        // already listening there.
        const bool held = net_LastErrorIsAddressInUse();
        LogError(
            "Unable to start listening for Korvid board broadcasts.  I won't be able to see any Korvid boards on "
            "the network." +
            (held ? "  Another program holds UDP port " + std::to_string(boardNetwork_.broadcastPort) +
                        " (a second Korvid Manager, perhaps of another user, or other software for Korvid boards)."
                  : std::string()));
    }
}

uint32_t Worker::BoardClockNow() { return boardNetwork_.clock ? boardNetwork_.clock() : VekTimerUtil::RefreshTimer(); }

void Worker::ScanForKorvidBroadcasts() {
    // Every announcement waiting is taken, not one per pass: boards announce
    // more often than passes run, and a queue left to grow would keep a
    // board that fell silent alive for minutes on stale datagrams. A bound
    // keeps a flood from holding up the loop.
    std::vector<std::string> senders;
    for (uint32_t taken = 0; taken < kMostAnnouncementsPerPass; ++taken) {
        std::string payload;
        std::string sender;
        const net_result received = broadcastReceiver_->RecvPacket(payload, sender, 0);
        if (received == NET_RESULT_TIMEOUT) break;
        if (received == NET_RESULT_DONE && payload.size() == kBoardAnnouncementLength &&
            std::memcmp(payload.data(), kBoardAnnouncement, kBoardAnnouncementLength) == 0) {
            senders.push_back(std::move(sender));
        }
    }
    const uint32_t now = BoardClockNow();

    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    for (const std::string& sender : senders) {
        auto board = boardAddresses_.emplace(sender, now);
        if (board.second) {
            ++boardAddressesChangeCount_;
        } else {
            board.first->second = now;
        }
    }
    // Unsigned differences: a time heard just before the clock wraps still
    // ages right after it.
    for (auto board = boardAddresses_.begin(); board != boardAddresses_.end();) {
        if (VekTimerUtil::ElapsedBetween(board->second, now) <= kBoardSilenceMs) {
            ++board;
            continue;
        }
        if (board->first == connectedBoardAddress_) KorvidDeviceDisconnect();
        board = boardAddresses_.erase(board);
        ++boardAddressesChangeCount_;
    }
}

bool Worker::BoardConnectDue() {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    return requestedBoardAddress_ != connectedBoardAddress_;
}

void Worker::KorvidDeviceConnect() {
    std::string requested;
    {
        auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
        requested = requestedBoardAddress_;
        // Only boards heard on the network: the selection may name one that
        // has gone since.
        if (requested.empty() || boardAddresses_.count(requested) == 0) return;
    }
    // The connect waits up to 2 seconds, so the window must not wait on the
    // mutex meanwhile. A link already open keeps its own hold on its socket
    // through its stream and goes on being read if this connect fails.
    boardSocket_.reset();
    if (boardClient_->connect_to_host(requested.c_str(), boardNetwork_.linkPort, kBoardConnectTimeoutMs) != 0) return;
    std::shared_ptr<vek_socket_presenter> socket = boardClient_->get_socket_safe();
    std::shared_ptr<INonblockingStream> stream = boardClient_->get_stream();

    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    connectedBoardAddress_ = requested;
    boardSocket_ = socket;
    boardStreamOwner_ = stream;
    boardStream_ = stream.get();
    // Text of a previous board never shows under this one.
    boardLog_.clear();
}

void Worker::KorvidDeviceThink() {
    if (!boardStream_) return;
    char buffer[kBoardReadBytes];
    const uint32_t got = boardStream_->Read(buffer, sizeof(buffer), 0);
    switch (boardStream_->GetLastMsg()) {
        case STREAM_MSG_DONE:
            if (got > 0) AppendToBoardLog(buffer, got);
            break;
        case STREAM_MSG_ERROR:
        case STREAM_MSG_CLOSED:
            // The loop connects again while the board stays selected and
            // keeps announcing itself.
            KorvidDeviceDisconnect();
            break;
        case STREAM_MSG_TIMEOUT: break;
    }
}

void Worker::AppendToBoardLog(const char* text, size_t length) {
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    boardLog_.append(text, length);
    // Cut a quarter beyond the limit, not on every read.
    if (boardLog_.size() > kBoardLogKeptBytes + kBoardLogKeptBytes / 4) {
        boardLog_.erase(0, BoardLogTailStart(boardLog_, kBoardLogKeptBytes));
    }
}

void Worker::KorvidDeviceDisconnect() {
    // What the board sent stays in the log for the window to collect.
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    boardStreamOwner_.reset();
    boardStream_ = nullptr;
    boardSocket_.reset();
    // The client holds the connection too; with a fresh client the socket
    // closes now. Otherwise a board that stopped announcing but still sends
    // would find its text piling up unread until the next connect.
    boardClientOwner_ = VekClientFactory::CreateInstance();
    boardClient_ = boardClientOwner_.get();
    connectedBoardAddress_.clear();
}
