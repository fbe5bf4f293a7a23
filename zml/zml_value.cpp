#include "zml/zml_value.hpp"

#include <atomic>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "core/thread.hpp"

namespace zml
{
namespace detail
{

namespace
{

// Numbered names in chunks that never move or go away, so a number is read
// back without a lock (the value holding it was handed over after the number
// was made, so its entry is seen).
constexpr std::size_t chunk_bits = 10;
constexpr std::size_t chunk_size = std::size_t(1) << chunk_bits;
constexpr std::size_t chunk_count = 4096;
std::atomic<const std::string**> chunks[chunk_count];

struct numbering {
	threading::mutex m;
	std::unordered_map<const std::string*, std::uint32_t> numbers;
	std::uint32_t next = 1;
};

numbering& file_numbering()
{
	static numbering* n = new numbering;
	return *n;
}

const int force_numbering_construction = (file_numbering(), 0);

// A reader asks for its file's number once per value: the last answer
// spares the lock.
thread_local const std::string* last_name = nullptr;
thread_local std::uint32_t last_number = 0;

} // namespace

std::uint32_t file_number(const std::string* name)
{
	if (name == nullptr) {
		return 0;
	}
	if (name == last_name) {
		return last_number;
	}
	numbering& n = file_numbering();
	threading::lock lck(n.m);
	const std::unordered_map<const std::string*, std::uint32_t>::const_iterator i = n.numbers.find(name);
	std::uint32_t number;
	if (i != n.numbers.end()) {
		number = i->second;
	} else {
		number = n.next;
		const std::size_t chunk = number >> chunk_bits;
		if (chunk >= chunk_count) {
			throw std::length_error("too many markup source file names");
		}
		const std::string** entries = chunks[chunk].load(std::memory_order_acquire);
		if (entries == nullptr) {
			entries = new const std::string*[chunk_size]();
			chunks[chunk].store(entries, std::memory_order_release);
		}
		entries[number & (chunk_size - 1)] = name;
		n.numbers.emplace(name, number);
		++n.next;
	}
	last_name = name;
	last_number = number;
	return number;
}

const std::string* file_name(std::uint32_t number) noexcept
{
	return chunks[number >> chunk_bits].load(std::memory_order_acquire)[number & (chunk_size - 1)];
}

} // namespace detail

namespace
{
// A kept text is read through the library string's own fields (text, size),
// which this checks in place: a library with another layout reads none.
bool strings_read_kept_texts()
{
#if defined(__GLIBCXX__) && defined(_GLIBCXX_USE_CXX11_ABI) && _GLIBCXX_USE_CXX11_ABI
	const std::string probe(40, 'k');
	const char* text;
	std::size_t size;
	std::memcpy(&text, static_cast<const void*>(&probe), sizeof text);
	std::memcpy(&size, reinterpret_cast<const char*>(&probe) + sizeof text, sizeof size);
	if (text != probe.data() || size != probe.size()) {
		return false;
	}
	// A short text sits inside the string, after the text pointer and the size.
	const std::string short_probe("short");
	std::memcpy(&text, static_cast<const void*>(&short_probe), sizeof text);
	if (text != reinterpret_cast<const char*>(&short_probe) + 2 * sizeof(std::size_t) ||
	    short_probe.capacity() != value::short_text) {
		return false;
	}
	for (std::size_t n = 0; n <= value::short_text; ++n) {
		const char* const letters = "abcdefghijklmnopqrstuvwxyz";
		value made(value::short_text_tag(), letters, n, value::numbered_file{0}, 1);
		// The string's own operations take it for one of theirs: a copy,
		// growth past the short room, a move.
		const std::string copy = made.str();
		value moved(std::move(made));
		if (copy != std::string(letters, n) || moved.str() != copy || moved.kept() ||
		    moved.holds_heap_block()) {
			return false;
		}
	}
	static const char sample[] = "a text the document keeps, longer than a short string holds";
	const value kept(value::kept_text(), sample, sizeof sample - 1, value::numbered_file{0}, 1);
	const std::string copy = kept.str();
	return kept.str().data() == sample && kept.str().size() == sizeof sample - 1 && copy == sample &&
	       kept.str().c_str()[kept.str().size()] == 0;
#else
	return false;
#endif
}

const bool kept_texts_work = strings_read_kept_texts();
} // namespace

bool value::kept_texts_usable() noexcept
{
	return kept_texts_work;
}

} // namespace zml
