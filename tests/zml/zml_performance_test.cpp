// Parsing and writing a large generated document: time grows linearly with its size.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

namespace {

// A level-like document: many objects under one element, each with a few
// attributes, a comment, a long quoted value and a nested child; plus one
// element with very many children of one name and a very long value.
std::string generate(int objects)
{
	std::string doc = "[level]\nid=big\n";
	doc += "[base:object]\nlayer=1\n[/object]\n";
	for (int n = 0; n != objects; ++n) {
		const std::string i = std::to_string(n);
		doc += "\t# object " + i + "\n\t[object]\n\tx=" + i + "\n\ty=\"" + i + "\"\n\ttype=\"walker \\\"" + i +
		       "\\\" # not a comment\"\n";
		doc += "\t\t[property]\n\t\tvalue=\"" + std::string(40, 'v') + "\"\n\t\t[/property]\n\t[/object]\n";
	}
	doc += "tiles=\"" + std::string(objects * 20, '1') + "\"\n";
	doc += "[/level]\n";
	return doc;
}

double seconds_for(const std::string& doc)
{
	const auto start = std::chrono::steady_clock::now();
	const zml::node_ptr n = zml::parse_zml(doc);
	const std::string out = zml::output(n);
	const auto end = std::chrono::steady_clock::now();
	EXPECT_FALSE(out.empty());
	return std::chrono::duration<double>(end - start).count();
}

TEST(zml_performance, large_documents_parse_and_write_in_linear_time)
{
	const std::string small = generate(20000);
	const std::string large = generate(80000);
	const zml::node_ptr parsed = zml::parse_zml(large);
	GTEST_ASSERT_EQ(zml::get_children(parsed, "object").size(), 80000u);
	EXPECT_EQ(zml::get_children(parsed, "object").back()->attr("layer").str(), "1");

	// Interleaved, best of three each, so a burst of load elsewhere on the
	// machine does not fall on one size only.
	double t_small = 1e9, t_large = 1e9;
	for (int round = 0; round != 3; ++round) {
		t_small = std::min(t_small, seconds_for(small));
		t_large = std::min(t_large, seconds_for(large));
	}
	// Four times the text: a linear parser takes about four times as long, a
	// quadratic one sixteen times.
	EXPECT_LT(t_large, 8 * t_small + 0.05) << "small " << t_small << "s, large " << t_large << "s";
	RecordProperty("large_document_bytes", static_cast<int>(large.size()));
	RecordProperty("large_document_ms", static_cast<int>(t_large * 1000));
}

} // namespace
