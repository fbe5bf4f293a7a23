// Key binding tables with modifier expansion, and the held-action bits.
#include "game/key_listener.hpp"

#include "core/asserts.hpp"

namespace input {

namespace {

// The modifier groups in the order they are expanded: shift, alt, ctrl, meta.
const int modifier_groups[] = {KMOD_LSHIFT | KMOD_RSHIFT, KMOD_LALT | KMOD_RALT, KMOD_LCTRL | KMOD_RCTRL,
                               KMOD_LMETA | KMOD_RMETA};
const int num_modifier_groups = sizeof(modifier_groups) / sizeof(modifier_groups[0]);

// bind_key tests a key against this mask; lock bits such as caps lock are outside it and are never
// expanded.
int all_groups()
{
	int mask = 0;
	for (int g : modifier_groups) {
		mask |= g;
	}
	return mask;
}

SDL_keysym make_keysym(int sym, int mod)
{
	SDL_keysym key;
	key.scancode = 0;
	key.sym = static_cast<SDLKey>(sym);
	key.mod = static_cast<SDLMod>(mod);
	key.unicode = 0;
	return key;
}

} // namespace

bool key_listener::process_event(const SDL_Event& event, bool claimed)
{
	if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) {
		return claimed;
	}
	// A key claimed earlier may be the release this listener was waiting for, so it forgets what
	// is held rather than leave an action stuck down.
	if (claimed) {
		reset();
		return true;
	}
	return handle_key(event);
}

bool key_listener::handle_key(const SDL_Event& event)
{
	const auto found = bindings_.find(event.key.keysym.sym);
	if (found == bindings_.end()) {
		return false;
	}
	if (event.type == SDL_KEYDOWN) {
		// The modifier state must match exactly: a key bound with modifiers 0 is not found while
		// shift is held.
		const auto action = found->second.find(event.key.keysym.mod);
		if (action == found->second.end()) {
			return false;
		}
		on_action_down(action->second);
		return true;
	}
	// Copied: the subclass may change the bindings while it is told.
	const std::map<int, int> actions = found->second;
	// A release ignores the modifiers and ends the actions of every binding of the key: with shift
	// let go before the key, a shifted action still ends.
	for (const auto& entry : actions) {
		on_action_up(entry.second);
	}
	return true;
}

void key_listener::bind_key(int action, const SDL_keysym& key, bool expand_modifiers)
{
	if (action < 0) {
		return;
	}
	if (!expand_modifiers || (key.mod & all_groups()) == 0) {
		bind_exact(action, key);
		return;
	}
	expand(action, key, 0);
}

void key_listener::bind_key(int action, const SDLKey& sym, const SDLMod& mod, bool expand_modifiers)
{
	bind_key(action, make_keysym(sym, mod), expand_modifiers);
}

void key_listener::bind_key_mod(int action, int sym, int mod, bool expand_modifiers)
{
	bind_key(action, make_keysym(sym, mod), expand_modifiers);
}

// Replaces the first group not yet done by its left, right and both forms, and recurses until no
// group is left. Left shift with left ctrl gives 3 * 3 = 9 bindings. done_groups is needed because
// each form still has bits of its group set and would otherwise be expanded again without end.
void key_listener::expand(int action, const SDL_keysym& key, int done_groups)
{
	for (int g = 0; g != num_modifier_groups; ++g) {
		const int group = modifier_groups[g];
		if ((done_groups & group) || (key.mod & group) == 0) {
			continue;
		}
		const int base = key.mod & ~group;
		// For shift, bits 1 and 2, the group is 3: 3 & -3 gives 1, and what remains is 2.
		const int low_bit = group & -group;
		const int high_bit = group & ~low_bit;
		const int subsets[] = {low_bit, high_bit, low_bit | high_bit};
		for (int subset : subsets) {
			expand(action, make_keysym(key.sym, base | subset), done_groups | group);
		}
		return;
	}
	// The virtual form binds, so that a subclass sees every variant.
	bind_key(action, key, false);
}

void key_listener::bind_exact(int action, const SDL_keysym& key)
{
	// Goes through the virtual unbind_key so that a subclass can let go of the action replaced. It
	// must come before the entry is made below, since it drops every key symbol without bindings.
	unbind_key(key);
	auto binding_itor = bindings_.find(key.sym);
	if (binding_itor == bindings_.end()) {
		bindings_[key.sym];
		binding_itor = bindings_.find(key.sym);
	}
	ASSERT_LOG(binding_itor != bindings_.end(), "binding_itor != bindings_.end()");
	binding_itor->second[key.mod] = action;
}

bool key_listener::unbind_key(const SDL_keysym& key)
{
	bool erased = false;
	const auto found = bindings_.find(key.sym);
	if (found != bindings_.end()) {
		erased = found->second.erase(key.mod) != 0;
	}
	drop_empty_keys();
	return erased;
}

bool key_listener::unbind_action(int action)
{
	bool erased = false;
	for (auto& key : bindings_) {
		for (auto it = key.second.begin(); it != key.second.end();) {
			if (it->second == action) {
				it = key.second.erase(it);
				erased = true;
			} else {
				++it;
			}
		}
	}
	drop_empty_keys();
	return erased;
}

// handle_key claims the release of any symbol in the table, so a symbol left with no bindings
// would still claim its key.
void key_listener::drop_empty_keys()
{
	for (auto it = bindings_.begin(); it != bindings_.end();) {
		if (it->second.empty()) {
			it = bindings_.erase(it);
		} else {
			++it;
		}
	}
}

void key_down_listener::reset()
{
	held_.assign(held_.size(), false);
}

void key_down_listener::bind_key(int action, const SDL_keysym& key, bool expand_modifiers)
{
	if (action < 0) {
		return;
	}
	// An expanding call comes back to this override once for each variant, with expansion off.
	key_listener::bind_key(action, key, expand_modifiers);
	if (held_.size() < static_cast<size_t>(action) + 1) {
		held_.resize(action + 1, false);
	}
	held_[action] = false;
}

bool key_down_listener::unbind_action(int action)
{
	set_held(action, false);
	return key_listener::unbind_action(action);
}

bool key_down_listener::unbind_key(const SDL_keysym& key)
{
	// The action has to be looked up before the base erases the binding that names it.
	const auto found = bindings().find(key.sym);
	if (found != bindings().end()) {
		const auto action = found->second.find(key.mod);
		if (action != found->second.end()) {
			set_held(action->second, false);
		}
	}
	return key_listener::unbind_key(key);
}

bool key_down_listener::is_held(int action) const
{
	return action >= 0 && static_cast<size_t>(action) < held_.size() && held_[action];
}

void key_down_listener::on_action_down(int action) { set_held(action, true); }

void key_down_listener::on_action_up(int action) { set_held(action, false); }

// Ignores ids outside the bits, so unbind_action may be given an action that was never bound.
void key_down_listener::set_held(int action, bool value)
{
	if (action >= 0 && static_cast<size_t>(action) < held_.size()) {
		held_[action] = value;
	}
}

} // namespace input
