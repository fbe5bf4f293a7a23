// The dynamic value of the formula language and of every scripted property.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/decimal.hpp"
#include "formula/formula_fwd.hpp"

class variant;
struct variant_list_payload;
struct variant_string_payload;
struct variant_map_payload;
struct variant_function_payload;

// The error of every kind mismatch, bad index and division by zero. It is
// fatal: making one writes its report ("ERROR: ", the message, the formula
// call stack, the last executed formula) to standard error and ends the
// program with a failure status, so no caller ever handles it.
struct type_error {
	explicit type_error(const std::string& message);
	std::string message;
};

// The formula call stack: the source texts of the expressions being evaluated,
// innermost last. Entries are borrowed (they belong to the expressions) and may
// be null. Each thread that evaluates formulas has its own stack.
// Inline, as every node of every evaluation pushes and pops a frame: the
// first frames are plain per-thread storage (__thread: no constructor, so
// reaching it needs no call), deeper ones a vector.
namespace call_stack_detail {
const std::size_t fixed_frames = 256;
extern __thread const char* fixed[fixed_frames];
extern __thread std::size_t size;
void push_deeper(const char* text);
void pop_deeper();
} // namespace call_stack_detail
inline void push_call_stack(const char* text)
{
	if (call_stack_detail::size < call_stack_detail::fixed_frames) {
		call_stack_detail::fixed[call_stack_detail::size] = text;
	} else {
		call_stack_detail::push_deeper(text);
	}
	++call_stack_detail::size;
}
inline void pop_call_stack()
{
	if (call_stack_detail::size == 0) {
		return;
	}
	--call_stack_detail::size;
	if (call_stack_detail::size >= call_stack_detail::fixed_frames) {
		call_stack_detail::pop_deeper();
	}
}
// One line "  FRAME <index>: <text>\n" per non-null entry, outermost first.
std::string get_call_stack();

// Lists and maps nest at most this deep: a number, a string or an object is 0
// deep, a list or a map one deeper than the deepest value it holds. Writing,
// comparing, freeing and describing a value each follow its depth, so it is
// held where a list or map is made (what would lie deeper is null there, said
// once), and the saved game's reader reads every value this deep.
const int max_value_depth = 1000;

// Exchanges the set of live object_loading placeholders of the calling thread
// with the caller's set (hand in an empty one to take them all over).
void swap_variants_loading(std::set<variant*>& v);

// A kind tag and one payload word. Null, int and decimal live in the word;
// objects hold one reference on their callable; lists, strings, maps and
// function values live in counted heap payloads shared by every copy.
class variant {
public:
	// The numeric order matters: values of different kinds order by it.
	enum TYPE {
		TYPE_NULL,
		TYPE_INT,
		TYPE_DECIMAL,
		TYPE_OBJECT,
		TYPE_OBJECT_LOADING,
		TYPE_LIST,
		TYPE_STRING,
		TYPE_MAP,
		TYPE_FUNCTION,
		// Another name for an object value's kind.
		TYPE_CALLABLE = TYPE_OBJECT
	};

	// The id of a saved object not yet resolved: read from the text of its
	// address, so it is as wide as an address.
	typedef std::int64_t object_id;

	// "null", "int", "decimal", "object", "object_loading", "list", "string",
	// "map", "function".
	static const std::string& type_name(TYPE type);

	variant() : type_(TYPE_NULL), word_(0) {}
	explicit variant(int n) : type_(TYPE_INT), word_(0) { int_value_ = n; }
	explicit variant(decimal d) : type_(TYPE_DECIMAL), word_(0) { decimal_value_ = d.value(); }
	// A null pointer gives null.
	explicit variant(const game_logic::formula_callable* callable);
	explicit variant(const std::string& text);
	explicit variant(const char* text);
	// Takes the elements by swapping: the caller's container is left empty.
	explicit variant(std::vector<variant>* list);
	explicit variant(std::map<variant, variant>* map);
	// A function value. The argument names are borrowed, not copied: they must
	// belong to something the body formula keeps alive (the expression that
	// defines the function). The closure gets one reference.
	variant(const game_logic::const_formula_ptr& body, const std::vector<std::string>& args,
	        const game_logic::formula_callable& closure);

