// Event receivers: listeners, containers that forward to them newest first, and the SDL event pump.
#pragma once

#include <SDL.h>

#include <boost/shared_ptr.hpp>

#include <vector>

namespace input {

// The user event code a pump pushes when it ends, telling the enclosing pump
// to forget held keys and pressed buttons.
enum { RESET_LISTENERS_EVENT_CODE = 2 };

// Anything that receives SDL events and may claim them.
class listener
{
public:
	virtual ~listener() {}
	// Returns whether the event is claimed after this listener; one that
	// ignores the event returns claimed unchanged.
	virtual bool process_event(const SDL_Event& event, bool claimed) = 0;
	// Forget transient state such as held keys.
	virtual void reset() {}
};

typedef boost::shared_ptr<listener> listener_ptr;

// Forwards events to its listeners, last registered first. Registrations and
// removals made while it is forwarding take effect when the outermost
// dispatch ends, so the list being walked never changes.
class listener_container : public virtual listener
{
public:
	listener_container();
	~listener_container() override;
	listener_container(const listener_container&) = delete;
	listener_container& operator=(const listener_container&) = delete;

	// A plain pointer is not owned: the listener must outlive its registration.
	void register_listener(listener* l);
	void register_listener(const listener_ptr& l);
	void deregister_listener(listener* l);
	void deregister_listener(const listener_ptr& l);
	void register_listener_ptr(const listener_ptr& l) { register_listener(l); }
	void deregister_listener_ptr(const listener_ptr& l) { deregister_listener(l); }

	bool process_event(const SDL_Event& event, bool claimed) override;
	// Resets every registered listener, first registered first.
	void reset() override;

	// How many times the listener is registered now (pending changes excluded).
	int count_registered(const listener* l) const;
	int dispatch_depth() const { return dispatch_depth_; }

private:
	void apply_pending_changes();

	int dispatch_depth_;
	std::vector<listener_ptr> owned_listeners_;
	std::vector<listener*> listeners_;
	std::vector<listener*> pending_additions_;
	std::vector<listener*> pending_removals_;
	std::vector<listener_ptr> pending_releases_;
};

// A container that drains SDL's queue into its listeners; one per modal loop.
class pump : public listener_container
{
public:
	pump();
	// Pushes the reset event for the enclosing loop's pump.
	~pump() override;

	// Handles every queued event; false once a quit event has been seen (the
	// quit is pushed back so that enclosing loops see it too).
	bool process();

private:
	bool quit_;
};

} // namespace input
