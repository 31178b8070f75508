/*
 * Answers a dotted address on the spot and gives other names to a detached thread. That thread and
 * the object share one Answer, which Poll reads under its lock. The state leaves pending once and
 * then stays, so Poll can be repeated.
 */
#include "vek/net/VekNameLookup.h"

#include <mutex>
#include <system_error>
#include <thread>

#include "vek/net/vek_net.h"

struct VekNameLookup::Answer {
    std::mutex lock;
    VekNameLookupState state = VEK_LOOKUP_PENDING;
    std::string address;
};

std::shared_ptr<VekNameLookup> VekNameLookup::CreateInstance(const std::string& name) {
    return std::shared_ptr<VekNameLookup>(new VekNameLookup(name), VekDeleter::deleter());
}

VekNameLookup::VekNameLookup(const std::string& name) : answer_(std::make_shared<Answer>()) { Start(name); }

void VekNameLookup::Start(const std::string& name) {
    uint32_t ignored = 0;
    if (net_inet_addr(name.c_str(), &ignored)) {
        answer_->state = VEK_LOOKUP_DONE;
        answer_->address = name;
        return;
    }
    // The thread captures this pointer by value, not the object itself, so Answer outlives
    // whichever side ends first.
    std::shared_ptr<Answer> answer = answer_;
    try {
        // Detached: joining would make the owner wait for a lookup it no
        // longer wants, which is the very wait this class exists to avoid.
        std::thread([answer, name] {
            std::string address;
            const bool found = net_nslookup(name.c_str(), address);
            std::lock_guard<std::mutex> hold(answer->lock);
            answer->state = found ? VEK_LOOKUP_DONE : VEK_LOOKUP_FAILED;
            answer->address = address;
        }).detach();
    } catch (const std::system_error&) {
        // No lock is needed: the thread never started, so nobody else holds the answer.
        answer_->state = VEK_LOOKUP_FAILED;
    }
}

VekNameLookupState VekNameLookup::Poll(std::string& address) {
    std::lock_guard<std::mutex> hold(answer_->lock);
    if (answer_->state == VEK_LOOKUP_DONE) address = answer_->address;
    return answer_->state;
}
