// The table of attribute names: one copy of each name, made on first use and
// kept until exit, found through a per-thread cache without a lock.
#include "zml/zml_attr_name.hpp"

#include <cstdint>
#include <ostream>
#include <string_view>
#include <unordered_map>

#include "core/thread.hpp"

namespace zml {
namespace detail {

namespace {

struct name_table {
	threading::mutex m;
	// Keys view the names themselves, which never move or go away.
	std::unordered_map<std::string_view, const std::string*> names;
};

name_table& names()
{
	// Never destroyed: names are read by elements freed during exit.
	static name_table* const table = new name_table;
	return *table;
}

const std::string* intern_locked(const char* data, std::size_t size)
{
	name_table& t = names();
	threading::lock lck(t.m);
	const std::unordered_map<std::string_view, const std::string*>::const_iterator i =
	    t.names.find(std::string_view(data, size));
	if (i != t.names.end()) {
		return i->second;
	}
	const std::string* const made = new std::string(data, size);
	t.names.emplace(std::string_view(*made), made);
	return made;
}

std::uint64_t name_hash(const char* data, std::size_t size)
{
	std::uint64_t h = UINT64_C(0xcbf29ce484222325) ^ size;
	for (std::size_t n = 0; n != size; ++n) {
		h = (h ^ static_cast<unsigned char>(data[n])) * UINT64_C(0x100000001b3);
	}
	return h;
}

// Names met lately on this thread, by hash: loaders and code setting
// attributes meet the same few names over and over, and a hit needs no lock.
// Entries point into the table, which keeps them until exit.
const std::size_t cache_bits = 8;
thread_local const std::string* recent_names[std::size_t(1) << cache_bits];

const int force_table_construction = (names(), empty_name(), 0);

} // namespace

const std::string* empty_name() noexcept
{
	static const std::string* const empty = intern_locked("", 0);
	return empty;
}

const std::string* intern_name(const char* data, std::size_t size)
{
	if (size == 0) {
		return empty_name();
	}
	const std::uint64_t h = name_hash(data, size);
	const std::string*& slot = recent_names[h >> (64 - cache_bits)];
	const std::string* const cached = slot;
	if (cached != nullptr && cached->size() == size && std::memcmp(cached->data(), data, size) == 0) {
		return cached;
	}
	const std::string* const made = intern_locked(data, size);
	slot = made;
	return made;
}

} // namespace detail

std::ostream& operator<<(std::ostream& out, attr_name a) { return out << *a.text_; }

} // namespace zml
