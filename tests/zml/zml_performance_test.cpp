// Parsing and writing a large generated document: the work grows linearly with
// its size. The work is measured by what the heap is asked for (how many
// blocks, how many bytes), which is the same on every run and every machine:
// a step that copies the rest of the text, rebuilds the output or grows a
// list by a fixed amount for each element asks for more with every element,
// so four times the document asks for sixteen times as much.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

namespace {

bool counting = false;
long long blocks = 0;
long long bytes = 0;

void* counted_alloc(std::size_t size)
{
	void* p = std::malloc(size == 0 ? 1 : size);
	if (!p) {
		throw std::bad_alloc();
	}
	if (counting) {
		++blocks;
		bytes += static_cast<long long>(size);
	}
	return p;
}

} // namespace

void* operator new(std::size_t size) { return counted_alloc(size); }
void* operator new[](std::size_t size) { return counted_alloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
	try {
		return counted_alloc(size);
	} catch (...) {
		return nullptr;
	}
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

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

struct work {
	long long blocks;
	long long bytes;
};

// What parsing the document and writing it back asked of the heap.
work work_for(const std::string& doc)
{
	blocks = 0;
	bytes = 0;
	counting = true;
	zml::node_ptr n = zml::parse_zml(doc);
	const std::string out = zml::output(n);
	n.reset();
	counting = false;
	EXPECT_FALSE(out.empty());
	return work{blocks, bytes};
}

TEST(zml_performance, large_documents_parse_and_write_in_linear_work)
{
	const std::string small = generate(20000);
	const std::string large = generate(80000);
	const zml::node_ptr parsed = zml::parse_zml(large);
	GTEST_ASSERT_EQ(zml::get_children(parsed, "object").size(), 80000u);
	EXPECT_EQ(zml::get_children(parsed, "object").back()->attr("layer").str(), "1");

	const work w_small = work_for(small);
	const work w_large = work_for(large);
	// The counting itself must see the work, or the comparison proves nothing.
	ASSERT_GT(w_small.blocks, 20000);
	ASSERT_GT(w_small.bytes, static_cast<long long>(small.size()));
	// Four times the text: linear work is about four times as much (the
	// output's doubling buffer and the long value add a little either way),
	// quadratic work sixteen times.
	EXPECT_LT(w_large.blocks, 5 * w_small.blocks) << "small " << w_small.blocks << ", large " << w_large.blocks;
	EXPECT_LT(w_large.bytes, 6 * w_small.bytes) << "small " << w_small.bytes << ", large " << w_large.bytes;
	RecordProperty("large_document_bytes", static_cast<int>(large.size()));
	RecordProperty("large_document_heap_blocks", static_cast<int>(w_large.blocks));
}

// A child added before the names already there moves the later entries of
// the name index; children of two names added alternately, and a copy of
// their element, keep each name's children in document order.
TEST(zml_performance, children_of_interleaved_names_keep_their_order)
{
	const zml::node_ptr root(new zml::node("root"));
	for (int n = 0; n != 8000; ++n) {
		const zml::node_ptr child(new zml::node(n % 2 == 0 ? "zeta" : "alpha"));
		child->set_attr("n", zml::value(std::to_string(n)));
		root->add_child(child);
	}
	const zml::node_ptr copy = zml::deep_copy(root);
	for (const zml::node_ptr& el : {root, copy}) {
		const std::vector<zml::node_ptr> alphas = zml::get_children(el, "alpha");
		const std::vector<zml::node_ptr> zetas = zml::get_children(el, "zeta");
		ASSERT_EQ(alphas.size(), 4000u);
		ASSERT_EQ(zetas.size(), 4000u);
		for (std::size_t n = 0; n != alphas.size(); ++n) {
			ASSERT_EQ(alphas[n]->attr("n").str(), std::to_string(2 * n + 1));
			ASSERT_EQ(zetas[n]->attr("n").str(), std::to_string(2 * n));
		}
		ASSERT_EQ(el->children().size(), 8000u);
		EXPECT_EQ(el->children()[7999]->attr("n").str(), "7999");
	}
}

} // namespace
