// Tests of control packets: the writer's header and byte range, the reader's refusals, corrections and
// growth.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/control_packets.hpp"
#include "game/controls.hpp"
#include "game/controls_internal.hpp"

namespace
{

using controls::internal::get_state;

// Packets are built here byte by byte, fed to the reader, and the effect is checked on the
// history, the confirmations, the first invalid cycle, the counters and the text on stderr; the
// writer's output is taken apart the same way. A packet is a slot byte, four big-endian 32-bit
// words (cycle, checksum, confirmed count, byte count) and then one byte per cycle, the last of
// which belongs to the history index given as cycle. The byte count is passed apart from the bytes
// so that a test can make the two disagree. Tests also set the shared state directly through
// get_state to reach a situation without a second machine.
std::vector<char> make_packet(int slot, std::int32_t cycle, std::int32_t checksum, std::int32_t confirmed,
                              std::int32_t ncycles, const std::vector<unsigned char>& bytes)
{
	std::vector<char> p;
	p.push_back(static_cast<char>(slot));
	for (std::int32_t v : {cycle, checksum, confirmed, ncycles}) {
		// Shifting is done on the unsigned value so that negative words have a defined byte
		// pattern: -1 becomes four 0xff bytes, and 0x12345678 becomes 12 34 56 78.
		const std::uint32_t u = static_cast<std::uint32_t>(v);
		for (int shift = 24; shift >= 0; shift -= 8) {
			p.push_back(static_cast<char>((u >> shift) & 0xff));
		}
	}
	p.insert(p.end(), bytes.begin(), bytes.end());
	return p;
}

// A packet whose byte count matches its bytes.
std::vector<char> packet(int slot, int cycle, const std::vector<unsigned char>& bytes, int confirmed = 0)
{
	return make_packet(slot, cycle, 0, confirmed, static_cast<int>(bytes.size()), bytes);
}

std::int32_t word_at(const std::vector<char>& p, std::size_t at)
{
	std::uint32_t v = 0;
	for (std::size_t i = at; i != at + 4; ++i) {
		// The cast to unsigned char matters where char is signed: a byte of 0xff would otherwise
		// widen to -1 and set all the higher bits of the word. The words of a packet start at
		// offsets 1, 5, 9 and 13.
		v = (v << 8) | static_cast<unsigned char>(p[i]);
	}
	return static_cast<std::int32_t>(v);
}

// Copies the history through the public accessors into a vector, so that one comparison covers
// both its length and its bytes.
std::vector<unsigned char> history(int player)
{
	std::vector<unsigned char> h;
	for (int i = 0; i != controls::history_length(player); ++i) {
		h.push_back(controls::history_entry(player, i));
	}
	return h;
}

// Reads the packet as coming from the peer bound to slot 1 and gives what it reported.
std::string read(const std::vector<char>& p, int connection_slot = 1)
{
	// The reader reports on stderr, so an empty return value means that the packet was taken
	// without a word. Googletest allows one stderr capture at a time, which is why it is opened
	// and closed within this call.
	testing::internal::CaptureStderr();
	controls::read_control_packet(p.data(), p.size(), connection_slot);
	return testing::internal::GetCapturedStderr();
}

class control_packets_test : public ::testing::Test
{
  protected:
	void SetUp() override
	{
		int count = 0;
		// SDL returns its own key array, not a copy. Clearing it makes the recorded local bytes 0
		// unless a test puts others in their place.
		keys_ = SDL_GetKeyState(&count);
		std::memset(keys_, 0, count);
		count_ = count;
		controls::internal::reset_state();
	}
	void TearDown() override { controls::internal::reset_state(); }

	// A level of nplayers with the local slot 0 and `cycles` recorded cycles,
	// the local bytes given directly.
	void start(int nplayers, const std::vector<unsigned char>& local)
	{
		controls::new_level(0, nplayers, 0);
		for (std::size_t i = 0; i != local.size(); ++i) {
			// Recording a cycle appends the local entry and pads the other players' histories with
			// predictions; only then is the local byte overwritten with the one the test wants.
			controls::read_local_controls();
			get_state().history[0].back() = local[i];
		}
	}

