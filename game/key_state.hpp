// A view of the keyboard: SDL's live key array or a replayed key list, with enable and release gates.
#pragma once

#include <string>

class key_state
{
public:
	enum { REPLAY_KEYS = 512, ESCAPE_KEY = 27 };

	key_state();

	// While disabled only Escape is reported.
	void set_enabled(bool value) { enabled_ = value; }
	// Report nothing until every key has been seen up.
	void require_key_release() { require_release_ = true; }

	// A key number outside 0 to the key count answers false.
	bool is_down(int key) const;

	// Appends the numbers of the keys down, in increasing order, comma separated
	// (a comma before the first too when out is not empty).
	void write(std::string& out) const;
	// Switches to the replay buffer and loads the keys listed in text.
	void read(const std::string& text);

	int key_count() const { return key_count_; }

private:
	const unsigned char* keys_;
	unsigned char replay_[REPLAY_KEYS];
	bool enabled_;
	mutable bool require_release_;
	int key_count_;
};
