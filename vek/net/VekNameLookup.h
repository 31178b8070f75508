#pragma once
// A host name lookup that runs on a thread of its own, so that a caller that
// must never block (the window thread's downloads) can poll for the answer.
// The platform lookup cannot be cancelled: a lookup whose owner lets go of it
// finishes on its own thread and its answer is thrown away.
//
// A dotted IPv4 address needs no lookup and is answered at once, without a
// thread. Threading: the object is polled by one thread; the lookup thread
// touches only the shared answer, under its lock. Errors: nothing throws
// apart from std::bad_alloc; a thread that cannot be started fails the
// lookup.
#include <memory>
#include <string>

#include "vek/base/VekDeleter.h"

enum VekNameLookupState : int {
    VEK_LOOKUP_PENDING = 0,
    VEK_LOOKUP_DONE = 1,
    VEK_LOOKUP_FAILED = 2,
};

class VekNameLookup : public VekDeleter {
public:
    // Starts resolving name (a host name or a dotted IPv4 address). Never
    // returns an empty pointer.
    static std::shared_ptr<VekNameLookup> CreateInstance(const std::string& name);

    // Where the lookup stands; on VEK_LOOKUP_DONE, address holds the first
    // IPv4 address as dotted decimal (untouched otherwise).
    VekNameLookupState Poll(std::string& address);

    void DeleteInstance() override { delete this; }

private:
    struct Answer;

    explicit VekNameLookup(const std::string& name);
    ~VekNameLookup() = default;
    void Start(const std::string& name);

    // Shared with the lookup thread, which may outlive this object.
    std::shared_ptr<Answer> answer_;
};
