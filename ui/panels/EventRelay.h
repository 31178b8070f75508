#pragma once
// EventRelay: passes the events of a control that an area of the window
// builds on to the handler the area was given, often one of the frame's.
// The toolkit tells functor bindings apart by the address of the functor
// they were bound with, so an area keeps one relay per kind of binding as a
// member and binds and unbinds that same object.
//
// Threading: user-interface thread only, like the events it passes on.
#include <functional>
#include <utility>

template <typename Event>
class EventRelay {
public:
    explicit EventRelay(std::function<void(Event&)> handler) : handler_(std::move(handler)) {}

    void operator()(Event& event) const { handler_(event); }

private:
    std::function<void(Event&)> handler_;
};
