// The markup element's operations and the shared empty value.
#include "zml/zml_node.hpp"
#include "zml/zml_read_observer.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <thread>
#include <type_traits>

#include <boost/make_shared.hpp>

#include "core/asserts.hpp"
#include "zml/zml_node_builder_internal.hpp"

namespace zml {

namespace {
const std::string& empty_text()
{
	static const std::string text;
	return text;
}

const std::map<std::string, std::string>& no_attr_comments()
{
	static const std::map<std::string, std::string> comments;
	return comments;
}

const std::vector<std::string>& no_attr_order()
{
	static const std::vector<std::string> order;
	return order;
}

const node::base_map& no_base_elements()
{
	static const node::base_map bases;
	return bases;
}

// Built before main, so that the first threads to ask need not race to build them.
const int force_empty_construction = (empty_text(), no_attr_comments(), no_attr_order(), no_base_elements(), 0);
} // namespace

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define QUILLBY_ZML_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILLBY_ZML_NODE_POOL 0
#endif
#endif
#ifndef QUILLBY_ZML_NODE_POOL
// Under AddressSanitizer every block is its own heap block, so that a use
// after free or a leak of one is still reported.
#define QUILLBY_ZML_NODE_POOL 1
#endif

// Blocks of one size, carved from large chunks and kept on a free list when
// given back. Elements are freed on any thread, so the list is guarded by a
// spin lock held for a few instructions. Chunks are never returned: a pool
// keeps as many blocks as were ever in use at once, for the next document.
class block_pool {
public:
	constexpr block_pool() = default;
	void* take(std::size_t size)
	{
		lock();
		free_block* b = free_;
		if (b) {
			free_ = b->next;
		} else {
			if (chunk_left_ < size) {
				chunk_ = static_cast<char*>(::operator new(chunk_bytes));
				chunk_left_ = chunk_bytes;
			}
			b = reinterpret_cast<free_block*>(chunk_);
			chunk_ += size;
			chunk_left_ -= size;
		}
		unlock();
		return b;
	}

	void give(void* p)
	{
		free_block* const b = static_cast<free_block*>(p);
		lock();
		b->next = free_;
		free_ = b;
		unlock();
	}

private:
	struct free_block {
		free_block* next;
	};
	static const std::size_t chunk_bytes = 64 * 1024;
	void lock()
	{
		while (locked_.exchange(true, std::memory_order_acquire)) {
			// Held by a thread that may have been descheduled: let it run.
			while (locked_.load(std::memory_order_relaxed)) {
				std::this_thread::yield();
			}
		}
	}
	void unlock() { locked_.store(false, std::memory_order_release); }

	std::atomic<bool> locked_{false};
	free_block* free_ = nullptr;
	char* chunk_ = nullptr;
	std::size_t chunk_left_ = 0;
};

// Pooled sizes: multiples of the alignment every block needs, up to this.
const std::size_t block_step = alignof(std::max_align_t);
const std::size_t largest_pooled_block = 1024;

// One pool for each pooled size. Constant-initialized and trivially
// destroyed, so they are usable from before main until the very end of exit
// (elements held by static objects are freed then) and reached without the
// guard of a function's static.
#if QUILLBY_ZML_NODE_POOL
block_pool block_pools[largest_pooled_block / block_step];
static_assert(std::is_trivially_destructible<block_pool>::value, "the pools outlive every static element");
#endif

// Allocates single objects through take_block (the element and its count
// in one block).
template <typename T>
struct single_block_allocator {
	typedef T value_type;
	single_block_allocator() = default;
	template <typename U>
	single_block_allocator(const single_block_allocator<U>&)
	{
	}
	T* allocate(std::size_t n) { return static_cast<T*>(detail::take_block(n * sizeof(T))); }
	void deallocate(T* p, std::size_t n) { detail::give_block(p, n * sizeof(T)); }
	template <typename U>
	bool operator==(const single_block_allocator<U>&) const
	{
		return true;
	}
	template <typename U>
	bool operator!=(const single_block_allocator<U>&) const
	{
		return false;
	}
};

} // namespace

