// A markup element: attributes, children by name and in order, comments and base elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "zml/zml_attr_map.hpp"
#include "zml/zml_fwd.hpp"
#include "zml/zml_value.hpp"

namespace zml {

struct node_builder;

namespace detail {
// Positions of children, in one pointer (null while empty) to a pooled block
// holding the count, the room and the positions: most elements never have
// any, and a vector's three pointers are a fifth of an element.
class position_list {
public:
	position_list() noexcept : bits_(0) {}
	position_list(const position_list&) = delete;
	position_list& operator=(const position_list&) = delete;
	~position_list() { clear(); }

	bool empty() const { return size() == 0; }
	std::size_t size() const { return block() == nullptr ? 0 : block()[0]; }
	const std::uint32_t* data() const { return block() == nullptr ? nullptr : block() + 2; }
	std::uint32_t* data() { return block() == nullptr ? nullptr : block() + 2; }
	const std::uint32_t* begin() const { return data(); }
	const std::uint32_t* end() const { return data() + size(); }
	std::uint32_t* begin() { return data(); }
	std::uint32_t* end() { return data() + size(); }
	std::uint32_t operator[](std::size_t n) const { return block()[2 + n]; }
	std::uint32_t& operator[](std::size_t n) { return block()[2 + n]; }
	std::uint32_t back() const { return block()[1 + block()[0]]; }

	// New entries are 0.
	void resize(std::size_t n);
	void insert(std::uint32_t* at, std::uint32_t position);
	void push_back(std::uint32_t position) { insert(end(), position); }
	void erase(std::uint32_t* first, std::uint32_t* last) noexcept;
	// Keeps the mark.
	void clear() noexcept
	{
		if (block() != nullptr) {
			give_back();
		}
	}

	// One bit for the owner, kept in the pointer's low bit (blocks are
	// aligned), so that an element needs no padded flag of its own.
	bool marked() const { return (bits_ & 1) != 0; }
	void set_mark(bool on) { bits_ = (bits_ & ~std::uintptr_t(1)) | (on ? 1 : 0); }

private:
	// Keeps the entries; at least n of room afterwards.
	void reserve(std::size_t n);
	void give_back() noexcept;
	std::uint32_t* block() const { return reinterpret_cast<std::uint32_t*>(bits_ & ~std::uintptr_t(1)); }
	void set_block(std::uint32_t* b) { bits_ = reinterpret_cast<std::uintptr_t>(b) | (bits_ & 1); }
	std::uintptr_t bits_;
};
} // namespace detail

// The allocator of an element's children: from the element's document store
// while its reader fills it, otherwise from the pools. Each block begins with
// a word saying which, so that it goes back where it came from whichever
// allocator frees it (all of them are equal).
template <typename T>
struct block_allocator {
	typedef T value_type;
	block_allocator() noexcept : store_(nullptr) {}
	explicit block_allocator(detail::store* s) noexcept : store_(s) {}
	template <typename U>
	block_allocator(const block_allocator<U>& other) noexcept : store_(other.store_)
	{
	}
	T* allocate(std::size_t n)
	{
		const std::size_t bytes = header + n * sizeof(T);
		char* block;
		if (store_ != nullptr && store_->open()) {
			block = static_cast<char*>(store_->carve(bytes));
			*reinterpret_cast<std::uintptr_t*>(block) = 1;
		} else {
			block = static_cast<char*>(detail::take_block(bytes));
			*reinterpret_cast<std::uintptr_t*>(block) = 0;
		}
		return reinterpret_cast<T*>(block + header);
	}
	void deallocate(T* p, std::size_t n) noexcept
	{
		char* const block = reinterpret_cast<char*>(p) - header;
		if (*reinterpret_cast<const std::uintptr_t*>(block) != 0) {
			detail::store::abandon(block, header + n * sizeof(T));
		} else {
			detail::give_block(block, header + n * sizeof(T));
		}
	}
	// A copy of a list is an element's own: from the pools.
	block_allocator select_on_container_copy_construction() const { return block_allocator(); }
	template <typename U>
	struct rebind {
		typedef block_allocator<U> other;
	};
	friend bool operator==(const block_allocator&, const block_allocator&) { return true; }
	friend bool operator!=(const block_allocator&, const block_allocator&) { return false; }