	Uint8* keys_ = nullptr;
	int count_ = 0;
};

TEST_F(control_packets_test, a_lone_machine_sends_its_whole_history)
{
	start(1, {0x01, 0x20, 0x08});
	// With three cycles recorded the packet carries the checksum of cycle 1, two behind the length
	// of the history. The 77 set for cycle 2 would show up if a newer one were picked.
	controls::set_checksum(1, 0x12345678);
	controls::set_checksum(2, 77);
	// The buffer already holds two bytes because the writer must append to it and not replace its
	// content. Its packet is 20 bytes: a 17-byte header and three cycles.
	std::vector<char> buf = {'x', 'y'};
	controls::write_control_packet(buf);
	ASSERT_EQ(buf.size(), 2u + 20u);
	const std::vector<char> p(buf.begin() + 2, buf.end());
	EXPECT_EQ(buf[0], 'x');
	EXPECT_EQ(p[0], 0);
	// The cycle word is the index of the newest entry, one less than the three entries recorded.
	EXPECT_EQ(word_at(p, 1), 2);
	EXPECT_EQ(word_at(p, 5), 0x12345678);
	// Big-endian on the wire, whatever the machine.
	EXPECT_EQ(static_cast<unsigned char>(p[5]), 0x12);
	EXPECT_EQ(static_cast<unsigned char>(p[8]), 0x78);
	// With no other player to wait for, the confirmed word is the full history length.
	EXPECT_EQ(word_at(p, 9), 3);
	EXPECT_EQ(word_at(p, 13), 3);
	EXPECT_EQ(std::vector<unsigned char>(p.begin() + 17, p.end()),
	          (std::vector<unsigned char>{0x01, 0x20, 0x08}));
	EXPECT_EQ(controls::last_packet_size(), 4) << "n minus no peer (-1), before clamping";
}

// A level records a checksum every cycle: the packet still carries the one it reads, while the checksums no
// packet can read again go, so an hour in one level holds no more of them than a second does; the next
// level starts without the last one's.
TEST_F(control_packets_test, the_checksums_kept_are_those_a_packet_can_still_read)
{
	controls::new_level(0, 1, 0);
	for (int cycle = 1; cycle <= 5000; ++cycle) {
		controls::read_local_controls();
		controls::set_checksum(cycle, cycle * 10);
		// Checked early and late: at cycle 3 the packet reads checksum 1 and carries 10, at cycle
		// 5000 it reads 4998 and carries 49980.
		if (cycle == 3 || cycle == 5000) {
			std::vector<char> p;
			controls::write_control_packet(p);
			EXPECT_EQ(word_at(p, 5), (cycle - 2) * 10) << "at cycle " << cycle;
		}
	}
	// Three are enough: the one two cycles back that the packet reads, and the two newer ones that
	// later packets will read.
	EXPECT_LE(get_state().checksums.size(), 3u);
	controls::new_level(0, 1, 0);
	EXPECT_TRUE(get_state().checksums.empty());
	// A level gone on from a saved game plays on from the saved cycle, and without a local player nothing
	// reads them: neither holds more.
	const struct {
		// Local player 4 in a level of one player is not a valid slot, so that row records
		// checksums without recording any local controls.
		int starting_cycle, local_player;
	} starts[] = {{50000, 0}, {0, 4}};
	for (const auto& start : starts) {
		controls::new_level(start.starting_cycle, 1, start.local_player);
		for (int cycle = start.starting_cycle + 1; cycle <= start.starting_cycle + 5000; ++cycle) {
			controls::read_local_controls();
			controls::set_checksum(cycle, cycle);
		}
		EXPECT_LE(get_state().checksums.size(), 3u) << "from cycle " << start.starting_cycle;
	}
}

TEST_F(control_packets_test, the_writer_resends_from_the_lowest_peer_confirmation)
{
	// Each byte is its index plus one, so the values in a packet show which cycles were sent.
	start(2, {1, 2, 3, 4, 5, 6, 7, 8});
	struct case_ {
		int peer_confirmed;
		int ncycles;
		int last_size;
	};
	// The count is the history length of 8 minus the peer's confirmation, so 5 gives 3. A result
	// outside 0 to 8 falls back to the whole history: 9 gives -1 and -4 gives 12, and both send 8
	// bytes. last_packet_size keeps the raw difference.
	const case_ cases[] = {{5, 3, 3}, {0, 8, 8}, {8, 0, 0}, {9, 8, -1}, {-4, 8, 12}};
	for (const case_& c : cases) {
		get_state().peer_confirmed[1] = c.peer_confirmed;
		std::vector<char> p;
		controls::write_control_packet(p);
		ASSERT_EQ(p.size(), 17u + c.ncycles) << c.peer_confirmed;
		EXPECT_EQ(word_at(p, 1), 7);
		EXPECT_EQ(word_at(p, 9), 0) << "player 1 has confirmed nothing";
		EXPECT_EQ(word_at(p, 13), c.ncycles);
		EXPECT_EQ(controls::last_packet_size(), c.last_size);
		for (int i = 0; i != c.ncycles; ++i) {
			// With three cycles sent the first byte is 8 - 3 + 1 = 6, followed by 7 and 8: the
			// newest ones in rising order.
			EXPECT_EQ(p[17 + i], 8 - c.ncycles + 1 + i) << c.peer_confirmed;
		}
	}
}

TEST_F(control_packets_test, no_valid_local_slot_writes_nothing)
{
	// Two players take slots 0 and 1, so local slot 2 lies just outside them.
	controls::new_level(0, 2, 2);
	std::vector<char> buf = {'k'};
	testing::internal::CaptureStderr();
	controls::write_control_packet(buf);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "NO VALID LOCAL PLAYER\n");
	EXPECT_EQ(buf, std::vector<char>{'k'});
}

