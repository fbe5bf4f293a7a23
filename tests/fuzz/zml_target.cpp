// Fuzz target: a markup document parsed, written, parsed again and written again gives the same text both
// times, and the parser's own output always parses.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	fuzz::end_data_errors_by_unwinding();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	zml::node_ptr doc;
	try {
		doc = zml::parse_zml(fuzz::text_of(data, size));
	} catch (const zml::parse_error&) {
		return 0;
	}
	const std::string first = zml::output(doc);
	zml::node_ptr again;
	try {
		again = zml::parse_zml(first);
	} catch (const zml::parse_error& e) {
		fuzz::finding("the written document does not parse: " + e.message, first);
	}
	const std::string second = zml::output(again);
	if (first != second) {
		fuzz::finding("the document parsed back writes another text", first, second);
	}
	return 0;
}