	static const std::size_t header = sizeof(std::uintptr_t);
	detail::store* store_;
};

// Names are ordered byte-wise (unsigned bytes, shorter first on a common
// prefix): std::less<std::string> compares through char_traits<char>, which
// compares as unsigned char.
//
// The attributes are one sorted array (an element has a handful, read far
// more often than changed): setting a new attribute moves the later entries,
// so a reference to a value lasts only until the element gains an attribute.
// The parts most elements lack (schema, prefix, comments, base elements) live in one
// block made on first use, and the attribute order may be shared.
class node {
public:
	typedef zml::attr_map attr_map;
	typedef attr_map::const_iterator const_attr_iterator;
	// From the parser's store or the block pools (block_allocator): most
	// elements have a few children, and a heap block each costs its malloc,
	// its free and 16 bytes of header.
	typedef std::vector<node_ptr, block_allocator<node_ptr>> child_list;

	// Walks the children in name order, equal names in document order, as a
	// multimap from name to child would: the entry's first is the child's
	// name, its second the child. Adding or removing a child of the element
	// invalidates every iterator into it.
	template <bool Const>
	class basic_child_iterator {
	public:
		typedef typename std::conditional<Const, const node_ptr, node_ptr>::type child_type;
		struct entry {
			const std::string& first;
			child_type& second;
		};
		struct arrow {
			entry e;
			const entry* operator->() const { return &e; }
		};
		typedef std::bidirectional_iterator_tag iterator_category;
		typedef entry value_type;
		typedef std::ptrdiff_t difference_type;
		typedef arrow pointer;
		typedef entry reference;

		basic_child_iterator() : n_(0), index_(nullptr), children_(nullptr) {}
		// The entry n of the name order: index[n] in children, or children[n]
		// itself when index is null (children already in name order).
		basic_child_iterator(std::size_t n, const std::uint32_t* index, child_type* children)
		    : n_(n), index_(index), children_(children)
		{
		}
		// A mutable iterator converts to a const one, as a multimap's does.
		template <bool C, typename = typename std::enable_if<Const && !C>::type>
		basic_child_iterator(const basic_child_iterator<C>& i) : n_(i.n_), index_(i.index_), children_(i.children_)
		{
		}

		entry operator*() const
		{
			child_type& child = children_[index_ ? index_[n_] : n_];
			return entry{child->name(), child};
		}
		arrow operator->() const { return arrow{**this}; }
		basic_child_iterator& operator++()
		{
			++n_;
			return *this;
		}
		basic_child_iterator operator++(int)
		{
			basic_child_iterator before = *this;
			++n_;
			return before;
		}
		basic_child_iterator& operator--()
		{
			--n_;
			return *this;
		}
		basic_child_iterator operator--(int)
		{
			basic_child_iterator before = *this;
			--n_;
			return before;
		}
		friend bool operator==(const basic_child_iterator& a, const basic_child_iterator& b) { return a.n_ == b.n_; }
		friend bool operator!=(const basic_child_iterator& a, const basic_child_iterator& b) { return a.n_ != b.n_; }

	private:
		template <bool C>
		friend class basic_child_iterator;
		std::size_t n_;
		const std::uint32_t* index_;
		child_type* children_;
	};
	typedef basic_child_iterator<false> child_iterator;
	typedef basic_child_iterator<true> const_child_iterator;
	typedef std::map<std::string, node_ptr> base_map;

	explicit node(std::string name);
	// Named by the bytes [begin, end), made in place.
	node(const char* begin, const char* end);
	// The same, carved from a reader's open store (node_builder::make).
	node(const char* begin, const char* end, detail::store& s);

	const std::string& name() const { return name_; }
	const std::string& prefix() const;
	const schema* get_schema() const;
	const std::string& comment() const;
	// The comment lines after the element's last attribute or child, before its close tag; and, of
	// the document's element, those after its close tag at the end of the file.
	const std::string& end_comment() const;
	const std::string& tail_comment() const;

	// Never inserts: an absent attribute gives the shared empty value.
	const value& attr(const std::string& name) const;
	const value& operator[](const std::string& name) const { return attr(name); }
	// True when the attribute exists and its text is not empty.
	bool has_attr(const std::string& name) const;
	const_attr_iterator begin_attr() const { return attributes_.begin(); }
	const_attr_iterator end_attr() const { return attributes_.end(); }
	const attr_map& attributes() const { return attributes_; }
	// The names in the order the parser met them; may name erased attributes
	// and lack ones set by code.
	const std::vector<std::string>& attr_order() const;
	const std::string& get_attr_comment(const std::string& name) const;
	const std::map<std::string, std::string>& attr_comments() const;