TEST_F(control_packets_test, refused_packets_leave_the_history_alone)
{
	struct refusal {
		const char* what;
		std::vector<char> bytes;
		int connection_slot;
		std::string message;
		// Tells at which stage a packet was refused. The rows with a bad cycle expect 0 although
		// the packet confirms 9, whereas a bad byte count or start is found after the confirmation
		// has been taken, leaving 6.
		int peer_confirmed_after;
	};
	// Five bytes ending at index 4 cover indices 0 to 4. It is cut to 12 and 16 bytes below, both
	// short of the 17-byte header, and also sent whole from the wrong peer.
	const std::vector<char> good = packet(1, 4, {1, 1, 1, 1, 1}, 2);
	// The start of a packet's bytes is cycle - count + 1. For the row with cycle 1 and three bytes
	// that is 1 - 3 + 1 = -1, the number in its message.
	const refusal cases[] = {
	    {"12 bytes", std::vector<char>(good.begin(), good.begin() + 12), 1,
	     "ERROR: CONTROL PACKET TOO SHORT: 12\n", 0},
	    {"16 bytes", std::vector<char>(good.begin(), good.begin() + 16), 1,
	     "ERROR: CONTROL PACKET TOO SHORT: 16\n", 0},
	    {"slot 3 of 2", packet(3, 4, {1, 1, 1, 1, 1}), 3, "ERROR: BAD SLOT NUMBER: 3/2\n", 0},
	    {"our own slot", packet(0, 4, {1, 1, 1, 1, 1}), 0,
	     "ERROR: NETWORK PLAYER SAYS THEY HAVE THE SAME SLOT AS US!\n", 0},
	    {"another peer's slot", good, 2, "ERROR: PACKET FOR SLOT 1 CAME FROM THE PEER OF SLOT 2\n", 0},
	    {"negative cycle", packet(1, -1, {}, 9), 1, "DISCARDING PACKET -- OUT OF ORDER: -1 < 0\n", 0},
	    {"far past the history", packet(1, 3004, {1}, 9), 1,
	     "ERROR: CONTROL PACKET CYCLE TOO FAR AHEAD: 3004 (history 4)\n", 0},
	    {"more bytes claimed than sent", make_packet(1, 4, 0, 6, 4, {1, 1, 1}), 1,
	     "ERROR: BAD NUMBER OF CYCLES: 4 vs 3\n", 6},
	    {"negative byte count", make_packet(1, 4, 0, 6, -2, {}), 1, "ERROR: BAD NUMBER OF CYCLES: -2 vs 0\n",
	     6},
	    {"bytes before index 0", packet(1, 1, {1, 1, 1}, 6), 1,
	     "ERROR: CONTROL PACKET STARTS BEFORE THE HISTORY: -1\n", 6},
	    {"no bytes past the history", packet(1, 9, {}, 6), 1,
	     "ERROR: EMPTY CONTROL PACKET PAST THE HISTORY: 9 (history 4)\n", 6},
	};
	for (const refusal& c : cases) {
		// A fresh state for each row lets the counters below be checked as exactly 1 and keeps one
		// row's confirmation out of the next.
		controls::internal::reset_state();
		start(2, {0, 0, 0, 0});
		get_state().history[1] = {0, 0, 0, 0};
		EXPECT_EQ(read(c.bytes, c.connection_slot), c.message) << c.what;
		EXPECT_EQ(history(1), (std::vector<unsigned char>{0, 0, 0, 0})) << c.what;
		EXPECT_EQ(get_state().highest_confirmed[1], 0) << c.what;
		EXPECT_EQ(get_state().peer_confirmed[1], c.peer_confirmed_after) << c.what;
		EXPECT_EQ(controls::first_invalid_cycle(), -1) << c.what;
		// A refused packet counts both as received and as an error.
		EXPECT_EQ(controls::num_packets_received(), 1) << c.what;
		EXPECT_EQ(controls::num_packet_errors(), 1) << c.what;
	}
}