namespace detail {

void* take_block(std::size_t bytes)
{
#if QUILLBY_ZML_NODE_POOL
	if (bytes != 0 && bytes <= largest_pooled_block) {
		const std::size_t n = (bytes - 1) / block_step;
		return block_pools[n].take((n + 1) * block_step);
	}
#endif
	return ::operator new(bytes);
}

void give_block(void* p, std::size_t bytes) noexcept
{
#if QUILLBY_ZML_NODE_POOL
	if (bytes != 0 && bytes <= largest_pooled_block) {
		block_pools[(bytes - 1) / block_step].give(p);
		return;
	}
#endif
	// Made by ::operator new(bytes) in take_block.
	::operator delete(p, bytes);
}

void position_list::reserve(std::size_t n)
{
	const std::size_t room = block() == nullptr ? 0 : block()[1];
	if (n <= room) {
		return;
	}
	ASSERT_LOG(n < UINT32_MAX, "too many child positions");
	std::size_t grown = room < 4 ? 4 : room * 2;
	if (grown < n) {
		grown = n;
	}
	if (grown >= UINT32_MAX) {
		grown = UINT32_MAX - 1;
	}
	std::uint32_t* const made = static_cast<std::uint32_t*>(take_block((2 + grown) * sizeof(std::uint32_t)));
	made[0] = static_cast<std::uint32_t>(size());
	made[1] = static_cast<std::uint32_t>(grown);
	if (block() != nullptr) {
		std::memcpy(made + 2, block() + 2, block()[0] * sizeof(std::uint32_t));
		give_block(block(), (2 + room) * sizeof(std::uint32_t));
	}
	set_block(made);
}

void position_list::resize(std::size_t n)
{
	reserve(n);
	if (block() == nullptr) {
		return;
	}
	for (std::size_t m = block()[0]; m < n; ++m) {
		block()[2 + m] = 0;
	}
	block()[0] = static_cast<std::uint32_t>(n);
}

void position_list::insert(std::uint32_t* at, std::uint32_t position)
{
	const std::size_t offset = static_cast<std::size_t>(at - data());
	reserve(size() + 1);
	std::uint32_t* const entries = block() + 2;
	std::memmove(entries + offset + 1, entries + offset, (block()[0] - offset) * sizeof(std::uint32_t));
	entries[offset] = position;
	++block()[0];
}

void position_list::erase(std::uint32_t* first, std::uint32_t* last) noexcept
{
	if (first == last) {
		return;
	}
	std::memmove(first, last, static_cast<std::size_t>(end() - last) * sizeof(std::uint32_t));
	block()[0] -= static_cast<std::uint32_t>(last - first);
}

void position_list::give_back() noexcept
{
	give_block(block(), (2 + block()[1]) * sizeof(std::uint32_t));
	set_block(nullptr);
}

} // namespace detail

node_ptr node_builder::make(std::string name)
{
	return boost::allocate_shared<node>(single_block_allocator<node>(), std::move(name));
}

node_ptr node_builder::make(const char* begin, const char* end)
{
	return boost::allocate_shared<node>(single_block_allocator<node>(), begin, end);
}

node_ptr node_builder::make(const char* begin, const char* end, detail::store& s)
{
	return boost::allocate_shared<node>(detail::stored_allocator<node>(&s), begin, end, s);
}

// Built on first use, so lookups from other sources' static initialisers are safe.
const value& empty_value()
{
	static const value shared_empty;
	return shared_empty;
}

node::node(std::string name) : name_(std::move(name)) {}

node::node(const char* begin, const char* end) : name_(begin, end) {}

node::node(const char* begin, const char* end, detail::store& s)
    : name_(begin, end), children_(block_allocator<node_ptr>(&s)), store_(&s)
{
}

node::extras& node::get_extras()
{
	if (!extras_) {
		extras_.reset(new extras);
	}
	return *extras_;
}

const std::vector<std::string>& node::attr_order() const { return attr_order_ ? *attr_order_ : no_attr_order(); }

std::vector<std::string>& node::own_attr_order()
{
	if (!attr_order_) {
		attr_order_ = std::make_shared<std::vector<std::string>>();
	} else if (attr_order_.use_count() != 1) {
		attr_order_ = std::make_shared<std::vector<std::string>>(*attr_order_);
	}
	// Held by this element alone, and made here as a non-const vector.
	return const_cast<std::vector<std::string>&>(*attr_order_);
}

