// The statistics writer thread: pending records per level, flushed in batches to each level's statistics file.
#include <boost/bind/bind.hpp>
#include <boost/lexical_cast.hpp>

#include <iostream>
#include <memory>

#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "core/thread.hpp"
#include "game/preferences.hpp"
#include "game/stats.hpp"
#include "game/stats_internal.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_writer.hpp"

namespace stats {

namespace {

const Uint32 wait_timeout_ms = 600000;

// Made on first use by whichever thread comes first (function-local statics
// are initialised once, thread-safely).
// Never destroyed: the flush thread may still be waiting on them when a fatal
// data error ends the program with exit(), and destroying a condition that a
// thread waits on blocks for ever.
threading::mutex& stats_mutex()
{
	static threading::mutex* const m = new threading::mutex;
	return *m;
}

threading::condition& stats_condition()
{
	static threading::condition* const c = new threading::condition;
	return *c;
}

// Guarded by stats_mutex.
level_records& pending_records()
{
	static level_records records;
	return records;
}

bool exit_thread = false;
// True while the writer waits on the condition (guarded by stats_mutex).
bool writer_waiting = false;

zml::node_ptr make_node(const char* name) { return zml::node_ptr(new zml::node(name)); }

void set_text(const zml::node_ptr& node, const std::string& name, const std::string& text)
{
	node->set_attr(name, zml::value(text));
}

zml::node_ptr summary_node(const std::string& level_id, const std::vector<record_ptr>& records)
{
	std::map<std::string, int> counts;
	for (const record_ptr& r : records) {
		++counts[r->id()];
	}
	zml::node_ptr summary = make_node("summary");
	set_text(summary, "user_id", boost::lexical_cast<std::string>(preferences::user_id()));
	for (const auto& count : counts) {
		set_text(summary, count.first, boost::lexical_cast<std::string>(count.second));
	}
	zml::node_ptr level = make_node("level");
	set_text(level, "id", level_id);
	set_text(level, "type", "summary");
	level->add_child(summary);
	return level;
}

bool is_safe_piece(const std::string& piece) { return !piece.empty() && piece != "." && piece != ".."; }

} // namespace

namespace internal {

level_records take_pending_records()
{
	level_records taken;
	threading::lock guard(stats_mutex());
	taken.swap(pending_records());
	return taken;
}

bool writer_is_waiting()
{
	threading::lock guard(stats_mutex());
	return writer_waiting;
}

} // namespace internal

void add_record(const std::string& level_id, const record_ptr& r)
{
	const custom_record* custom = dynamic_cast<const custom_record*>(r.get());
	if (custom != nullptr && !custom_record::writable_key(custom->key())) {
		std::cerr << "ERROR: STATS RECORD REFUSED: KEY '" << message_quote(custom->key()) << "' OF LEVEL '"
		          << file_name_quote(level_id) << "' CANNOT BE WRITTEN\n";
		return;
	}
	threading::lock guard(stats_mutex());
	pending_records()[level_id].push_back(r);
}

// Signalling with the mutex held means a flush cannot fall between the
// writer's check for pending records and the start of its wait.
void flush()
{
	threading::lock guard(stats_mutex());
	stats_condition().notify_one();
}

struct manager::impl {
	std::unique_ptr<threading::thread> writer;
};

manager::manager() : impl_(new impl)
{
	// The writer reads these; make them here, on the starting thread.
	preferences::prepare_shared_values();
	{
		threading::lock guard(stats_mutex());
		exit_thread = false;
	}
	impl_->writer.reset(new threading::thread(flush_thread_main));
}

manager::~manager()
{
	{
		threading::lock guard(stats_mutex());
		exit_thread = true;
		stats_condition().notify_one();
	}
	// Joins the writer, which writes what is still pending first.
	impl_->writer.reset();
	delete impl_;
}

void flush_thread_main()
{
	if (!preferences::send_stats()) {
		return;
	}
	for (;;) {
		level_records batch;
		{
			threading::lock guard(stats_mutex());
			if (!exit_thread && pending_records().empty()) {
				// Signalled, timed out or failed: each counts as a wake-up.
				writer_waiting = true;
				stats_condition().wait_timeout(stats_mutex(), wait_timeout_ms);
				writer_waiting = false;
			}
			if (exit_thread && pending_records().empty()) {
				return;
			}
			batch.swap(pending_records());
		}
		flush_pending(batch);
	}
}

namespace {

// The batch document; with texts given, each level's records are also
// appended there as markup text (the same nodes, written once).
zml::node_ptr build_batch(const level_records& batch, std::map<std::string, std::string>* texts)
{
	zml::node_ptr root = make_node("stats");
	set_text(root, "version", preferences::version());
	for (const auto& level : batch) {
		root->add_child(summary_node(level.first, level.second));
		zml::node_ptr records = make_node("level");
		set_text(records, "id", level.first);
		for (const record_ptr& r : level.second) {
			const zml::node_ptr node = r->write();
			records->add_child(node);
			if (texts != nullptr) {
				zml::write(node, (*texts)[level.first]);
			}
		}
		root->add_child(records);
	}
	return root;
}

} // namespace

zml::node_ptr batch_document(const level_records& batch)
{
	if (batch.empty()) {
		return zml::node_ptr();
	}
	return build_batch(batch, nullptr);
}

void flush_pending(const level_records& batch)
{
	if (batch.empty()) {
		return;
	}
	std::map<std::string, std::string> texts;
	const zml::node_ptr doc = build_batch(batch, &texts);
	for (const auto& level : texts) {
		const std::string path = stats_file_path(level.first);
		if (path.empty()) {
			continue;
		}
		std::string text = level.second;
		if (file_exists(path)) {
			text = read_file(path) + text;
		}
		write_file(path, text);
	}

	try {
		std::string text;
		zml::write(doc, text);
		upload_document(text, "upload-quillby");
	} catch (...) {
		std::cerr << "STATS ERROR: ERROR PERFORMING HTTP UPLOAD!\n";
	}
}

std::string stats_dir() { return get_dir(std::string(preferences::user_data_path()) + "stats/"); }

std::string stats_file_path(const std::string& level_id)
{
	const std::vector<std::string> pieces = split(level_id, '/', 0);
	bool safe = !level_id.empty() && level_id[0] != '/';
	for (const std::string& piece : pieces) {
		safe = safe && is_safe_piece(piece);
	}
	if (!safe) {
		std::cerr << "ERROR: STATS NOT WRITTEN FOR ILLEGAL LEVEL ID: '" << file_name_quote(level_id) << "'\n";
		return std::string();
	}
	std::string path = stats_dir();
	if (path.empty()) {
		return path;
	}
	// A package level ("package/file.cfg") gets the package's own directory.
	for (std::size_t n = 0; n + 1 < pieces.size(); ++n) {
		path = get_dir(path + pieces[n]);
		if (path.empty()) {
			return path;
		}
		path += "/";
	}
	return path + pieces.back();
}

void upload_document(const std::string& doc, const std::string& name)
{
	(void)doc;
	(void)name;
}

bool download_succeeded(const std::string& level_id)
{
	(void)level_id;
	return true;
}

} // namespace stats