TEST_F(control_packets_test, corrections_mark_the_first_changed_cycle)
{
	start(2, {0, 0, 0, 0, 0, 0, 0});
	// Player 1's entries are predictions of 0 so far.
	ASSERT_EQ(history(1), std::vector<unsigned char>(7, 0));
	// Covers indices 0 to 2 with the values already predicted, so there is nothing to correct, yet
	// those cycles now count as confirmed.
	EXPECT_EQ(read(packet(1, 2, {0, 0, 0}, 7)), "");
	EXPECT_EQ(controls::first_invalid_cycle(), -1);
	EXPECT_EQ(get_state().peer_confirmed[1], 7);
	EXPECT_EQ(get_state().highest_confirmed[1], 2);

	// The bytes belong to indices 2 to 6. Those at 3 and 5 differ from the predicted 0, which
	// gives two messages, and the lower index becomes the first invalid cycle.
	EXPECT_EQ(read(packet(1, 6, {0, 4, 0, 4, 0}, 3)), "RECEIVED CORRECTION\nRECEIVED CORRECTION\n");
	EXPECT_EQ(controls::first_invalid_cycle(), 3);
	EXPECT_EQ(history(1), (std::vector<unsigned char>{0, 0, 0, 4, 0, 4, 0}));
	EXPECT_EQ(get_state().peer_confirmed[1], 7) << "confirmations never go down";

	// A lower mark already set stays.
	get_state().first_invalid = 1;
	// Index 6 is already the highest confirmed one, yet its byte is compared again and replaced:
	// only entries below that index are skipped.
	EXPECT_EQ(read(packet(1, 6, {9})), "RECEIVED CORRECTION\n");
	EXPECT_EQ(history(1), (std::vector<unsigned char>{0, 0, 0, 4, 0, 4, 9}));
	EXPECT_EQ(controls::first_invalid_cycle(), 1);
	EXPECT_EQ(controls::num_packets_received(), 3);
	EXPECT_EQ(controls::num_packet_errors(), 0);
}