void node::add_attr_order(const std::string& name) { own_attr_order().push_back(name); }

const schema* node::get_schema() const { return extras_ ? extras_->element_schema : nullptr; }

void node::set_schema(const schema* s)
{
	if (extras_ || s) {
		get_extras().element_schema = s;
	}
}

const std::string& node::prefix() const { return extras_ ? extras_->prefix : empty_text(); }

const std::string& node::comment() const { return extras_ ? extras_->comment : empty_text(); }
const std::string& node::end_comment() const { return extras_ ? extras_->end_comment : empty_text(); }
const std::string& node::tail_comment() const { return extras_ ? extras_->tail_comment : empty_text(); }

const std::map<std::string, std::string>& node::attr_comments() const
{
	return extras_ ? extras_->attr_comments : no_attr_comments();
}

const node::base_map& node::base_elements() const { return extras_ ? extras_->base_elements : no_base_elements(); }

void node::set_prefix(const std::string& prefix)
{
	if (extras_ || !prefix.empty()) {
		get_extras().prefix = prefix;
	}
}

void node::set_comment(const std::string& comment)
{
	if (extras_ || !comment.empty()) {
		get_extras().comment = comment;
	}
}

void node::set_end_comment(const std::string& comment)
{
	if (extras_ || !comment.empty()) {
		get_extras().end_comment = comment;
	}
}

void node::set_tail_comment(const std::string& comment)
{
	if (extras_ || !comment.empty()) {
		get_extras().tail_comment = comment;
	}
}

namespace
{
attr_read_observer read_observer = nullptr;
} // namespace

void set_attr_read_observer(attr_read_observer observer)
{
	read_observer = observer;
}

const value& node::attr(const std::string& name) const
{
	if (read_observer != nullptr) {
		read_observer(*this, name);
	}
	const attr_map::const_iterator i = attributes_.find(name);
	return i == attributes_.end() ? empty_value() : i->second;
}

bool node::has_attr(const std::string& name) const
{
	if (read_observer != nullptr) {
		read_observer(*this, name);
	}
	const attr_map::const_iterator i = attributes_.find(name);
	return i != attributes_.end() && !i->second.str().empty();
}

const std::string& node::get_attr_comment(const std::string& name) const
{
	if (!extras_ || extras_->attr_comments.empty()) {
		return empty_text();
	}
	const std::map<std::string, std::string>::const_iterator i = extras_->attr_comments.find(name);
	return i == extras_->attr_comments.end() ? empty_text() : i->second;
}

std::size_t node::lower_index(const std::string& name) const
{
	std::size_t first = 0;
	std::size_t count = children_.size();
	while (count != 0) {
		const std::size_t half = count / 2;
		if (name_less()(by_name_at(first + half)->name(), name)) {
			first += half + 1;
			count -= half + 1;
		} else {
			count = half;
		}
	}
	return first;
}

std::size_t node::upper_index(const std::string& name) const
{
	std::size_t first = 0;
	std::size_t count = children_.size();
	while (count != 0) {
		const std::size_t half = count / 2;
		if (!name_less()(name, by_name_at(first + half)->name())) {
			first += half + 1;
			count -= half + 1;
		} else {
			count = half;
		}
	}
	return first;
}

std::pair<std::size_t, std::size_t> node::equal_indexes(const std::string& name) const
{
	return std::make_pair(lower_index(name), upper_index(name));
}

node_ptr node::get_child(const std::string& name)
{
	const std::size_t n = lower_index(name);
	if (n == children_.size() || by_name_at(n)->name() != name) {
		return node_ptr();
	}
	return by_name_at(n);
}

const_node_ptr node::get_child(const std::string& name) const
{
	const std::size_t n = lower_index(name);
	if (n == children_.size() || by_name_at(n)->name() != name) {
		return const_node_ptr();
	}
	return by_name_at(n);
}

node_ptr node::get_base_element(const std::string& name) const
{
	if (!extras_ || extras_->base_elements.empty()) {
		return node_ptr();
	}
	const base_map::const_iterator i = extras_->base_elements.find(name);
	return i == extras_->base_elements.end() ? node_ptr() : i->second;
}

