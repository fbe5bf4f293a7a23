// Listeners that turn bound keys (with exact modifier states) into numbered actions.
#pragma once

#include "game/input.hpp"

#include <SDL.h>

#include <map>
#include <vector>

namespace input {

// Holds key bindings and reports each bound key going down or up as an
// action id to its subclass. Action ids are chosen by the owner and must not
// be negative: binding a negative id is refused.
class key_listener : public listener
{
public:
	// Key symbol -> modifier state -> action.
	typedef std::map<int, std::map<int, int>> binding_map;

	~key_listener() override {}
	// Key events only; a key event claimed by an earlier listener resets this
	// one. Returns whether a binding was found.
	bool process_event(const SDL_Event& event, bool claimed) override;

	// With expand_modifiers, a binding under a left or right modifier is made
	// for the left key, the right key and both. Returns nothing; a negative
	// action is ignored.
	virtual void bind_key(int action, const SDL_keysym& key, bool expand_modifiers);
	virtual void bind_key(int action, const SDLKey& sym, const SDLMod& mod, bool expand_modifiers);
	void bind_key_mod(int action, int sym, int mod, bool expand_modifiers);
	// Erase every binding of the action; true when anything was erased.
	virtual bool unbind_action(int action);
	// Erase the binding of exactly (sym, mod); true when it existed.
	virtual bool unbind_key(const SDL_keysym& key);

	const binding_map& bindings() const { return bindings_; }

protected:
	virtual void on_action_down(int action) = 0;
	virtual void on_action_up(int action) = 0;

private:
	bool handle_key(const SDL_Event& event);
	void bind_exact(int action, const SDL_keysym& key);
	void expand(int action, const SDL_keysym& key, int done_groups);
	void drop_empty_keys();

	binding_map bindings_;
};

// A key listener that keeps one "held" bit per action.
class key_down_listener : public key_listener
{
public:
	~key_down_listener() override {}
	void reset() override;
	using key_listener::bind_key;
	void bind_key(int action, const SDL_keysym& key, bool expand_modifiers) override;
	bool unbind_action(int action) override;
	bool unbind_key(const SDL_keysym& key) override;

	// False for an action outside the bits.
	bool is_held(int action) const;
	const std::vector<bool>& held() const { return held_; }

protected:
	void on_action_down(int action) override;
	void on_action_up(int action) override;

private:
	void set_held(int action, bool value);

	std::vector<bool> held_;
};

} // namespace input