	// A placeholder for the saved object with this id, entered in the set of
	// live placeholders for as long as it (or a copy of it) lives.
	static variant create_object_loading(object_id id);

	variant(const variant& v) : type_(v.type_), word_(v.word_)
	{
		if (type_ > TYPE_INT) {
			increment_refcount();
		}
	}
	variant(variant&& v) noexcept : type_(v.type_), word_(v.word_)
	{
		if (type_ == TYPE_OBJECT_LOADING) {
			moved_loading(v);
		}
		v.type_ = TYPE_NULL;
		v.word_ = 0;
	}
	~variant()
	{
		if (type_ > TYPE_INT) {
			release();
		}
	}
	variant& operator=(const variant& v);
	variant& operator=(variant&& v) noexcept;

	TYPE type() const { return type_; }
	bool is_null() const { return type_ == TYPE_NULL; }
	bool is_int() const { return type_ == TYPE_INT; }
	bool is_decimal() const { return type_ == TYPE_DECIMAL; }
	bool is_callable() const { return type_ == TYPE_OBJECT; }
	bool is_object_loading() const { return type_ == TYPE_OBJECT_LOADING; }
	bool is_list() const { return type_ == TYPE_LIST; }
	bool is_string() const { return type_ == TYPE_STRING; }
	bool is_map() const { return type_ == TYPE_MAP; }
	bool is_function() const { return type_ == TYPE_FUNCTION; }

	// Raises the kind-mismatch type_error unless the value has this kind.
	void must_be(TYPE t) const
	{
		if (type_ != t) {
			type_mismatch(t);
		}
	}

	bool as_bool() const;
	// null 0; int itself; decimal truncated toward zero.
	int as_int() const
	{
		if (type_ == TYPE_INT) {
			return int_value_;
		}
		if (type_ == TYPE_DECIMAL) {
			return decimal_value_ / decimal::scale;
		}
		if (type_ != TYPE_NULL) {
			type_mismatch(TYPE_INT);
		}
		return 0;
	}
	// null 0; int times 1000 (32-bit product); decimal itself.
	decimal as_decimal() const
	{
		if (type_ == TYPE_DECIMAL) {
			return decimal::from_raw_value(decimal_value_);
		}
		if (type_ == TYPE_INT) {
			return decimal::from_int(int_value_);
		}
		if (type_ != TYPE_NULL) {
			type_mismatch(TYPE_DECIMAL);
		}
		return decimal();
	}
	const std::string& as_string() const;
	const game_logic::formula_callable* as_callable() const
	{
		must_be(TYPE_OBJECT);
		return callable_;
	}
	// The same callable, for callers that write to it.
	game_logic::formula_callable* mutable_callable() const
	{
		must_be(TYPE_OBJECT);
		return callable_;
	}
	object_id as_object_loading_id() const
	{
		must_be(TYPE_OBJECT_LOADING);
		return object_id_;
	}
	const std::vector<variant>& as_list() const;
	const std::map<variant, variant>& as_map() const;

	// The callable's count for an object, the payload's count for a list,
	// string or map; -1 for every other kind.
	int refcount() const;

	// Element access: an object counts as the one-element list of itself.
	std::size_t num_elements() const;
	const variant& operator[](std::size_t n) const;
	const variant& operator[](const variant& key) const;
	variant get_keys() const;
	variant get_values() const;

	// "self" is the value itself (for an object only when its callable has a
	// self); other names read the callable, and are null for other kinds.
	variant get_member(const std::string& name) const;

	// Makes this value an empty list that it alone owns and returns the
	// elements to fill in place (a sole owner's buffer is reused). For
	// elements that are no list or map: their depth is not counted.
	std::vector<variant>& initialize_list();

	// How deep lists and maps nest in the value (max_value_depth).
	int depth() const;

	// Calls a function value with the arguments bound to its names in order.
	variant operator()(const std::vector<variant>& args) const;

	// A description for error reports: lists an object's inputs, and shows an
	// object already described in the same text as its address and "{...}".
	std::string to_debug_string(std::vector<const game_logic::formula_callable*>* seen = nullptr) const;