void node::set_attr(const std::string& name, const value& v)
{
	const attr_map::iterator i = attributes_.lower_bound(name);
	if (i != attributes_.end() && i->first == name) {
		i->second = v;
	} else {
		attributes_.insert_at(i, attr_name(name), v);
	}
}

void node::erase_attr(const std::string& name)
{
	const attr_map::const_iterator a = attributes_.find(name);
	if (a != attributes_.end()) {
		attributes_.erase(a);
	}
	if (!attr_order_) {
		return;
	}
	const std::vector<std::string>::const_iterator i = std::find(attr_order_->begin(), attr_order_->end(), name);
	if (i != attr_order_->end()) {
		// Taken before own_attr_order, which may copy a shared order and so
		// leave i pointing into the other vector.
		const std::ptrdiff_t at = i - attr_order_->begin();
		std::vector<std::string>& order = own_attr_order();
		order.erase(order.begin() + at);
	}
}

void node::set_attr_comment(const std::string& name, const std::string& comment)
{
	get_extras().attr_comments[name] = comment;
}

void node::add_child(const node_ptr& child)
{
	ASSERT_LOG(child, "null child added to element '" << name_ << "'");
	ASSERT_LOG(children_.size() < UINT32_MAX, "too many children in element '" << name_ << "'");
	const std::uint32_t n = static_cast<std::uint32_t>(children_.size());
	// After the children of an equal name: the usual case, a name not
	// before the last one, appends.
	const bool in_order = n == 0 || !name_less()(child->name(), by_name_at(n - 1)->name());
	if (by_name_.empty() && !in_order) {
		// The children were their own name order until now.
		by_name_.resize(n);
		for (std::uint32_t m = 0; m != n; ++m) {
			by_name_[m] = m;
		}
	}
	const std::size_t at = in_order ? n : upper_index(child->name());
	children_.push_back(child);
	if (!by_name_.empty()) {
		by_name_.insert(by_name_.begin() + static_cast<std::ptrdiff_t>(at), n);
	}
}

void node::note_appended()
{
	const std::size_t n = children_.size();
	ASSERT_LOG(n <= UINT32_MAX, "too many children in element '" << name_ << "'");
	if (by_name_.marked() || n < 2) {
		return;
	}
	// Compared with the last of the name order, whichever that is; the new
	// child is not in the index yet.
	const node_ptr& before = by_name_.empty() ? children_[n - 2] : children_[by_name_.back()];
	if (name_less()(children_[n - 1]->name(), before->name())) {
		by_name_.set_mark(true);
	} else if (!by_name_.empty()) {
		by_name_.push_back(static_cast<std::uint32_t>(n - 1));
	}
}

namespace {
// name_less through memcmp, which compares as unsigned bytes too: siblings
// mostly share their name, and the byte loop walks all of it.
inline bool name_sorts_before(const std::string& a, const std::string& b)
{
	// Most names differ in their first byte (a string's bytes end in a zero,
	// so an empty name has one too, and sorts first as it should).
	const unsigned char x = static_cast<unsigned char>(a.data()[0]);
	const unsigned char y = static_cast<unsigned char>(b.data()[0]);
	if (x != y) {
		return x < y;
	}
	const std::size_t size = a.size() < b.size() ? a.size() : b.size();
	const int c = std::memcmp(a.data(), b.data(), size);
	return c != 0 ? c < 0 : a.size() < b.size();
}
} // namespace

void node::adopt_children(std::vector<node_ptr>& from, std::size_t first)
{
	if (from.size() == first) {
		sort_children();
		return;
	}
	const std::size_t before = children_.size();
	ASSERT_LOG(before + (from.size() - first) <= UINT32_MAX, "too many children in element '" << name_ << "'");
	children_.reserve(before + (from.size() - first));
	for (std::size_t c = first; c != from.size(); ++c) {
		ASSERT_LOG(from[c], "null child added to element '" << name_ << "'");
		children_.push_back(std::move(from[c]));
	}
	from.resize(first);
	// What note_appended does child by child, up to the first name out of order.
	for (std::size_t n = before < 1 ? 1 : before; n < children_.size() && !by_name_.marked(); ++n) {
		const node_ptr& last = by_name_.empty() ? children_[n - 1] : children_[by_name_.back()];
		if (name_sorts_before(children_[n]->name(), last->name())) {
			by_name_.set_mark(true);
		} else if (!by_name_.empty()) {
			by_name_.push_back(static_cast<std::uint32_t>(n));
		}
	}
	sort_children();
}

