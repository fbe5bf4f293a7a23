// Control packets: the writer that builds the local machine's packet and the reader that applies a peer's.
#include "game/control_packets.hpp"

#include "core/asserts.hpp"
#include "game/controls_internal.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>

namespace controls
{

namespace
{

// Builds the packet that carries the local player's control bytes and applies the packets of the
// others, so that the machines come to hold the same histories. The writer sends the tail of the
// local history that some peer may still lack. The reader checks a packet, corrects or extends its
// sender's history and renews the guesses after it. Both work on the shared controls state, where
// highest_confirmed bounds what may still change and first_invalid keeps the earliest corrected
// cycle.
void append_int(std::vector<char>& buf, std::int32_t value)
{
	const std::uint32_t v = static_cast<std::uint32_t>(value);
	for (int shift = 24; shift >= 0; shift -= 8) {
		buf.push_back(static_cast<char>((v >> shift) & 0xff));
	}
}

std::int32_t read_int(const char* p)
{
	std::uint32_t v = 0;
	for (int i = 0; i != 4; ++i) {
		// Without the cast a byte of 0x80 or more could be negative where char is signed, and its
		// extended sign would overwrite the bytes already gathered.
		v = (v << 8) | static_cast<unsigned char>(p[i]);
	}
	return static_cast<std::int32_t>(v);
}

// One report line on standard error, printf style.
template <typename... Args> void report(const char* format, Args... args)
{
	char line[160];
	std::snprintf(line, sizeof(line), format, args...);
	std::cerr << line;
}

} // namespace

void write_control_packet(std::vector<char>& buf)
{
	const internal::state& s = internal::get_state();
	if (s.local_player < 0 || s.local_player >= internal::player_count) {
		std::cerr << "NO VALID LOCAL PLAYER\n";
		return;
	}
	const std::vector<unsigned char>& local = s.history[s.local_player];
	const int n = static_cast<int>(local.size());
	buf.push_back(static_cast<char>(s.local_player & 0xff));
	// The cycle sent is the index of the newest byte: a history of 10 bytes sends 9, and the
	// checksum below is the one of cycle 8, or 0 when none is kept.
	append_int(buf, n - 1);
	const auto checksum = s.checksums.find(n - 2);
	append_int(buf, checksum == s.checksums.end() ? 0 : checksum->second);

	int confirmed = s.highest_confirmed[0];
	for (int p = 0; p < internal::player_count; ++p) {
		confirmed = std::min(confirmed, s.highest_confirmed[p]);
	}
	append_int(buf, confirmed);

	// Everything from the lowest point any peer has confirmed.
	int lowest_peer = -1;
	for (int p = 0; p < internal::player_count; ++p) {
		if (p != s.local_player) {
			lowest_peer =
			    lowest_peer == -1 ? s.peer_confirmed[p] : std::min(lowest_peer, s.peer_confirmed[p]);
		}
	}
	int count = n - lowest_peer;
	internal::get_state().last_packet_cycles = count;
	// With 100 bytes and a lowest confirmed cycle of 90, the last 10 bytes go out. Without peers
	// lowest_peer stays -1 and count is one too many; a peer claiming more than we have makes it
	// negative. Both cases send the whole history.
	if (count < 0 || count > n) {
		count = n;
	}
	append_int(buf, count);
	buf.insert(buf.end(), local.end() - count, local.end());
}

void read_control_packet(const char* data, std::size_t len, int connection_slot)
{
	internal::state& s = internal::get_state();
	++s.packets_received;
	if (len < CONTROL_PACKET_HEADER_SIZE) {
		report("ERROR: CONTROL PACKET TOO SHORT: %d\n", static_cast<int>(len));
		return;
	}
	const int slot = static_cast<unsigned char>(data[0]);
	const int cycle = read_int(data + 1);
	const int confirmed = read_int(data + 9);
	const int ncycles = read_int(data + 13);
	if (slot >= internal::player_count) {
		report("ERROR: BAD SLOT NUMBER: %d/%d\n", slot, internal::player_count);
		return;
	}
	if (slot == s.local_player) {
		std::cerr << "ERROR: NETWORK PLAYER SAYS THEY HAVE THE SAME SLOT AS US!\n";
		return;
	}
	if (slot != connection_slot) {
		report("ERROR: PACKET FOR SLOT %d CAME FROM THE PEER OF SLOT %d\n", slot, connection_slot);
		return;
	}
	std::vector<unsigned char>& history = s.history[slot];
	int& highest = s.highest_confirmed[slot];
	// highest starts at 0 and does not fall within a level, so this refuses negative cycles too. A
	// cycle equal to highest passes.
	if (cycle < highest) {
		report("DISCARDING PACKET -- OUT OF ORDER: %d < %d\n", cycle, highest);
		return;
	}
	// Widened to 64 bits so that the sums with values from the packet cannot overflow.
	const long long history_size = static_cast<long long>(history.size());
	if (static_cast<long long>(cycle) >= history_size + MAX_CONTROL_PACKET_LEAD) {
		report("ERROR: CONTROL PACKET CYCLE TOO FAR AHEAD: %d (history %d)\n", cycle,
		       static_cast<int>(history_size));
		return;
	}
	if (confirmed > s.peer_confirmed[slot]) {
		s.peer_confirmed[slot] = confirmed;
	}
	const long long payload = static_cast<long long>(len) - CONTROL_PACKET_HEADER_SIZE;
	// The payload cannot be negative after the length check above, so a negative count is refused
	// here as well.
	if (ncycles != payload) {
		report("ERROR: BAD NUMBER OF CYCLES: %d vs %d\n", ncycles, static_cast<int>(payload));
		return;
	}
	// The index of the packet's first byte; a sender never has bytes before 0.
	const long long first = static_cast<long long>(cycle) + 1 - ncycles;
	// Cycle 9 with 4 bytes starts at index 6.
	if (first < 0) {
		report("ERROR: CONTROL PACKET STARTS BEFORE THE HISTORY: %lld\n", first);
		return;
	}
	// Without bytes the packet cannot confirm cycles we have no entry for.
	if (ncycles == 0 && cycle >= history_size) {
		report("ERROR: EMPTY CONTROL PACKET PAST THE HISTORY: %d (history %d)\n", cycle,
		       static_cast<int>(history_size));
		return;
	}

	// Bytes before highest are settled and skipped. With first 6, highest 8 and cycle 9, pos
	// starts 2 bytes into the payload and the loop handles indexes 8 and 9.
	const char* pos = data + CONTROL_PACKET_HEADER_SIZE + (std::max<long long>(first, highest) - first);
	for (int c = static_cast<int>(std::max<long long>(first, highest)); c <= cycle; ++c, ++pos) {
		const unsigned char byte = static_cast<unsigned char>(*pos);
		if (c < static_cast<int>(history.size())) {
			if (history[c] != byte) {
				std::cerr << "RECEIVED CORRECTION\n";
				history[c] = byte;
				if (s.first_invalid == -1 || s.first_invalid > c) {
					s.first_invalid = c;
				}
			}
		} else {
			std::cerr << "RECEIVED FUTURE PACKET!\n";
			history.resize(c + 1, byte);
		}
	}
	// Predictions are redone from the newest real byte.
	for (std::size_t c = static_cast<std::size_t>(cycle) + 1; c < history.size(); ++c) {
		// The entry at cycle exists: either the loop reached it or the check for empty packets
		// required it.
		history[c] = history[cycle];
	}
	highest = cycle;
	ASSERT_EQ(pos, data + len);
	++s.packets_accepted;
}

} // namespace controls
