// Tests of what a parsed document's elements are carved from: the texts an
// element reads in its document's store stay valid as long as any element of
// it lives, whatever else is dropped, changed or copied; what leaves the tree
// takes its own text. Run under AddressSanitizer, a text read after its
// store went is reported.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/weak_ptr.hpp>

#include "zml/zml_level_document.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_node_builder_internal.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_store.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

namespace
{

const std::string long_a = "a text longer than a short string holds, first";
const std::string long_b = "a text longer than a short string holds, second";

// Three levels, long and short texts at each, siblings sharing names.
const std::string document = "[top]\n"
                             "title=\"" +
                             long_a +
                             "\"\n"
                             "[item]\nx=\"1\"\nlabel=\"" +
                             long_b +
                             "\"\n"
                             "[inner]\nnote=\"" +
                             long_a +
                             "\"\nn=\"7\"\n[/inner]\n"
                             "[/item]\n"
                             "[item]\nx=\"2\"\nlabel=\"short\"\n[/item]\n"
                             "[/top]\n";

// Every attribute of an element and its descendants as name=text lines, in
// name order, each element's name first.
std::string dump(const zml::node& n)
{
	std::string out = "[" + n.name() + "]";
	for (const zml::node::attr_map::value_type& a : n.attributes()) {
		out += " " + a.first + "=" + a.second.str();
	}
	for (const zml::node_ptr& c : n.children()) {
		out += " " + dump(*c);
	}
	return out + " [/]";
}

TEST(zml_store, long_texts_are_read_where_the_document_keeps_them_and_short_ones_in_the_value)
{
	ASSERT_TRUE(zml::value::kept_texts_usable()) << "this build gives every value its own text";
	const zml::node_ptr doc = zml::parse_zml(document);
	const zml::node_ptr item = doc->get_child("item");
	EXPECT_TRUE(doc->attr("title").kept());
	EXPECT_TRUE(item->attr("label").kept());
	EXPECT_FALSE(item->attr("x").kept());
	EXPECT_FALSE(item->attr("x").holds_heap_block());
	EXPECT_EQ(item->attr("label").str(), long_b);
	EXPECT_EQ(item->attr("label").str().c_str()[long_b.size()], '\0');
	EXPECT_EQ(item->attr("label").line(), 5);
}

TEST(zml_store, short_texts_of_every_size_read_and_change_as_strings_of_their_own)
{
	// Each size a short text can have, and the first that is not: the
	// parser writes short ones straight into the value's string.
	std::string text = "[a]\n";
	for (std::size_t n = 0; n <= 16; ++n) {
		text += "v" + std::to_string(n) + "=\"" + std::string(n, static_cast<char>('a' + n)) + "\"\n";
	}
	text += "[/a]\n";
	const zml::node_ptr doc = zml::parse_zml(text);
	for (std::size_t n = 0; n <= 16; ++n) {
		const std::string name = "v" + std::to_string(n);
		const std::string expected(n, static_cast<char>('a' + n));
		const zml::value& v = doc->attr(name);
		EXPECT_EQ(v.str(), expected) << n;
		EXPECT_EQ(v.str().size(), n);
		EXPECT_EQ(v.str().c_str()[n], '\0') << n;
		EXPECT_EQ(v.kept(), n > 15) << n;
		EXPECT_FALSE(v.holds_heap_block()) << n;
		// Grown in place by the string's own code, past its short room.
		zml::value changed = v;
		EXPECT_EQ(changed.str(), expected);
		doc->set_attr(name, zml::value(expected + std::string(20, 'z')));
		EXPECT_EQ(doc->attr(name).str(), expected + std::string(20, 'z')) << n;
	}
}

// Each way a part of the document outlives the document's root: what is
// kept must read as it did, after every other part is dropped.
TEST(zml_store, what_outlives_the_root_reads_as_it_did)
{
	struct way {
		const char* name;
		// Takes what outlives the root from the document; returns how to read it.
		std::function<std::function<std::string()>(const zml::node_ptr&)> keep;
		std::string expected;
	};
	const std::string inner = "[inner] n=7 note=" + long_a + " [/]";
	const std::string item = "[item] label=" + long_b + " x=1 " + inner + " [/]";
	const std::vector<way> ways = {
	    {"a child alone",
	     [](const zml::node_ptr& doc) {
		     const zml::node_ptr c = doc->get_child("item");
		     return [c]() { return dump(*c); };
	     },
	     item},
	    {"a grandchild alone",
	     [](const zml::node_ptr& doc) {
		     const zml::node_ptr c = doc->get_child("item")->get_child("inner");
		     return [c]() { return dump(*c); };
	     },
	     inner},
	    {"a child held by a weak pointer's lock",
	     [](const zml::node_ptr& doc) {
		     const boost::weak_ptr<zml::node> w = doc->get_child("item");
		     const zml::node_ptr c = w.lock();
		     return [c]() { return dump(*c); };
	     },
	     item},
	    {"a copy of a value",
	     [](const zml::node_ptr& doc) {
		     const zml::value v = doc->get_child("item")->attr("label");
		     EXPECT_FALSE(v.kept());
		     return [v]() { return v.str() + " line " + std::to_string(v.line()); };
	     },
	     long_b + " line 5"},
	    {"a value assigned over a value of its own",
	     [](const zml::node_ptr& doc) {
		     auto v = std::make_shared<zml::value>("before, a text long enough for the heap");
		     *v = doc->attr("title");
		     return [v]() { return v->str(); };
	     },
	     long_a},
	    {"a child moved to an element made by code",
	     [](const zml::node_ptr& doc) {
		     const zml::node_ptr holder = zml::node_builder::make("holder");
		     holder->add_child(doc->get_child("item"));
		     return [holder]() { return dump(*holder); };
	     },
	     "[holder] " + item + " [/]"},
	    {"a deep copy",
	     [](const zml::node_ptr& doc) {
		     const zml::node_ptr copy = zml::deep_copy(doc->get_child("item"));
		     EXPECT_FALSE(copy->attr("label").kept());
		     return [copy]() { return dump(*copy); };
	     },
	     item},
	    {"the attribute order of a child alone and of a deep copy of it",
	     [](const zml::node_ptr& doc) {
		     const zml::node_ptr c = doc->get_child("item");
		     const zml::node_ptr copy = zml::deep_copy(c);
		     return [c, copy]() {
			     std::string out;
			     for (const zml::node_ptr& n : {c, copy, copy->get_child("inner")}) {
				     for (const std::string& name : n->attr_order()) {
					     out += name + " ";
				     }
			     }
			     return out;
		     };
	     },
	     "x label x label note n "},
	    {"a child whose children grow out of the document's block after the parse",
	     [](const zml::node_ptr& doc) {
		     const zml::node_ptr c = doc->get_child("item");
		     for (int n = 0; n != 5; ++n) {
			     c->add_child(zml::node_builder::make("added" + std::to_string(n)));
		     }
		     c->erase_child(c->get_child("added1"));
		     c->clear_children("added3");
		     return [c]() { return dump(*c); };
	     },
	     "[item] label=" + long_b + " x=1 " + inner + " [added0] [/] [added2] [/] [added4] [/] [/]"},
	    {"a copy of the root's list of children",
	     [](const zml::node_ptr& doc) {
		     auto list = std::make_shared<zml::node::child_list>(doc->children());
		     return [list]() {
			     std::string out;
			     for (const zml::node_ptr& c : *list) {
				     out += dump(*c) + " ";
			     }
			     return out;
		     };
	     },
	     item + " [item] label=short x=2 [/] "},
	    {"a child changed after the parse: its attributes grow out of the document's block",
	     [](const zml::node_ptr& doc) {
		     const zml::node_ptr c = doc->get_child("item");
		     c->set_attr("a", zml::value("first now, a text that takes a heap block"));
		     c->set_attr("m", zml::value("middle"));
		     c->set_attr("y", zml::value("last"));
		     c->erase_attr("m");
		     return [c]() { return dump(*c); };
	     },
	     "[item] a=first now, a text that takes a heap block label=" + long_b + " x=1 y=last " + inner +
	         " [/]"},
	    {"a child whose long text is replaced and then erased",
	     [](const zml::node_ptr& doc) {
		     const zml::node_ptr c = doc->get_child("item");
		     c->set_attr("label", zml::value("replaced, also longer than a short string"));
		     const zml::node_ptr in = c->get_child("inner");
		     in->erase_attr("n");
		     return [c]() { return dump(*c); };
	     },
	     "[item] label=replaced, also longer than a short string x=1 [inner] note=" + long_a + " [/] [/]"},
	};
	for (const way& w : ways) {
		std::function<std::string()> read;
		{
			zml::node_ptr doc = zml::parse_zml(document);
			read = w.keep(doc);
			doc.reset();
		}
		EXPECT_EQ(read(), w.expected) << w.name;
	}
}

TEST(zml_store, a_document_dropped_on_one_thread_and_its_child_on_another_threads)
{
	// The document's last element may go on any thread: the store goes with
	// it there, once, and never before.
	for (int round = 0; round != 20; ++round) {
		zml::node_ptr doc = zml::parse_zml(document);
		zml::node_ptr child = doc->get_child("item");
		std::string read;
		std::thread reader([&child, &read]() {
			for (int n = 0; n != 50; ++n) {
				read = dump(*child);
			}
			child.reset();
		});
		doc.reset();
		reader.join();
		EXPECT_EQ(read.substr(0, 13), "[item] label=");
		EXPECT_FALSE(child);
	}
}

TEST(zml_store, texts_larger_than_a_chunk_and_a_failed_read_leave_nothing_behind)
{
	// A text larger than any chunk gets one of its own; so does an element
	// read after it.
	const std::string huge(3 * 1024 * 1024, 'h');
	const zml::node_ptr doc =
	    zml::parse_zml("[a]\nbig=\"" + huge + "\"\n[b]\nafter=\"" + long_a + "\"\n[/b]\n[/a]\n");
	EXPECT_EQ(doc->attr("big").str(), huge);
	EXPECT_EQ(doc->get_child("b")->attr("after").str(), long_a);
	// Elements made before an error are freed with their store (a leak
	// check reports one that is not).
	EXPECT_THROW(zml::parse_zml("[a]\nt=\"" + long_a + "\"\n[b]\nu=\"" + long_b + "\"\n[/b]\n[c]\n"),
	             zml::parse_error);
}

TEST(zml_store, chunks_a_freed_document_leaves_serve_the_next_ones_on_several_threads)
{
	// Large documents made, read back and freed at once on two threads: the
	// chunks each frees are taken by the next, and nothing of one document
	// shows in another.
	const std::string texts[2] = {zml::level_document(1500), zml::level_document(1700)};
	std::string failures[2];
	std::vector<std::thread> threads;
	for (int t = 0; t != 2; ++t) {
		threads.emplace_back([&texts, &failures, t]() {
			for (int round = 0; round != 4; ++round) {
				const std::string& text = texts[(t + round) % 2];
				const zml::node_ptr doc = zml::parse_zml(text);
				if (zml::output(doc) != text) {
					failures[t] += "round " + std::to_string(round) + " wrote another text; ";
				}
			}
		});
	}
	for (std::thread& th : threads) {
		th.join();
	}
	EXPECT_EQ(failures[0], "");
	EXPECT_EQ(failures[1], "");
}

TEST(zml_store, carved_parts_are_aligned_and_apart)
{
	zml::detail::store_ref s(64);
	std::vector<std::pair<char*, std::size_t>> parts;
	for (std::size_t bytes : {1, 7, 8, 9, 100, 4000, 3, 64}) {
		char* const p = static_cast<char*>((*s).carve(bytes));
		EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % zml::detail::store::alignment, 0u) << bytes;
		for (std::size_t n = 0; n != bytes; ++n) {
			p[n] = static_cast<char>(bytes);
		}
		parts.emplace_back(p, bytes);
	}
	// No part overlaps another: each still holds what was written in it.
	for (const std::pair<char*, std::size_t>& part : parts) {
		for (std::size_t n = 0; n != part.second; ++n) {
			ASSERT_EQ(part.first[n], static_cast<char>(part.second)) << part.second;
		}
	}
	const char* const text = (*s).copy("abc", 3);
	EXPECT_EQ(std::string(text), "abc");
}

} // namespace