	// Appends the text the formula language reads back as the same value.
	void serialize_to_string(std::string& out) const;
	// The same, stopping once out holds more than limit characters: false
	// then, with out cut anywhere. A list holding one long list many times
	// over has a text far larger than the memory it takes.
	bool serialize_to_string_within(std::string& out, std::size_t limit) const;
	// Replaces the value by the value of a formula-syntax text; a text that is
	// no formula becomes a string holding the text. Defined with the formula
	// parser. False when the text is a list or map nested deeper than
	// max_value_depth, which no writer makes: it is kept as its text too, and
	// the caller, who knows where it was read, tells it.
	bool serialize_from_string(const std::string& text);
	// The plain text of the value, as put into other text.
	std::string string_cast() const;
	// Appends that text, stopping as serialize_to_string_within does.
	bool string_cast_within(std::string& out, std::size_t limit) const;

	variant operator-() const;
	variant operator+(const variant& v) const;
	variant operator-(const variant& v) const;
	variant operator*(const variant& v) const;
	variant operator/(const variant& v) const;
	variant operator%(const variant& v) const;
	variant operator^(const variant& v) const;

	bool operator==(const variant& v) const;
	bool operator!=(const variant& v) const { return !operator==(v); }
	// The ordering primitive; the other orderings are built on it. It is also
	// the key order of maps, so it is kept a strict weak order.
	bool operator<=(const variant& v) const;
	bool operator<(const variant& v) const { return !(v <= *this); }
	bool operator>(const variant& v) const { return !(*this <= v); }
	bool operator>=(const variant& v) const { return v <= *this; }

	// The two halves of reference counting, by kind.
	void increment_refcount();
	void release();

private:
	// Placeholders are tracked by address: this one replaces v in the set.
	void moved_loading(const variant& v);
	[[noreturn]] void type_mismatch(TYPE expected) const;
	[[noreturn]] void not_list_or_map() const;

	TYPE type_;
	union {
		std::uint64_t word_;
		std::int32_t int_value_;
		std::int32_t decimal_value_;
		game_logic::formula_callable* callable_;
		object_id object_id_;
		variant_list_payload* list_;
		variant_string_payload* string_;
		variant_map_payload* map_;
		variant_function_payload* fn_;
	};
};

std::ostream& operator<<(std::ostream& s, const variant& v);

// While one is alive on its thread, an object value with no text of its own
// (a command, a mapping()) is written as null() and counted here, where its
// text would otherwise end the program with a type error: a save writing it
// tells it and is made all the same.
class unwritable_object_scope
{
  public:
	unwritable_object_scope();
	~unwritable_object_scope();
	unwritable_object_scope(const unwritable_object_scope&) = delete;
	unwritable_object_scope& operator=(const unwritable_object_scope&) = delete;

	// The objects met while this scope was the thread's innermost.
	int count() const { return count_; }
	// Counts one object in the thread's innermost scope; false when none is alive.
	static bool count_one();

  private:
	unwritable_object_scope* outer_;
	int count_ = 0;
};

struct variant_list_payload {
	std::vector<variant> elements;
	std::int32_t refcount = 0;
	// The value's depth, counted when it is made.
	std::int32_t depth = 1;
};

struct variant_string_payload {
	std::string str;
	std::int32_t refcount = 0;
};

struct variant_map_payload {
	std::map<variant, variant> elements;
	std::int32_t refcount = 0;
	std::int32_t depth = 1;
};

inline int variant::depth() const
{
	return type_ == TYPE_LIST ? list_->depth : type_ == TYPE_MAP ? map_->depth : 0;
}

namespace game_logic {

// Provided by the formula language: executes a function value's body against
// a new map callable whose fallback is the closure and in which name i is
// bound to argument i for every i below the smaller of the two counts.
variant call_function_value(const formula& body, const std::string* names_begin, const std::string* names_end,
                            const formula_callable& closure, const std::vector<variant>& args);

// Provided by the markup layer's object-reference saving: while a save that
// writes objects by reference is in progress and the callable is one that
// can be saved that way, appends its reference text ("deserialize('" + id +
// "')") to out, records that the object must be written, and returns true.
// Otherwise appends nothing and returns false.
bool write_object_reference(const formula_callable& obj, std::string& out);

} // namespace game_logic
