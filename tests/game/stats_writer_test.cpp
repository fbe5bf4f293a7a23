// Tests of the statistics writer: batch documents, appending to each level's file, level ids as paths, and the writer thread.
#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "core/thread.hpp"
#include "game/preferences.hpp"
#include "game/stats.hpp"
#include "game/stats_internal.hpp"
#include "tests/game/support/services_test_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

namespace {

stats::record_ptr die(int x, int y) { return stats::record_ptr(new stats::die_record(point(x, y))); }
stats::record_ptr quit(int x, int y) { return stats::record_ptr(new stats::quit_record(point(x, y))); }
stats::record_ptr load(int ms) { return stats::record_ptr(new stats::load_level_record(ms)); }

// Pending records and preferences are shared by the whole process, so both are reset before and
// after each test. The files go to a scratch working directory, which is why the paths below are
// relative.
class StatsWriterTest : public ::testing::Test {
protected:
	void SetUp() override
	{
		preferences::reset_to_defaults();
		// Records left waiting by an earlier test would otherwise be written into this test's
		// files.
		stats::internal::take_pending_records();
		dir_.reset(new services_test::scratch_cwd);
		// As at start-up: the user data directory is made before the writer runs.
		ASSERT_TRUE(preferences::create_user_data_dir());
	}

	void TearDown() override
	{
		stats::internal::take_pending_records();
		dir_.reset();
		preferences::reset_to_defaults();
	}

	// The names of the record nodes of a level's statistics file, in order.
	std::vector<std::string> file_records(const std::string& level_id) const
	{
		// A statistics file is a bare run of record nodes, while the parser hands back a single
		// node. Wrapping the text in a stats node makes the records its children, in file order.
		const zml::node_ptr doc = zml::parse_zml("[stats]\n" + dir_->read("userdata/stats/" + level_id) + "[/stats]\n");
		std::vector<std::string> names;
		for (const zml::node_ptr& child : doc->children()) {
			names.push_back(child->name());
		}
		return names;
	}

	bool has_file(const std::string& level_id) const { return dir_->exists("userdata/stats/" + level_id); }

