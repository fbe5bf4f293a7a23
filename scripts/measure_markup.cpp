// Measures the markup parser, writer and tree on the generated level document:
// allocations and heap bytes through a counting operator new, wall-clock times
// of parse and free in one run, and (under callgrind, see measure-markup.sh)
// instructions of each phase.
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "zml/zml_level_document.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_writer.hpp"

namespace {

long long allocations = 0;
long long live_bytes = 0;
// Off for the callgrind run, so its instruction counts are the parser's own.
bool counting = true;

void* counted_alloc(std::size_t size)
{
	void* p = std::malloc(size == 0 ? 1 : size);
	if (!p) {
		throw std::bad_alloc();
	}
	if (!counting) {
		return p;
	}
	++allocations;
	// The chunk as malloc holds it: the usable size plus its size word.
	live_bytes += static_cast<long long>(malloc_usable_size(p) + sizeof(std::size_t));
	return p;
}

// Every block is given back, counted or not: the callgrind run counts what
// freeing a tree really costs.
void counted_free(void* p)
{
	if (!p) {
		return;
	}
	if (counting) {
		live_bytes -= static_cast<long long>(malloc_usable_size(p) + sizeof(std::size_t));
	}
	std::free(p);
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
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
void operator delete(void* p, std::size_t) noexcept { counted_free(p); }
void operator delete[](void* p, std::size_t) noexcept { counted_free(p); }

namespace {

// The phases callgrind collects (--toggle-collect), kept out of line.
__attribute__((noinline)) zml::node_ptr measured_parse(const std::string& text) { return zml::parse_zml(text); }
__attribute__((noinline)) std::string measured_write(const zml::node_ptr& tree) { return zml::output(tree); }
__attribute__((noinline)) void measured_free(zml::node_ptr& tree) { tree.reset(); }

void count(const zml::node& el, long long& elements, long long& attributes)
{
	++elements;
	attributes += static_cast<long long>(el.attributes().size());
	for (const zml::node_ptr& child : el.children()) {
		count(*child, elements, attributes);
	}
}

double seconds_since(std::chrono::steady_clock::time_point start)
{
	return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
	const int objects = argc > 1 ? std::atoi(argv[1]) : 20000;
	const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
	// "unquoted": the same level with bare numbers and names, as levels are written by hand.
	const bool quoted = !(argc > 3 && std::string(argv[3]) == "unquoted");
	counting = rounds > 0;
	const std::string text = zml::level_document(objects, quoted);
	// What the writer gives back: values are always written quoted.
	const std::string expected = quoted ? text : zml::level_document(objects);

	const long long allocations_before = allocations;
	const long long bytes_before = live_bytes;
	zml::node_ptr tree = measured_parse(text);
	const long long parse_allocations = allocations - allocations_before;
	const long long tree_bytes = live_bytes - bytes_before;
	long long elements = 0, attributes = 0;
	count(*tree, elements, attributes);
	const std::string written = measured_write(tree);
	measured_free(tree);

	std::printf("document: %zu bytes, %s, %lld elements, %lld attributes; written back %s\n", text.size(),
	            quoted ? "quoted" : "unquoted", elements, attributes,
	            written == expected ? (quoted ? "unchanged" : "as the quoted document") : "CHANGED");
	if (!counting) {
		return 0;
	}
	std::printf("parse allocations: %lld, %.2f per element and attribute\n", parse_allocations,
	            static_cast<double>(parse_allocations) / static_cast<double>(elements + attributes));
	std::printf("tree: %lld bytes, %.0f per element\n", tree_bytes,
	            static_cast<double>(tree_bytes) / static_cast<double>(elements));

	double best_parse = 1e9, best_free = 1e9, best_write = 1e9;
	for (int r = 0; r < rounds; ++r) {
		auto start = std::chrono::steady_clock::now();
		zml::node_ptr t = measured_parse(text);
		best_parse = std::min(best_parse, seconds_since(start));
		start = std::chrono::steady_clock::now();
		const std::string out = measured_write(t);
		best_write = std::min(best_write, seconds_since(start));
		start = std::chrono::steady_clock::now();
		measured_free(t);
		best_free = std::min(best_free, seconds_since(start));
	}
	if (rounds > 0) {
		const double mb = static_cast<double>(text.size()) / 1e6;
		std::printf("best of %d: parse %.1f ms (%.0f MB/s), write %.1f ms, free %.1f ms (%.2f of the parse)\n",
		            rounds, best_parse * 1e3, mb / best_parse, best_write * 1e3, best_free * 1e3,
		            best_free / best_parse);
	}
	return 0;
}