void node::append_child(const node_ptr& child)
{
	ASSERT_LOG(child, "null child added to element '" << name_ << "'");
	children_.push_back(child);
	note_appended();
}

void node::append_child(node_ptr&& child)
{
	ASSERT_LOG(child, "null child added to element '" << name_ << "'");
	children_.push_back(std::move(child));
	note_appended();
}

void node::sort_children()
{
	if (by_name_.marked()) {
		rebuild_name_index();
	}
}

void node::rebuild_name_index()
{
	by_name_.set_mark(false);
	const node_ptr* const children = children_.data();
	const auto before = [children](std::uint32_t a, std::uint32_t b) {
		return name_sorts_before(children[a]->name(), children[b]->name());
	};
	by_name_.resize(children_.size());
	for (std::size_t n = 0; n != by_name_.size(); ++n) {
		by_name_[n] = static_cast<std::uint32_t>(n);
	}
	// Stable: equal names stay in document order.
	if (by_name_.size() <= 16) {
		for (std::size_t n = 1; n < by_name_.size(); ++n) {
			const std::uint32_t moving = by_name_[n];
			std::size_t m = n;
			for (; m != 0 && before(moving, by_name_[m - 1]); --m) {
				by_name_[m] = by_name_[m - 1];
			}
			by_name_[m] = moving;
		}
	} else {
		std::stable_sort(by_name_.begin(), by_name_.end(), before);
	}
}

void node::erase_child(const node_ptr& child)
{
	ASSERT_LOG(child, "null child erased from element '" << name_ << "'");
	const child_list::iterator i = std::find(children_.begin(), children_.end(), child);
	if (i == children_.end()) {
		return;
	}
	const std::uint32_t gone = static_cast<std::uint32_t>(i - children_.begin());
	children_.erase(i);
	// Without an index the rest stays in name order.
	auto out = by_name_.begin();
	for (const std::uint32_t n : by_name_) {
		if (n != gone) {
			*out++ = n > gone ? n - 1 : n;
		}
	}
	by_name_.erase(out, by_name_.end());
}

void node::clear_children(const std::string& name)
{
	const std::pair<std::size_t, std::size_t> r = equal_indexes(name);
	if (r.first == r.second) {
		return;
	}
	if (by_name_.empty()) {
		// The children are their name order: those of one name stand together.
		children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(r.first),
		                children_.begin() + static_cast<std::ptrdiff_t>(r.second));
		return;
	}
	children_.erase(std::remove_if(children_.begin(), children_.end(),
	                               [&name](const node_ptr& c) { return c->name() == name; }),
	                children_.end());
	// The names before and after the cleared ones keep their order: only
	// the positions move.
	std::vector<std::uint32_t> removed(by_name_.begin() + static_cast<std::ptrdiff_t>(r.first),
	                                   by_name_.begin() + static_cast<std::ptrdiff_t>(r.second));
	std::sort(removed.begin(), removed.end());
	by_name_.erase(by_name_.begin() + static_cast<std::ptrdiff_t>(r.first),
	               by_name_.begin() + static_cast<std::ptrdiff_t>(r.second));
	for (std::uint32_t& n : by_name_) {
		n -= static_cast<std::uint32_t>(std::lower_bound(removed.begin(), removed.end(), n) - removed.begin());
	}
}

void node::clear_all_children()
{
	by_name_.clear();
	by_name_.set_mark(false);
	children_.clear();
}

void node::set_base_element(const std::string& name, const node_ptr& base)
{
	get_extras().base_elements[name] = base;
}

void node::strip()
{
	if (extras_) {
		extras_->comment.clear();
		extras_->end_comment.clear();
		extras_->tail_comment.clear();
		extras_->attr_comments.clear();
		extras_->base_elements.clear();
	}
	attr_order_.reset();
	for (const node_ptr& child : children_) {
		child->strip();
	}
}

} // namespace zml
