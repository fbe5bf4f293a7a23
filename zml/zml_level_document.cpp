// The generated level document and the benchmarks that parse and write it.
#include "zml/zml_level_document.hpp"

#include "core/asserts.hpp"
#include "core/unit_test.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace zml {

namespace {

// Picked by n % 5 and n % 4 in level_document, so the array lengths must match those divisors:
// object 7 is a "coin_pickup" in frame "fall".
const char* const object_types[] = {"walker", "flyer", "coin_pickup", "spring_board", "moving_platform"};
const char* const frames[] = {"stand", "walk", "jump", "fall"};

// The text goes out as given, so the caller must already have escaped any quotes in it.
void attribute(std::string& out, const char* indent, const char* name, const std::string& text, bool quoted = true)
{
	out += indent;
	out += name;
	out += quoted ? "=\"" : "=";
	out += text;
	out += quoted ? "\"\n" : "\n";
}

// The objects the benchmarks read: one level, parsed or written whole.
const int benchmark_objects = 20000;

// Built on the first call and kept, so both benchmarks share one text and can hold a reference to
// it.
const std::string& benchmark_text()
{
	static const std::string text = level_document(benchmark_objects);
	return text;
}

} // namespace

std::string level_document(int objects, bool quoted)
{
	// Hand-written levels leave numbers and names bare; a text with blanks or
	// escaped quotes is quoted either way.
	const bool q = quoted;
	std::string out = "[level]\n";
	attribute(out, "", "id", "generated", q);
	// Four units of width for each object: 20000 objects give "0,0,80000,4000".
	attribute(out, "", "dimensions", "0,0," + std::to_string(objects * 4) + ",4000", q);
	attribute(out, "", "music", "overworld.ogg", q);
	// Everything below follows from n alone, so equal arguments give equal text. The count must
	// not be negative, as the loop ends only on equality.
	for (int n = 0; n != objects; ++n) {
		const std::string i = std::to_string(n);
		out += "\t[character]\n";
		attribute(out, "\t", "type", object_types[n % 5], q);
		attribute(out, "\t", "x", std::to_string((n * 37) % 100000), q);
		attribute(out, "\t", "y", std::to_string((n * 53) % 4000), q);
		attribute(out, "\t", "face_right", n % 3 == 0 ? "0" : "1", q);
		if (n % 20 == 0) {
			// Left at the default quoting even when q is false, because of the blank and the
			// escapes: object 20 gets label="say \"20\"".
			attribute(out, "\t", "label", "say \\\"" + i + "\\\"");
		} else {
			attribute(out, "\t", "label", "_obj" + i, q);
		}
		attribute(out, "\t", "current_frame", frames[n % 4], q);
		attribute(out, "\t", "time_in_frame", std::to_string(n % 60), q);
		// Runs from -300 to 300 in steps of 100, so negative numbers and zero occur too.
		attribute(out, "\t", "velocity_x", std::to_string((n % 7) * 100 - 300), q);
		out += "\t\t[vars]\n";
		attribute(out, "\t\t", "hits", std::to_string(n % 5), q);
		attribute(out, "\t\t", "name", "guard number " + i);
		out += "\t\t[/vars]\n\n";
		if (n % 2 == 0) {
			out += "\t\t[tag]\n";
			attribute(out, "\t\t", "kind", "patrol", q);
			attribute(out, "\t\t", "range", "0,0,320,64", q);
			out += "\t\t[/tag]\n\n";
		}
		out += "\t[/character]\n\n";
	}
	out += "[/level]\n\n";
	return out;
}

BENCHMARK(zml_parse_level)
{
	const std::string& text = benchmark_text();
	for (int n = 0; n < benchmark_iterations; ++n) {
		const node_ptr level = parse_zml(text);
		ASSERT_LOG(level->children().size() == benchmark_objects, "the level lost objects");
	}
}

BENCHMARK(zml_write_level)
{
	// Parsed once, before the loop, so that the iterations repeat only the writing.
	static const const_node_ptr level = parse_zml(benchmark_text());
	for (int n = 0; n < benchmark_iterations; ++n) {
		const std::string text = output(level);
		// Only the lengths are compared. They can agree because level_document lays out its tabs,
		// quotes and blank lines as the writer does; a change to either layout has to be matched
		// in the other.
		ASSERT_LOG(text.size() == benchmark_text().size(), "the level was not written back as read");
	}
}

} // namespace zml
