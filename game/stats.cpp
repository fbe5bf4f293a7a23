// Statistics records: their kinds, their markup nodes and reading them back.
#include "game/stats.hpp"

#include <boost/lexical_cast.hpp>

#include <cstdlib>
#include <iostream>

#include "zml/zml_node.hpp"

namespace stats {

namespace {

// Turns play records into markup nodes and back. Each write() builds a node named after the
// record's kind and stores its fields as text attributes; read_stats goes the other way, finding
// the node's name in the readers table and calling the function paired with it. The kind is
// spelled separately in id(), in write() and in the table, so the three must stay equal or a
// written record is no longer recognised. Apart from the constant table nothing is shared between
// calls.
zml::node_ptr make_node(const char* name) { return zml::node_ptr(new zml::node(name)); }

void set_text(const zml::node_ptr& node, const std::string& name, const std::string& text)
{
	node->set_attr(name, zml::value(text));
}

// A node of the kind holding nothing but the place: "pos".
zml::node_ptr point_node(const char* name, const point& pos)
{
	zml::node_ptr node = make_node(name);
	set_text(node, "pos", pos.to_string());
	return node;
}

point read_point(const zml::const_node_ptr& node, const char* name) { return point(node->attr(name).str()); }

// atoi stops at the first character that is not part of a number: "12x" gives 12, and text without
// a leading number gives 0 with no error.
int read_int(const zml::const_node_ptr& node, const char* name) { return std::atoi(node->attr(name).str().c_str()); }

record_ptr read_die(const zml::const_node_ptr& node) { return record_ptr(new die_record(read_point(node, "pos"))); }

record_ptr read_quit(const zml::const_node_ptr& node) { return record_ptr(new quit_record(read_point(node, "pos"))); }

record_ptr read_move(const zml::const_node_ptr& node)
{
	return record_ptr(new player_move_record(read_point(node, "src"), read_point(node, "dst")));
}

// Not the attributes custom_record::write makes: the reader takes "key",
// "value" and "src", so only the kind survives a round trip.
record_ptr read_custom(const zml::const_node_ptr& node)
{
	return record_ptr(new custom_record(node->attr("key").str(), node->attr("value").str(), read_point(node, "src")));
}

record_ptr read_load(const zml::const_node_ptr& node) { return record_ptr(new load_level_record(read_int(node, "ms"))); }

// Pairs a node name with the function that builds the record; the caller owns the new record
// through the returned pointer.
struct reader {
	const char* name;
	record_ptr (*read)(const zml::const_node_ptr& node);
};

// A new kind needs a row here as well as its class, or read_stats reports its nodes as
// unrecognised.
const reader readers[] = {
    {"die", read_die}, {"quit", read_quit}, {"move", read_move}, {"custom", read_custom}, {"load", read_load},
};

} // namespace

record::~record() {}
// Empty bodies rather than pure virtuals, so kinds without overlay geometry, such as load and
// custom records, can pass through the overlay's loop and add nothing.
void record::prepare_draw() const {}
void record::draw() const {}

die_record::die_record(const point& pos) : pos_(pos) {}
const char* die_record::id() const { return "die"; }
point die_record::location() const { return pos_; }

zml::node_ptr die_record::write() const { return point_node("die", pos_); }

quit_record::quit_record(const point& pos) : pos_(pos) {}
const char* quit_record::id() const { return "quit"; }
point quit_record::location() const { return pos_; }

zml::node_ptr quit_record::write() const { return point_node("quit", pos_); }

player_move_record::player_move_record(const point& src, const point& dst) : src_(src), dst_(dst) {}
const char* player_move_record::id() const { return "move"; }
point player_move_record::location() const { return src_; }

zml::node_ptr player_move_record::write() const
{
	// A move has two places, so it does not use point_node; "src" and "dst" are the names
	// read_move asks for.
	zml::node_ptr node = make_node("move");
	set_text(node, "src", src_.to_string());
	set_text(node, "dst", dst_.to_string());
	return node;
}

load_level_record::load_level_record(int ms) : ms_(ms) {}
const char* load_level_record::id() const { return "load"; }
// A load has no place in the level, but location() is pure virtual and needs an answer; write()
// leaves this point out.
point load_level_record::location() const { return point(0, 0); }

zml::node_ptr load_level_record::write() const
{
	zml::node_ptr node = make_node("load");
	// Plain decimal text, which read_int turns back into the same number: 1500 becomes "1500" and
	// then 1500 again.
	set_text(node, "ms", boost::lexical_cast<std::string>(ms_));
	return node;
}

custom_record::custom_record(const std::string& key, const std::string& value, const point& pos)
    : key_(key), value_(value), pos_(pos)
{
}
const char* custom_record::id() const { return "custom"; }
point custom_record::location() const { return pos_; }

// A script may report under any key, but an attribute name holds only letters,
// digits and "_"; anything else would make the whole statistics file of the
// level unreadable, and "pos" would be overwritten by the position.
bool custom_record::writable_key(const std::string& key)
{
	if (key.empty() || key == "pos") {
		return false;
	}
	for (const char c : key) {
		// Explicit ranges keep the test independent of the locale and turn away every byte outside
		// ASCII: "jumps_2" passes, "a-b" fails at the "-".
		const bool name_char = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
		if (!name_char) {
			return false;
		}
	}
	return true;
}

zml::node_ptr custom_record::write() const
{
	zml::node_ptr node = make_node("custom");
	// add_record already refuses such keys, but a record can also be written without passing
	// through it.
	if (writable_key(key_)) {
		set_text(node, key_, value_);
	}
	set_text(node, "pos", pos_.to_string());
	return node;
}

record_ptr read_stats(const zml::const_node_ptr& node)
{
	for (const reader& r : readers) {
		if (node->name() == r.name) {
			return r.read(node);
		}
	}
	std::cerr << "UNRECOGNIZED STATS NODE: '" << node->name() << "'\n";
	// Callers must drop this empty pointer before handing records to prepare_draw, which
	// dereferences each entry.
	return record_ptr();
}

} // namespace stats