	// First child of that name in insertion order, or null.
	node_ptr get_child(const std::string& name);
	const_node_ptr get_child(const std::string& name) const;
	child_iterator child_lower_bound(const std::string& name) { return child_at(lower_index(name)); }
	const_child_iterator child_lower_bound(const std::string& name) const { return child_at(lower_index(name)); }
	child_iterator child_upper_bound(const std::string& name) { return child_at(upper_index(name)); }
	const_child_iterator child_upper_bound(const std::string& name) const { return child_at(upper_index(name)); }
	std::pair<child_iterator, child_iterator> child_equal_range(const std::string& name)
	{
		const std::pair<std::size_t, std::size_t> r = equal_indexes(name);
		return std::make_pair(child_at(r.first), child_at(r.second));
	}
	std::pair<const_child_iterator, const_child_iterator> child_equal_range(const std::string& name) const
	{
		const std::pair<std::size_t, std::size_t> r = equal_indexes(name);
		return std::make_pair(child_at(r.first), child_at(r.second));
	}
	child_list::iterator begin_children() { return children_.begin(); }
	child_list::iterator end_children() { return children_.end(); }
	child_list::const_iterator begin_children() const { return children_.begin(); }
	child_list::const_iterator end_children() const { return children_.end(); }
	// Every child in document order.
	const child_list& children() const { return children_; }

	node_ptr get_base_element(const std::string& name) const;
	const base_map& base_elements() const;

	void set_prefix(const std::string& prefix);
	void set_schema(const schema* s);
	void set_comment(const std::string& comment);
	void set_end_comment(const std::string& comment);
	void set_tail_comment(const std::string& comment);
	// Keeps the attribute's comment and the attribute order as they are.
	void set_attr(const std::string& name, const value& v);
	// Also removes the first occurrence of the name from the attribute order.
	void erase_attr(const std::string& name);
	// Attribute comments and the attribute order stay.
	void clear_attrs() { attributes_.clear(); }
	void add_attr_order(const std::string& name);
	void set_attr_comment(const std::string& name, const std::string& comment);

	// The child must not be null.
	void add_child(const node_ptr& child);
	// Removes one occurrence of that very pointer from both indexes.
	void erase_child(const node_ptr& child);
	void clear_children(const std::string& name);
	void clear_all_children();

	void set_base_element(const std::string& name, const node_ptr& base);

	// Clears comments, attribute comments, attribute order and base elements
	// here and in every descendant.
	void strip();

private:
	friend struct node_builder;

	struct extras {
		const schema* element_schema = nullptr;
		std::string prefix;
		std::string comment;
		std::string end_comment;
		std::string tail_comment;
		std::map<std::string, std::string> attr_comments;
		base_map base_elements;
	};
	extras& get_extras();

	// Positions in children_ of the entries of the name index.
	std::size_t lower_index(const std::string& name) const;
	std::size_t upper_index(const std::string& name) const;
	std::pair<std::size_t, std::size_t> equal_indexes(const std::string& name) const;
	child_iterator child_at(std::size_t n) { return child_iterator(n, name_index(), children_.data()); }
	const_child_iterator child_at(std::size_t n) const
	{
		return const_child_iterator(n, name_index(), children_.data());
	}
	const std::uint32_t* name_index() const { return by_name_.empty() ? nullptr : by_name_.data(); }
	// The child at a position of the name order.
	const node_ptr& by_name_at(std::size_t n) const { return children_[by_name_.empty() ? n : by_name_[n]]; }
	// Appends to the children; the name order is made again by sort_children().
	void append_child(const node_ptr& child);
	void append_child(node_ptr&& child);
	void note_appended();
	// As append_child for each of from[first..], moved, then sort_children;
	// leaves from as long as first.
	void adopt_children(std::vector<node_ptr>& from, std::size_t first);
	void sort_children();
	void rebuild_name_index();

	std::string name_;
	attr_map attributes_;
	child_list children_;
	// Every child's position in children_, ordered by the child's name, equal
	// names in document order: a multimap's order in 4 bytes a child. Empty
	// while children_ itself is in that order (most elements: one kind of
	// child, or kinds in name order), so that it costs nothing then.
	// Its mark is set when append_child put a name before an earlier one.
	detail::position_list by_name_;
	// Shared between elements read with the same names in the same order
	// (every object of a level, say) and copied before it is changed, so
	// nothing another element sees ever changes.
	std::shared_ptr<const std::vector<std::string>> attr_order_;
	std::vector<std::string>& own_attr_order();
	std::unique_ptr<extras> extras_;
	// The store the element was carved from (its reader's), or null: while
	// it is open the element's attributes are carved from it too.
	detail::store* store_ = nullptr;
};

} // namespace zml