TEST_F(control_packets_test, order_of_packets_and_repeats)
{
	start(2, {0, 0, 0, 0, 0, 0, 0, 0});
	std::string corrections;
	for (int i = 0; i != 7; ++i) {
		corrections += "RECEIVED CORRECTION\n";
	}
	// Seven bytes ending at index 6 start at index 0, and each differs from its prediction, hence
	// seven messages.
	EXPECT_EQ(read(packet(1, 6, {2, 2, 2, 2, 2, 2, 2})), corrections);
	// The prediction after the newest real byte is redone from it.
	EXPECT_EQ(history(1), (std::vector<unsigned char>{2, 2, 2, 2, 2, 2, 2, 2}));
	EXPECT_EQ(controls::first_invalid_cycle(), 0);
	controls::mark_valid();

	EXPECT_EQ(read(packet(1, 4, {3, 3, 3, 3, 3})), "DISCARDING PACKET -- OUT OF ORDER: 4 < 6\n");
	// A packet for the same cycle as the highest confirmed is not out of order, only a lower one
	// is. Its bytes now match, so the repeat marks nothing invalid.
	EXPECT_EQ(read(packet(1, 6, {2, 2, 2, 2, 2, 2, 2})), "");
	EXPECT_EQ(history(1), (std::vector<unsigned char>{2, 2, 2, 2, 2, 2, 2, 2}));
	EXPECT_EQ(controls::first_invalid_cycle(), -1);
	// The discarded packet is included in the number received.
	EXPECT_EQ(controls::num_packets_received(), 3);
	EXPECT_EQ(controls::num_packet_errors(), 1);
}

TEST_F(control_packets_test, bytes_already_confirmed_are_skipped_and_future_bytes_grow_the_history)
{
	start(2, {0, 0, 0, 0});
	get_state().history[1] = {5, 5, 5, 5};
	// With 3 confirmed, the byte for index 3 is still compared; the packet below sends a matching
	// 5 there, so it causes no correction.
	get_state().highest_confirmed[1] = 3;
	// Indices 0 to 2 are confirmed already: their differing bytes are ignored.
	EXPECT_EQ(read(packet(1, 5, {7, 7, 7, 5, 9, 6})), "RECEIVED FUTURE PACKET!\nRECEIVED FUTURE PACKET!\n");
	EXPECT_EQ(history(1), (std::vector<unsigned char>{5, 5, 5, 5, 9, 6}));
	EXPECT_EQ(get_state().highest_confirmed[1], 5);
	// Indices 4 and 5 had no prediction to contradict, so growing the history leaves no cycle
	// invalid.
	EXPECT_EQ(controls::first_invalid_cycle(), -1);

	// A gap before the first new byte is filled with it.
	EXPECT_EQ(read(packet(1, 9, {1, 2})), "RECEIVED FUTURE PACKET!\nRECEIVED FUTURE PACKET!\n");
	// The history had six entries and the two bytes belong to indices 8 and 9, so indices 6 and 7
	// take the value 1 of the first.
	EXPECT_EQ(history(1), (std::vector<unsigned char>{5, 5, 5, 5, 9, 6, 1, 1, 1, 2}));
	// An empty packet inside the history only confirms.
	EXPECT_EQ(read(packet(1, 9, {})), "");
	EXPECT_EQ(get_state().highest_confirmed[1], 9);
	EXPECT_EQ(controls::num_packet_errors(), 0);
	// Every confirmed index can be read.
	bool flags[controls::NUM_CONTROLS];
	// The level started at cycle 0, so cycle 10 reads entry 9. Its byte is 2, the bit of control 1
	// alone.
	controls::get_controls_for_cycle(10, 1, flags);
	EXPECT_TRUE(flags[1]);
	EXPECT_FALSE(flags[0]);
}

} // namespace
