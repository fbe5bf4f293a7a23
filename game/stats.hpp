// Play statistics: the record kinds with their markup forms, the writer thread that files them per level, and the editor's overlay.
#pragma once

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

#include "core/geometry.hpp"
#include "zml/zml_fwd.hpp"

namespace stats {

// One play event. Records never change after construction.
class record {
public:
	virtual ~record();
	// The kind: "die", "quit", "move", "load" or "custom".
	virtual const char* id() const = 0;
	// A new node holding the record.
	virtual zml::node_ptr write() const = 0;
	// Adds the record's geometry to the overlay's arrays (nothing by default).
	virtual void prepare_draw() const;
	// Draws the record alone (nothing by default).
	virtual void draw() const;
	virtual point location() const = 0;
};

typedef boost::shared_ptr<record> record_ptr;

class die_record : public record {
public:
	explicit die_record(const point& pos);
	const char* id() const override;
	zml::node_ptr write() const override;
	void prepare_draw() const override;
	void draw() const override;
	point location() const override;

private:
	point pos_;
};

class quit_record : public record {
public:
	explicit quit_record(const point& pos);
	const char* id() const override;
	zml::node_ptr write() const override;
	void prepare_draw() const override;
	void draw() const override;
	point location() const override;

private:
	point pos_;
};

class player_move_record : public record {
public:
	player_move_record(const point& src, const point& dst);
	const char* id() const override;
	zml::node_ptr write() const override;
	void prepare_draw() const override;
	// Appends its line to the overlay's arrays again and draws nothing itself.
	void draw() const override;
	// The source point.
	point location() const override;
	const point& destination() const { return dst_; }

private:
	point src_;
	point dst_;
};

class load_level_record : public record {
public:
	explicit load_level_record(int ms);
	const char* id() const override;
	zml::node_ptr write() const override;
	// Always (0, 0).
	point location() const override;
	int milliseconds() const { return ms_; }

private:
	int ms_;
};

// A key/value report made by an object script.
class custom_record : public record {
public:
	custom_record(const std::string& key, const std::string& value, const point& pos);
	const char* id() const override;
	// A "custom" node with an attribute named by the key holding the value, and
	// "pos". A key that cannot be an attribute name is left out.
	zml::node_ptr write() const override;
	point location() const override;
	const std::string& key() const { return key_; }
	const std::string& value() const { return value_; }
	// True when the key can be written as its own attribute: not empty, only
	// letters, digits and "_", and not "pos" (which the position takes).
	static bool writable_key(const std::string& key);

private:
	std::string key_;
	std::string value_;
	point pos_;
};

// The record a node holds, by the node's name; an unknown name is reported on
// standard error and gives an empty pointer. A "custom" node is read from its
// "key", "value" and "src" attributes.
record_ptr read_stats(const zml::const_node_ptr& node);

typedef std::map<std::string, std::vector<record_ptr>> level_records;

// Queues a record for the level's statistics file; does not wake the writer.
// A custom record whose key is not writable is refused with a line on
// standard error, since it could not be written as the script gave it.
void add_record(const std::string& level_id, const record_ptr& r);
// Wakes the writer thread once; it does not wait for the write.
void flush();

// Runs the writer thread for as long as it lives; its destructor has every
// record added before it written (when sending statistics is on) and then
// joins the thread.
class manager {
public:
	manager();
	~manager();
	manager(const manager&) = delete;
	manager& operator=(const manager&) = delete;

private:
	struct impl;
	impl* impl_;
};

// The writer thread's body.
void flush_thread_main();
// Writes one batch: each level's records appended to its statistics file,
// and the batch document handed to the (empty) upload.
void flush_pending(const level_records& batch);
// The "stats" document of one batch: per level, a summary "level" node and a
// "level" node of the records. Null for an empty batch.
zml::node_ptr batch_document(const level_records& batch);
// The user data path + "stats/", created when missing; empty when that failed.
std::string stats_dir();
// The statistics file of a level: stats_dir() + the level id. Empty (after a
// report on standard error) for an id that would lead outside the statistics
// directory: empty, absolute, or with a "." or ".." piece.
std::string stats_file_path(const std::string& level_id);
// Sends nothing: there is no statistics server.
void upload_document(const std::string& doc, const std::string& name);
// Transfers nothing and reports success.
bool download_succeeded(const std::string& level_id);

// The editor's overlay: the records' lines and points, built once and drawn every frame.
void prepare_draw(const std::vector<record_ptr>& records);
void draw_stats();
void draw_points(unsigned char r, unsigned char g, unsigned char b, const std::vector<float>& points);
// The overlay's arrays: two floats per vertex.
const std::vector<float>& move_lines();
const std::vector<float>& die_points();
const std::vector<float>& quit_points();

} // namespace stats