	// Held by pointer so that TearDown can end it at a chosen moment, before the preferences are
	// reset.
	std::unique_ptr<services_test::scratch_cwd> dir_;
};

stats::level_records two_level_batch()
{
	stats::level_records batch;
	// The second id is inserted first, so a document that starts with a.cfg shows that levels are
	// ordered by id and not by insertion.
	batch["b.cfg"] = {quit(5, 5)};
	batch["a.cfg"] = {die(1, 1), die(2, 2), load(30)};
	return batch;
}

TEST_F(StatsWriterTest, BatchDocumentHasASummaryAndTheRecordsOfEachLevel)
{
	preferences::set_user_id(777);
	const zml::node_ptr doc = stats::batch_document(two_level_batch());
	ASSERT_TRUE(doc);
	EXPECT_EQ("stats", doc->name());
	EXPECT_EQ("1.2.2", doc->attr("version").str());
	// Each level gives two nodes, a summary and then its records, so two levels make four. The
	// check is fatal because the loop below indexes all four.
	ASSERT_EQ(4u, doc->children().size());

	const struct {
		const char* id;
		const char* type;
		std::vector<std::string> children;
	} levels[] = {
	    {"a.cfg", "summary", {"summary"}},
	    {"a.cfg", "", {"die", "die", "load"}},
	    {"b.cfg", "summary", {"summary"}},
	    {"b.cfg", "", {"quit"}},
	};
	for (std::size_t n = 0; n != 4; ++n) {
		const zml::node_ptr& level = doc->children()[n];
		EXPECT_EQ("level", level->name());
		EXPECT_EQ(levels[n].id, level->attr("id").str()) << n;
		// The node with the records has no type of its own, which reads as empty text; only the
		// summary is marked.
		EXPECT_EQ(levels[n].type, level->attr("type").str()) << n;
		std::vector<std::string> names;
		for (const zml::node_ptr& child : level->children()) {
			names.push_back(child->name());
		}
		EXPECT_EQ(levels[n].children, names) << n;
	}

	const zml::node_ptr summary_a = doc->children()[0]->get_child("summary");
	EXPECT_EQ("777", summary_a->attr("user_id").str());
	EXPECT_EQ("2", summary_a->attr("die").str());
	EXPECT_EQ("1", summary_a->attr("load").str());
	// The three are user_id, die and load. A kind that did not occur is left out and not written
	// as 0, so level a.cfg has no quit count.
	EXPECT_EQ(3u, summary_a->attributes().size());
	const zml::node_ptr summary_b = doc->children()[2]->get_child("summary");
	EXPECT_EQ("1", summary_b->attr("quit").str());
	EXPECT_EQ(2u, summary_b->attributes().size());
}

TEST_F(StatsWriterTest, AnEmptyBatchWritesNothing)
{
	// An empty batch gives a null node rather than an empty document, and flushing one does not
	// even create the directory.
	EXPECT_FALSE(stats::batch_document(stats::level_records()));
	stats::flush_pending(stats::level_records());
	EXPECT_FALSE(dir_->exists("userdata/stats"));
}

TEST_F(StatsWriterTest, RecordsAreAppendedToEachLevelsFile)
{
	dir_->write("userdata/stats/a.cfg", "[quit]\n\tpos=\"0,0\"\n[/quit]\n");
	stats::flush_pending(two_level_batch());
	// The quit was in the file beforehand, and the three new records follow it in the order in
	// which they were added.
	EXPECT_EQ((std::vector<std::string>{"quit", "die", "die", "load"}), file_records("a.cfg"));
	EXPECT_EQ((std::vector<std::string>{"quit"}), file_records("b.cfg"));
	// The files hold records only, no enclosing node.
	EXPECT_EQ(0u, dir_->read("userdata/stats/b.cfg").find("[quit]"));

	stats::flush_pending(two_level_batch());
	// The same batch again adds three to the four already there, and one more to b.cfg: repeated
	// records are not merged.
	EXPECT_EQ(7u, file_records("a.cfg").size());
	EXPECT_EQ(2u, file_records("b.cfg").size());
}

TEST_F(StatsWriterTest, LevelIdsNeverLeadOutOfTheStatisticsDirectory)
{
	// An empty path means refusal. An id is refused if it is absolute, or if any part between
	// slashes is empty, a single dot or a double dot. So extra//a.cfg is turned down even though
	// it would stay inside the directory.
	const struct {
		const char* id;
		const char* path;
	} cases[] = {
	    {"a.cfg", "userdata/stats/a.cfg"},
	    {"extra/a.cfg", "userdata/stats/extra/a.cfg"},
	    {"", ""},
	    {"/etc/passwd", ""},
	    {"../a.cfg", ""},
	    {"extra/../../a.cfg", ""},
	    {"./a.cfg", ""},
	    {"extra//a.cfg", ""},
	    {"extra/", ""},
	    {"..", ""},
	};
	for (const auto& c : cases) {
		testing::internal::CaptureStderr();
		EXPECT_EQ(c.path, stats::stats_file_path(c.id)) << "'" << c.id << "'";
		const std::string err = testing::internal::GetCapturedStderr();
		// The message and the empty path must come together: a refused id reports an error and an
		// accepted one does not.
		EXPECT_EQ(*c.path == '\0', err.find("ERROR: ") == 0) << "'" << c.id << "': " << err;
	}
	// A package level gets the package's own directory for its file.
	stats::flush_pending({{"extra/a.cfg", {die(1, 1)}}, {"../evil.cfg", {die(2, 2)}}});
	EXPECT_EQ((std::vector<std::string>{"die"}), file_records("extra/a.cfg"));
	// Seen from userdata/stats, the id ../evil.cfg would land here. Refusing it did not stop the
	// valid level in the same batch from being written.
	EXPECT_FALSE(dir_->exists("userdata/evil.cfg"));
	EXPECT_FALSE(dir_->exists("evil.cfg"));
}

TEST_F(StatsWriterTest, FlushWakesTheWriterAndShutDownWritesTheRest)
{
	std::unique_ptr<stats::manager> writer(new stats::manager);
	// Adding only queues the records; flush() afterwards hands them to the writer thread.
	for (const auto& level : two_level_batch()) {
		for (const stats::record_ptr& r : level.second) {
			stats::add_record(level.first, r);
		}
	}
	stats::flush();
	// The writer works on its own thread, so its files are awaited. They are read as soon as both
	// names exist, which relies on a file appearing with its content already in place.
	ASSERT_TRUE(services_test::wait_until([&] { return has_file("a.cfg") && has_file("b.cfg"); }, 5000));
	EXPECT_EQ((std::vector<std::string>{"die", "die", "load"}), file_records("a.cfg"));

	stats::add_record("c.cfg", quit(3, 3));
	// No flush comes before this: destroying the manager has to write what is still queued, and
	// must not return until that is done.
	writer.reset();
	EXPECT_EQ((std::vector<std::string>{"quit"}), file_records("c.cfg"));
	EXPECT_TRUE(stats::internal::take_pending_records().empty());
}

TEST_F(StatsWriterTest, CustomRecordsWithUnwritableKeysAreRefused)
{
	const auto custom = [](const char* key) {
		return stats::record_ptr(new stats::custom_record(key, "5", point(1, 2)));
	};
	for (const char* key : {"two words", "", "pos", "a]b"}) {
		testing::internal::CaptureStderr();
		stats::add_record("a.cfg", custom(key));
		const std::string err = testing::internal::GetCapturedStderr();
		// The message names the refused key, so the level script that used it can be found.
		EXPECT_EQ(0u, err.find("ERROR: STATS RECORD REFUSED: KEY '" + std::string(key) + "'")) << err;
	}
	stats::add_record("a.cfg", custom("coins"));
	// No manager exists in this test, so the queue is taken and written by hand on the test's own
	// thread, with nothing to wait for.
	stats::flush_pending(stats::internal::take_pending_records());
	// A single record in the file shows that the four refused ones never entered the queue.
	EXPECT_EQ((std::vector<std::string>{"custom"}), file_records("a.cfg"));
	EXPECT_EQ("[custom]\ncoins=\"5\"\npos=\"1,2\"\n[/custom]\n\n", dir_->read("userdata/stats/a.cfg"));
}

TEST_F(StatsWriterTest, AFileIsItsOldTextFollowedByTheMarkupOfEachNewRecord)
{
	// The old text is kept byte for byte, even where it is not the writer's form.
	const std::string old_text = "# kept\n[quit]\n\tpos=\"0,0\"\n[/quit]\n";
	dir_->write("userdata/stats/a.cfg", old_text);
	stats::flush_pending({{"a.cfg", {die(1, -2), load(30)}}, {"b.cfg", {quit(5, 6)}}});
	// Old text and new markup are simply joined. Each record ends with a blank line, so appending
	// never has to look at how the previous record finished.
	EXPECT_EQ(old_text + "[die]\npos=\"1,-2\"\n[/die]\n\n[load]\nms=\"30\"\n[/load]\n\n",
	          dir_->read("userdata/stats/a.cfg"));
	EXPECT_EQ("[quit]\npos=\"5,6\"\n[/quit]\n\n", dir_->read("userdata/stats/b.cfg"));
	// No temporary file is left beside the statistics files.
	std::vector<std::string> files;
	for (const auto& entry : std::filesystem::directory_iterator(dir_->path() + "/userdata/stats")) {
		files.push_back(entry.path().filename().string());
	}
	// Directory iteration has no set order, so the names are sorted before the comparison.
	std::sort(files.begin(), files.end());
	EXPECT_EQ((std::vector<std::string>{"a.cfg", "b.cfg"}), files);
}

TEST_F(StatsWriterTest, AddingARecordDoesNotWakeAWaitingWriter)
{
	stats::manager writer;
	// The record may be added only once the writer sleeps. A writer still starting up could pick
	// it up without being woken, and the test would prove nothing.
	ASSERT_TRUE(services_test::wait_until(stats::internal::writer_is_waiting, 5000));
	stats::add_record("a.cfg", die(1, 1));
	// Something that must not happen cannot be waited for, so the test gives a wrongly woken
	// writer time to show itself.
	std::this_thread::sleep_for(std::chrono::milliseconds(300));
	EXPECT_FALSE(has_file("a.cfg"));
	EXPECT_TRUE(stats::internal::writer_is_waiting());
	stats::flush();
	// The record was not lost while the writer slept: the first flush after it writes it.
	EXPECT_TRUE(services_test::wait_until([&] { return has_file("a.cfg"); }, 5000));
}

TEST_F(StatsWriterTest, WithSendingOffNothingIsEverWritten)
{
	// The preference is set before the manager exists, so the writer never runs with sending
	// turned on.
	ASSERT_TRUE(preferences::parse_arg("--no-send-stats"));
	{
		stats::manager writer;
		stats::add_record("a.cfg", die(1, 1));
		stats::add_record("a.cfg", quit(2, 2));
		stats::flush();
	}
	EXPECT_FALSE(dir_->exists("userdata/stats"));
	// The block above has ended, so even shutting the manager down wrote nothing. Both records are
	// still queued, and a flush with sending off does not discard them.
	const stats::level_records kept = stats::internal::take_pending_records();
	ASSERT_EQ(1u, kept.count("a.cfg"));
	EXPECT_EQ(2u, kept.at("a.cfg").size());
}

TEST_F(StatsWriterTest, RecordsFromManyThreadsAreAllWrittenOnce)
{
	const int producers = 4;
	const int per_producer = 150;
	{
		stats::manager writer;
		std::vector<std::unique_ptr<threading::thread>> threads;
		for (int p = 0; p != producers; ++p) {
			threads.emplace_back(new threading::thread([p] {
				for (int n = 0; n != per_producer; ++n) {
					// The point serves as a label, with x the producer and y its running number.
					// Taking n % 3 spreads the records of each producer over three levels, 50 to
					// each.
					stats::add_record("level" + boost::lexical_cast<std::string>(n % 3) + ".cfg", die(p, n));
					// Each producer flushes at 0, 20 and so on up to 140, eight times, so batches
					// are taken while other threads are still adding.
					if (n % 20 == 0) {
						stats::flush();
					}
				}
			}));
		}
		// The producers go before the writer, which ends at the closing brace. Its final write can
		// cover everything only if no thread is still adding by then.
		threads.clear();
	}
	// The sum must be 4 * 150 = 600. A lost record and a duplicated one could cancel out here, so
	// the exact sequences are compared afterwards.
	std::size_t total = 0;
	for (int level = 0; level != 3; ++level) {
		total += file_records("level" + boost::lexical_cast<std::string>(level) + ".cfg").size();
	}
	EXPECT_EQ(static_cast<std::size_t>(producers * per_producer), total);

	// Each record is in its level's file exactly once, and each producer's
	// records of one level keep the order they were added in.
	for (int level = 0; level != 3; ++level) {
		const std::string name = "level" + boost::lexical_cast<std::string>(level) + ".cfg";
		const zml::node_ptr doc = zml::parse_zml("[stats]\n" + dir_->read("userdata/stats/" + name) + "[/stats]\n");
		std::vector<std::vector<int>> seen(producers);
		for (const zml::node_ptr& child : doc->children()) {
			const point p(child->attr("pos").str());
			// The producer number read from the file is used as an index on the next line, so a
			// value outside 0..3 has to end the test first.
			ASSERT_TRUE(p.x >= 0 && p.x < producers) << name << ": " << child->attr("pos").str();
			seen[p.x].push_back(p.y);
		}
		for (int p = 0; p != producers; ++p) {
			std::vector<int> expected;
			// Level 1, for example, must hold 1, 4, 7 and so on up to 148 from each producer.
			for (int n = level; n < per_producer; n += 3) {
				expected.push_back(n);
			}
			// Comparing whole vectors catches a lost, repeated or reordered record. How different
			// producers mix within a file is left open, since that depends on thread timing.
			EXPECT_EQ(expected, seen[p]) << name << ", producer " << p;
		}
	}
}

} // namespace
