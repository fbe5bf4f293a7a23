// Keyboard state queries over SDL's key array or a replayed list of keys.
#include "game/key_state.hpp"

#include "core/string_utils.hpp"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

key_state::key_state() : keys_(nullptr), enabled_(true), require_release_(false), key_count_(0)
{
	std::memset(replay_, 0, sizeof(replay_));
	int count = 0;
	// The array belongs to SDL, which keeps it up to date, so is_down sees new state without
	// asking for it again.
	keys_ = SDL_GetKeyState(&count);
	key_count_ = keys_ ? count : 0;
}

bool key_state::is_down(int key) const
{
	if (require_release_) {
		bool any_down = false;
		for (int n = 0; n < key_count_; ++n) {
			if (keys_[n]) {
				any_down = true;
				break;
			}
		}
		// The call that finds every key up lifts the gate but still answers false; only the next
		// one reports keys. Escape is held back too.
		if (!any_down) {
			require_release_ = false;
		}
		return false;
	}
	// The array has no entries past the count; such a key is not down.
	if (key < 0 || key >= key_count_) {
		return false;
	}
	if (key == ESCAPE_KEY) {
		return keys_[key] != 0;
	}
	if (!enabled_) {
		return false;
	}
	return keys_[key] != 0;
}

void key_state::write(std::string& out) const
{
	for (int n = 0; n < key_count_; ++n) {
		if (!keys_[n]) {
			continue;
		}
		char buf[16];
		std::snprintf(buf, sizeof(buf), "%d", n);
		if (!out.empty()) {
			out += ",";
		}
		out += buf;
	}
}

void key_state::read(const std::string& text)
{
	// From here on queries read the object's own buffer, and nothing switches back to SDL's array.
	keys_ = replay_;
	// The buffer bounds the count: 600 keys become 512, while a smaller count stays.
	if (key_count_ > REPLAY_KEYS) {
		key_count_ = REPLAY_KEYS;
	}
	std::memset(replay_, 0, sizeof(replay_));
	for (const std::string& piece : split(text, ',', DROP_EMPTY_PIECES | STRIP_PIECES)) {
		const int key = std::atoi(piece.c_str());
		if (key >= 0 && key < key_count_) {
			replay_[key] = 1;
		}
	}
}
