// Event dispatch through listener containers and the SDL event pump.
#include "game/input.hpp"

#include <algorithm>

namespace input {

namespace {

// Erases the first occurrence; true when there was one.
template <typename T>
bool erase_first(std::vector<T>& v, const T& item)
{
	const auto it = std::find(v.begin(), v.end(), item);
	if (it == v.end()) {
		return false;
	}
	v.erase(it);
	return true;
}

// Lowers the dispatch depth however the dispatch ends.
class depth_guard
{
public:
	explicit depth_guard(int& depth) : depth_(depth) { ++depth_; }
	~depth_guard() { --depth_; }
	depth_guard(const depth_guard&) = delete;
	depth_guard& operator=(const depth_guard&) = delete;

private:
	int& depth_;
};

} // namespace

listener_container::listener_container() : dispatch_depth_(0) {}

listener_container::~listener_container()
{
	// Released in this order: references kept during a dispatch, the lists,
	// and last the listeners registered by shared pointer.
	pending_releases_.clear();
	pending_removals_.clear();
	pending_additions_.clear();
	listeners_.clear();
	owned_listeners_.clear();
}

void listener_container::register_listener(listener* l)
{
	if (dispatch_depth_ == 0) {
		listeners_.push_back(l);
		return;
	}
	if (!erase_first(pending_removals_, l)) {
		pending_additions_.push_back(l);
	}
}

void listener_container::register_listener(const listener_ptr& l)
{
	owned_listeners_.push_back(l);
	register_listener(l.get());
}

void listener_container::deregister_listener(listener* l)
{
	if (dispatch_depth_ == 0) {
		erase_first(listeners_, l);
		return;
	}
	if (!erase_first(pending_additions_, l)) {
		pending_removals_.push_back(l);
	}
}

void listener_container::deregister_listener(const listener_ptr& l)
{
	deregister_listener(l.get());
	if (dispatch_depth_ > 0) {
		// The listener may be running right now: keep it alive until the
		// dispatch that removed it has finished.
		pending_releases_.push_back(l);
	}
	for (auto it = owned_listeners_.begin(); it != owned_listeners_.end(); ++it) {
		if (it->get() == l.get()) {
			owned_listeners_.erase(it);
			break;
		}
	}
}

bool listener_container::process_event(const SDL_Event& event, bool claimed)
{
	{
		depth_guard guard(dispatch_depth_);
		for (auto it = listeners_.rbegin(); it != listeners_.rend(); ++it) {
			claimed = (*it)->process_event(event, claimed) || claimed;
		}
	}
	apply_pending_changes();
	return claimed;
}

void listener_container::reset()
{
	for (listener* l : listeners_) {
		l->reset();
	}
}

int listener_container::count_registered(const listener* l) const
{
	return static_cast<int>(std::count(listeners_.begin(), listeners_.end(), l));
}

void listener_container::apply_pending_changes()
{
	if (dispatch_depth_ != 0) {
		return;
	}
	for (listener* l : pending_removals_) {
		erase_first(listeners_, l);
	}
	pending_removals_.clear();
	listeners_.insert(listeners_.end(), pending_additions_.begin(), pending_additions_.end());
	pending_additions_.clear();
	// Moved out first: destroying a listener may touch this container again.
	std::vector<listener_ptr> releases;
	releases.swap(pending_releases_);
	releases.clear();
}

pump::pump() : quit_(false) {}

pump::~pump()
{
	SDL_Event event;
	event.type = SDL_USEREVENT;
	event.user.code = RESET_LISTENERS_EVENT_CODE;
	event.user.data1 = nullptr;
	event.user.data2 = nullptr;
	SDL_PushEvent(&event);
}

bool pump::process()
{
	for (;;) {
		if (quit_) {
			return false;
		}
		SDL_Event event;
		if (!SDL_PollEvent(&event)) {
			return true;
		}
		if (event.type == SDL_QUIT) {
			quit_ = true;
			SDL_PushEvent(&event);
			process_event(event, true);
		} else if (event.type == SDL_USEREVENT && event.user.code == RESET_LISTENERS_EVENT_CODE) {
			reset();
		} else {
			process_event(event, false);
		}
	}
}

} // namespace input
