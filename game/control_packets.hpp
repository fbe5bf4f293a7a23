// Control packets of lockstep play: the local player's recent control bytes for the other machines, and
// received packets applied to the control history.
#pragma once

#include <cstddef>
#include <vector>

namespace controls
{

// The fixed part in front of the control bytes: slot (1 byte), then cycle,
// checksum, confirmed and the byte count, each a big-endian signed 32-bit word.
enum { CONTROL_PACKET_HEADER_SIZE = 17 };

// How far past the end of a sender's history a packet may reach. A real
// sender is at most a few seconds ahead of us; anything beyond this would only
// make the history grow without bound.
enum { MAX_CONTROL_PACKET_LEAD = 3000 };

// Appends the local player's packet to the buffer; what the buffer already
// holds stays in front of it. Without a valid local slot nothing is appended
// and "NO VALID LOCAL PLAYER" is reported.
void write_control_packet(std::vector<char>& buf);

// Applies one received packet to the history. connection_slot is the player
// slot the transport has bound to the peer the packet came from: a packet
// naming any other slot is refused, so one peer cannot rewrite another
// player's controls. Every refused packet is reported by one line on standard
// error and leaves the history as it was.
void read_control_packet(const char* data, std::size_t len, int connection_slot);

} // namespace controls
