// The dynamic value: construction, reference counting, access, text forms, arithmetic and ordering.
#include "core/variant.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <ostream>
#include <utility>

#include "core/asserts.hpp"
#include "core/string_utils.hpp"
#include "core/unit_test.hpp"
#include "formula/formula_callable.hpp"

struct variant_function_payload {
	// Borrowed from the expression that defined the function; the body keeps
	// that expression alive. Both null when there are no arguments.
	const std::string* begin_args = nullptr;
	const std::string* end_args = nullptr;
	game_logic::const_formula_ptr body;
	game_logic::const_formula_callable_ptr closure;
	std::int32_t refcount = 0;
};

namespace {

// Formulas are evaluated on the main thread and on level loader threads at
// the same time; each thread keeps its own call stack and its own set of
// pending placeholders, so neither is ever touched by two threads at once.
// The call stack's first frames sit in a plain array, which a thread reaches
// without the first-use check a thread_local with a destructor costs on each
// access; deeper frames go on in a vector.
thread_local std::vector<const char*> call_stack_deeper;
thread_local std::set<variant*> variants_loading;

const char* call_stack_frame(std::size_t i)
{
	return i < call_stack_detail::fixed_frames ? call_stack_detail::fixed[i] : call_stack_deeper[i - call_stack_detail::fixed_frames];
}

const variant& shared_null_variant()
{
	static const variant null_value;
	return null_value;
}

// Payloads freed inside one another: a list frees its elements as it goes,
// each a call deeper, and a function value its closure, whose values may hold
// another function value (a chain of closures has no depth bound). Past this
// many at once the rest wait, freed one after another by the outermost free,
// so that freeing a value takes no more stack however deep it nests.
const int max_nested_frees = 64;
__thread int nested_frees = 0;
__thread bool frees_pending = false;

struct pending_free {
	variant::TYPE type;
	void* payload;
};
thread_local std::vector<pending_free> pending_frees;

void delete_payload(variant::TYPE type, void* payload)
{
	switch (type) {
	case variant::TYPE_LIST:
		delete static_cast<variant_list_payload*>(payload);
		break;
	case variant::TYPE_MAP:
		delete static_cast<variant_map_payload*>(payload);
		break;
	case variant::TYPE_FUNCTION: {
		variant_function_payload* fn = static_cast<variant_function_payload*>(payload);
		fn->closure.reset();
		fn->body.reset();
		delete fn;
		break;
	}
	default:
		break;
	}
}

// A payload whose last holder has gone.
void free_payload(variant::TYPE type, void* payload)
{
	if (nested_frees >= max_nested_frees) {
		try {
			pending_frees.push_back(pending_free{type, payload});
			frees_pending = true;
			return;
		} catch (const std::bad_alloc&) {
			// No room to wait in: freed at once, a little deeper.
		}
	}
	++nested_frees;
	delete_payload(type, payload);
	if (nested_frees == 1) {
		while (frees_pending) {
			const pending_free next = pending_frees.back();
			pending_frees.pop_back();
			frees_pending = !pending_frees.empty();
			delete_payload(next.type, next.payload);
		}
	}
	--nested_frees;
}

// Said once in a run, naming the formula that nested a value too deeply.
std::atomic<bool> told_depth_held(false);

void tell_depth_held()
{
	if (told_depth_held.exchange(true)) {
		return;
	}
	const std::string place = game_logic::last_executed_formula_place();
	std::cerr << "ERROR: " << (place.empty() ? std::string() : place + ": ")
	          << "a list or map nested more than " << max_value_depth
	          << " deep: what lies deeper is null there\n";
}

// The depth of a new list of these elements, which are held to it.
int list_depth(std::vector<variant>& elements)
{
	int deepest = 0;
	for (const variant& element : elements) {
		deepest = std::max(deepest, element.depth());
	}
	if (deepest < max_value_depth) {
		return deepest + 1;
	}
	tell_depth_held();
	deepest = 0;
	for (variant& element : elements) {
		if (element.depth() >= max_value_depth) {
			element = variant();
		}
		deepest = std::max(deepest, element.depth());
	}
	return deepest + 1;
}

int map_depth(std::map<variant, variant>& elements)
{
	int deepest = 0;
	for (const auto& entry : elements) {
		deepest = std::max(deepest, std::max(entry.first.depth(), entry.second.depth()));
	}
	if (deepest < max_value_depth) {
		return deepest + 1;
	}
	tell_depth_held();
	std::map<variant, variant> held;
	for (const auto& entry : elements) {
		held[entry.first.depth() >= max_value_depth ? variant() : entry.first] =
		    entry.second.depth() >= max_value_depth ? variant() : entry.second;
	}
	elements.swap(held);
	deepest = 0;
	for (const auto& entry : elements) {
		deepest = std::max(deepest, std::max(entry.first.depth(), entry.second.depth()));
	}
	return deepest + 1;
}

[[noreturn]] void raise_type_error(const std::string& message)
{
	const type_error error(message);
	(void)error;
	// The constructor ends the program; this is never reached.
	std::abort();
}

[[noreturn]] void divide_by_zero() { raise_type_error("divide by zero error"); }

// Signed 32-bit results wrap around; computed in 64 bits to keep C++ defined.
std::int32_t wrap32(std::int64_t v)
{
	return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

// A double becomes a 32-bit value by truncating toward zero and saturating;
// not-a-number gives the most negative value, as elsewhere in the formula
// language's mathematics.
std::int32_t truncate_to_int32(double d)
{
	if (std::isnan(d)) {
		return std::numeric_limits<std::int32_t>::min();
	}
	if (d >= 2147483647.0) {
		return std::numeric_limits<std::int32_t>::max();
	}
	if (d <= -2147483648.0) {
		return std::numeric_limits<std::int32_t>::min();
	}
	return static_cast<std::int32_t>(d);
}

// The numeric value of a null, int or decimal in thousandths, without the
// 32-bit wrap of as_decimal, so that mixed comparisons stay consistent with
// int-to-int ones.
std::int64_t thousandths(const variant& v)
{
	switch (v.type()) {
	case variant::TYPE_INT:
		return static_cast<std::int64_t>(v.as_int()) * decimal::scale;
	case variant::TYPE_DECIMAL:
		return v.as_decimal().value();
	default:
		return 0;
	}
}

// Writes a string so that reading it back gives the same bytes. A text
// already in tildes, with no apostrophe and no other tilde, stays as it is;
// one holding both an apostrophe and a tilde is written as quoted runs joined
// by '+', the apostrophes in tildes and everything else in apostrophes.
void append_quoted(const std::string& text, std::string& out)
{
	const bool has_apostrophe = text.find('\'') != std::string::npos;
	const bool has_tilde = text.find('~') != std::string::npos;
	if (!has_apostrophe) {
		// Unchanged only when it reads back as one literal: no tilde inside.
		if (text.size() >= 2 && text.front() == '~' && text.back() == '~' &&
		    text.find('~', 1) == text.size() - 1) {
			out += text;
		} else {
			out += '\'' + text + '\'';
		}
		return;
	}
	if (!has_tilde) {
		out += '~' + text + '~';
		return;
	}
	std::size_t begin = 0;
	while (begin < text.size()) {
		const bool apostrophes = text[begin] == '\'';
		std::size_t end = begin;
		while (end < text.size() && (text[end] == '\'') == apostrophes) {
			++end;
		}
		if (begin > 0) {
			out += '+';
		}
		const char delim = apostrophes ? '~' : '\'';
		out += delim;
		out.append(text, begin, end - begin);
		out += delim;
		begin = end;
	}
}

} // namespace

type_error::type_error(const std::string& m) : message(m)
{
	std::string report = "ERROR: " + message + "\n" + get_call_stack();
	std::fputs(report.c_str(), stderr);
	game_logic::print_last_executed_formula();
	std::fflush(nullptr);
	assert_internal::offer_to_data_error_handler(report);
	// Nothing is rolled back or saved; static destructors are not run either,
	// since other threads may still be using what they would destroy.
	std::_Exit(EXIT_FAILURE);
}

namespace
{
// Per thread: each thread that writes values has its own innermost scope.
thread_local unwritable_object_scope* innermost_unwritable_scope = nullptr;
} // namespace

unwritable_object_scope::unwritable_object_scope() : outer_(innermost_unwritable_scope)
{
	innermost_unwritable_scope = this;
}

unwritable_object_scope::~unwritable_object_scope()
{
	innermost_unwritable_scope = outer_;
}

bool unwritable_object_scope::count_one()
{
	if (innermost_unwritable_scope == nullptr) {
		return false;
	}
	++innermost_unwritable_scope->count_;
	return true;
}

namespace call_stack_detail {
__thread const char* fixed[fixed_frames];
__thread std::size_t size = 0;

void push_deeper(const char* text) { call_stack_deeper.push_back(text); }
void pop_deeper() { call_stack_deeper.pop_back(); }
} // namespace call_stack_detail

std::string get_call_stack()
{
	std::string result;
	for (std::size_t i = 0; i != call_stack_detail::size; ++i) {
		const char* const frame = call_stack_frame(i);
		if (frame == nullptr) {
			continue;
		}
		result +=
		    "  FRAME " + std::to_string(i) + ": " + message_quote(frame, frame + std::strlen(frame)) + "\n";
	}
	return result;
}

void swap_variants_loading(std::set<variant*>& v) { variants_loading.swap(v); }

const std::string& variant::type_name(TYPE type)
{
	static const std::string names[] = {"null", "int", "decimal", "object", "object_loading",
	                                    "list", "string", "map", "function"};
	ASSERT_LOG(type >= TYPE_NULL && type <= TYPE_FUNCTION, "unknown variant kind " << static_cast<int>(type));
	return names[type];
}

variant::variant(const game_logic::formula_callable* callable) : type_(TYPE_NULL), word_(0)
{
	if (callable != nullptr) {
		type_ = TYPE_OBJECT;
		callable_ = const_cast<game_logic::formula_callable*>(callable);
		increment_refcount();
	}
}

variant::variant(const std::string& text) : type_(TYPE_STRING), word_(0)
{
	string_ = new variant_string_payload;
	string_->str = text;
	// A new payload: this value is its one holder.
	string_->refcount = 1;
}

variant::variant(const char* text) : variant(std::string(text)) {}

variant::variant(std::vector<variant>* list) : type_(TYPE_LIST), word_(0)
{
	ASSERT_LOG(list != nullptr, "list value made from a null vector");
	list_ = new variant_list_payload;
	list_->elements.swap(*list);
	list_->refcount = 1;
	list_->depth = list_depth(list_->elements);
}

variant::variant(std::map<variant, variant>* map) : type_(TYPE_MAP), word_(0)
{
	ASSERT_LOG(map != nullptr, "map value made from a null map");
	map_ = new variant_map_payload;
	map_->elements.swap(*map);
	map_->refcount = 1;
	map_->depth = map_depth(map_->elements);
}

variant::variant(const game_logic::const_formula_ptr& body, const std::vector<std::string>& args,
                 const game_logic::formula_callable& closure)
    : type_(TYPE_FUNCTION), word_(0)
{
	ASSERT_LOG(body, "function value made without a body");
	fn_ = new variant_function_payload;
	if (!args.empty()) {
		fn_->begin_args = args.data();
		fn_->end_args = args.data() + args.size();
	}
	fn_->body = body;
	fn_->closure = &closure;
	fn_->refcount = 1;
}

variant variant::create_object_loading(object_id id)
{
	variant v;
	v.type_ = TYPE_OBJECT_LOADING;
	v.object_id_ = id;
	v.increment_refcount();
	return v;
}

void variant::moved_loading(const variant& v)
{
	variants_loading.insert(this);
	variants_loading.erase(const_cast<variant*>(&v));
}

variant& variant::operator=(const variant& v)
{
	if (&v == this) {
		return *this;
	}
	if (type_ <= TYPE_INT && v.type_ <= TYPE_INT) {
		type_ = v.type_;
		word_ = v.word_;
		return *this;
	}
	// The new reference is taken before the old one goes, so that assigning
	// a value that lives inside the old payload (v = v[0]) stays valid.
	const variant old_value(std::move(*this));
	type_ = v.type_;
	word_ = v.word_;
	if (type_ > TYPE_INT) {
		increment_refcount();
	}
	return *this;
}

variant& variant::operator=(variant&& v) noexcept
{
	if (&v == this) {
		return *this;
	}
	const variant old_value(std::move(*this));
	type_ = v.type_;
	word_ = v.word_;
	if (type_ == TYPE_OBJECT_LOADING) {
		variants_loading.insert(this);
		variants_loading.erase(&v);
	}
	v.type_ = TYPE_NULL;
	v.word_ = 0;
	return *this;
}

void variant::increment_refcount()
{
	switch (type_) {
	case TYPE_OBJECT:
		callable_->add_ref();
		break;
	case TYPE_OBJECT_LOADING:
		variants_loading.insert(this);
		break;
	case TYPE_LIST:
		++list_->refcount;
		break;
	case TYPE_STRING:
		++string_->refcount;
		break;
	case TYPE_MAP:
		++map_->refcount;
		break;
	case TYPE_FUNCTION:
		++fn_->refcount;
		break;
	default:
		break;
	}
}

void variant::release()
{
	switch (type_) {
	case TYPE_OBJECT:
		callable_->dec_ref();
		break;
	case TYPE_OBJECT_LOADING:
		variants_loading.erase(this);
		break;
	case TYPE_LIST:
		if (--list_->refcount == 0) {
			free_payload(TYPE_LIST, list_);
		}
		break;
	case TYPE_STRING:
		if (--string_->refcount == 0) {
			delete string_;
		}
		break;
	case TYPE_MAP:
		if (--map_->refcount == 0) {
			free_payload(TYPE_MAP, map_);
		}
		break;
	case TYPE_FUNCTION:
		if (--fn_->refcount == 0) {
			free_payload(TYPE_FUNCTION, fn_);
		}
		break;
	default:
		break;
	}
}

namespace
{

// The value's debug text (to_debug_string) as far as limit bytes, and a little past: a list, map
// or string of megabytes is not written out whole.
void append_debug_text_within(const variant& v, std::string& out, std::size_t limit)
{
	if (v.is_list()) {
		out += "[";
		const std::vector<variant>& elements = v.as_list();
		for (std::size_t i = 0; i != elements.size() && out.size() <= limit; ++i) {
			out += i != 0 ? ", " : "";
			append_debug_text_within(elements[i], out, limit);
		}
		out += "]";
	} else if (v.is_map()) {
		out += "{";
		bool first = true;
		for (const auto& entry : v.as_map()) {
			if (out.size() > limit) {
				break;
			}
			out += first ? "" : ",";
			first = false;
			append_debug_text_within(entry.first, out, limit);
			out += "->";
			append_debug_text_within(entry.second, out, limit);
		}
		out += "}";
	} else if (v.is_string()) {
		const std::string& text = v.as_string();
		out += "'";
		out.append(text, 0, out.size() > limit ? 0 : limit - out.size() + 1);
		out += "'";
	} else {
		out += v.to_debug_string();
	}
}

// The start of a value's debug text for a message.
std::string value_for_message(const variant& v)
{
	std::string text;
	append_debug_text_within(v, text, 512);
	return message_quote(text);
}

} // namespace

void variant::type_mismatch(TYPE expected) const
{
	raise_type_error(std::string("type error: ") + " expected " + type_name(expected) + " but found " +
	                 type_name(type_) + " (" + value_for_message(*this) + ")");
}

void variant::not_list_or_map() const
{
	raise_type_error(std::string("type error: ") + " expected a list or a map but found " + type_name(type_) + " (" +
	                 value_for_message(*this) + ")");
}

bool variant::as_bool() const
{
	switch (type_) {
	case TYPE_NULL:
		return false;
	case TYPE_INT:
		return int_value_ != 0;
	case TYPE_DECIMAL:
		return decimal_value_ != 0;
	case TYPE_OBJECT:
		return callable_ != nullptr;
	case TYPE_OBJECT_LOADING:
	case TYPE_FUNCTION:
		return true;
	case TYPE_LIST:
		return !list_->elements.empty();
	case TYPE_STRING:
		return !string_->str.empty();
	case TYPE_MAP:
		return !map_->elements.empty();
	}
	return false;
}

const std::string& variant::as_string() const
{
	must_be(TYPE_STRING);
	return string_->str;
}

const std::vector<variant>& variant::as_list() const
{
	must_be(TYPE_LIST);
	return list_->elements;
}

const std::map<variant, variant>& variant::as_map() const
{
	must_be(TYPE_MAP);
	return map_->elements;
}

int variant::refcount() const
{
	switch (type_) {
	case TYPE_OBJECT:
		return callable_->refcount();
	case TYPE_LIST:
		return list_->refcount;
	case TYPE_STRING:
		return string_->refcount;
	case TYPE_MAP:
		return map_->refcount;
	default:
		return -1;
	}
}

std::size_t variant::num_elements() const
{
	switch (type_) {
	case TYPE_NULL:
		return 0;
	case TYPE_OBJECT:
		return 1;
	case TYPE_LIST:
		return list_->elements.size();
	case TYPE_MAP:
		return map_->elements.size();
	default:
		not_list_or_map();
	}
}

const variant& variant::operator[](std::size_t n) const
{
	if (type_ == TYPE_LIST) {
		if (n >= list_->elements.size()) {
			raise_type_error("invalid index");
		}
		return list_->elements[n];
	}
	if (type_ == TYPE_OBJECT) {
		// An object is the one-element list of itself.
		if (n != 0) {
			raise_type_error("invalid index");
		}
		return *this;
	}
	type_mismatch(TYPE_LIST);
}

const variant& variant::operator[](const variant& key) const
{
	switch (type_) {
	case TYPE_LIST:
	case TYPE_OBJECT:
		// Negative numbers become huge indices and fail the bound check.
		return (*this)[static_cast<std::size_t>(static_cast<unsigned int>(key.as_int()))];
	case TYPE_MAP: {
		const auto i = map_->elements.find(key);
		return i == map_->elements.end() ? shared_null_variant() : i->second;
	}
	default:
		not_list_or_map();
	}
}

variant variant::get_keys() const
{
	must_be(TYPE_MAP);
	std::vector<variant> keys;
	keys.reserve(map_->elements.size());
	for (const auto& entry : map_->elements) {
		keys.push_back(entry.first);
	}
	return variant(&keys);
}

variant variant::get_values() const
{
	must_be(TYPE_MAP);
	std::vector<variant> values;
	values.reserve(map_->elements.size());
	for (const auto& entry : map_->elements) {
		values.push_back(entry.second);
	}
	return variant(&values);
}

variant variant::get_member(const std::string& name) const
{
	if (type_ == TYPE_OBJECT) {
		if (name == "self" && callable_->has_self()) {
			return *this;
		}
		return callable_->get_value(name);
	}
	if (name == "self") {
		return *this;
	}
	return variant();
}

std::vector<variant>& variant::initialize_list()
{
	if (type_ == TYPE_LIST && list_->refcount == 1) {
		list_->elements.clear();
		list_->depth = 1;
		return list_->elements;
	}
	const variant old_value(std::move(*this));
	list_ = new variant_list_payload;
	type_ = TYPE_LIST;
	list_->refcount = 1;
	return list_->elements;
}

variant variant::operator()(const std::vector<variant>& args) const
{
	must_be(TYPE_FUNCTION);
	return game_logic::call_function_value(*fn_->body, fn_->begin_args, fn_->end_args, *fn_->closure, args);
}

std::string variant::to_debug_string(std::vector<const game_logic::formula_callable*>* seen) const
{
	std::vector<const game_logic::formula_callable*> fresh_seen;
	if (seen == nullptr) {
		seen = &fresh_seen;
	}
	std::string s;
	switch (type_) {
	case TYPE_NULL:
		s = "(null)";
		break;
	case TYPE_INT:
		s = std::to_string(int_value_);
		break;
	case TYPE_DECIMAL:
		s = decimal::from_raw_value(decimal_value_).to_string();
		break;
	case TYPE_OBJECT: {
		char buf[64];
		std::snprintf(buf, sizeof(buf), "(%p)", static_cast<const void*>(callable_));
		s = buf;
		s += "{";
		bool described = false;
		for (const game_logic::formula_callable* c : *seen) {
			if (c == callable_) {
				described = true;
				break;
			}
		}
		if (described) {
			s += "...";
		} else {
			seen->push_back(callable_);
			std::vector<game_logic::formula_input> inputs;
			callable_->get_inputs(&inputs);
			bool first = true;
			for (const game_logic::formula_input& input : inputs) {
				if (!first) {
					s += ", ";
				}
				first = false;
				s += input.name;
				s += " ";
				if (input.access == game_logic::FORMULA_READ_WRITE) {
					s += "(read-write) ";
				} else if (input.access == game_logic::FORMULA_WRITE_ONLY) {
					s += "(writeonly) ";
				}
				s += "-> ";
				if (input.name == "self" && callable_->has_self()) {
					s += to_debug_string(seen);
				} else {
					s += callable_->get_value(input.name).to_debug_string(seen);
				}
			}
		}
		s += "}";
		break;
	}
	case TYPE_OBJECT_LOADING: {
		char buf[64];
		std::snprintf(buf, sizeof(buf), "(loading %llx)", static_cast<unsigned long long>(object_id_));
		s = buf;
		break;
	}
	case TYPE_LIST:
		s = "[";
		for (std::size_t i = 0; i != list_->elements.size(); ++i) {
			if (i != 0) {
				s += ", ";
			}
			s += list_->elements[i].to_debug_string(seen);
		}
		s += "]";
		break;
	case TYPE_STRING:
		s = "'" + string_->str + "'";
		break;
	case TYPE_MAP: {
		s = "{";
		bool first = true;
		for (const auto& entry : map_->elements) {
			if (!first) {
				s += ",";
			}
			first = false;
			s += entry.first.to_debug_string(seen);
			s += "->";
			s += entry.second.to_debug_string(seen);
		}
		s += "}";
		break;
	}
	case TYPE_FUNCTION:
		break;
	}
	return s;
}

void variant::serialize_to_string(std::string& out) const
{
	serialize_to_string_within(out, std::string::npos);
}

bool variant::serialize_to_string_within(std::string& out, std::size_t limit) const
{
	switch (type_) {
	case TYPE_NULL:
		out += "null()";
		break;
	case TYPE_INT:
		out += std::to_string(int_value_);
		break;
	case TYPE_DECIMAL:
		decimal::from_raw_value(decimal_value_).append_to(out);
		break;
	case TYPE_OBJECT:
		if (!game_logic::write_object_reference(*callable_, out)) {
			callable_->serialize_to_string(out);
		}
		break;
	case TYPE_OBJECT_LOADING: {
		// An unresolved placeholder is written as the reference it was read
		// from, so that saving it loses nothing.
		std::fputs("TRIED TO SERIALIZE A VARIANT LOADING\n", stderr);
		char buf[64];
		std::snprintf(buf, sizeof(buf), "deserialize('0x%llx')", static_cast<unsigned long long>(object_id_));
		out += buf;
		break;
	}
	case TYPE_LIST:
		out += "[";
		for (std::size_t i = 0; i != list_->elements.size(); ++i) {
			if (i != 0) {
				out += ",";
			}
			if (!list_->elements[i].serialize_to_string_within(out, limit)) {
				return false;
			}
		}
		out += "]";
		break;
	case TYPE_STRING:
		append_quoted(string_->str, out);
		break;
	case TYPE_MAP: {
		out += "{";
		bool first = true;
		for (const auto& entry : map_->elements) {
			if (!first) {
				out += ",";
			}
			first = false;
			if (!entry.first.serialize_to_string_within(out, limit)) {
				return false;
			}
			out += "->";
			if (!entry.second.serialize_to_string_within(out, limit)) {
				return false;
			}
		}
		out += "}";
		break;
	}
	case TYPE_FUNCTION:
		// A function has no text; null keeps the surrounding text readable.
		std::fputs("TRIED TO SERIALIZE A FUNCTION VALUE\n", stderr);
		out += "null()";
		break;
	}
	return out.size() <= limit;
}

std::string variant::string_cast() const
{
	std::string s;
	string_cast_within(s, std::string::npos);
	return s;
}

bool variant::string_cast_within(std::string& out, std::size_t limit) const
{
	switch (type_) {
	case TYPE_NULL:
		out += "0";
		break;
	case TYPE_INT:
		out += std::to_string(int_value_);
		break;
	case TYPE_DECIMAL:
		out += decimal::from_raw_value(decimal_value_).to_string();
		break;
	case TYPE_OBJECT:
		out += "(object)";
		break;
	case TYPE_OBJECT_LOADING:
		out += "(object loading)";
		break;
	case TYPE_LIST: {
		// No ", " comes before the first element whose text is not empty.
		const std::size_t start = out.size();
		for (const variant& element : list_->elements) {
			if (out.size() != start) {
				out += ", ";
			}
			if (!element.string_cast_within(out, limit)) {
				return false;
			}
		}
		break;
	}
	case TYPE_STRING:
		out += string_->str;
		break;
	case TYPE_MAP: {
		const std::size_t start = out.size();
		for (const auto& entry : map_->elements) {
			if (out.size() != start) {
				out += ",";
			}
			if (!entry.first.string_cast_within(out, limit)) {
				return false;
			}
			out += "->";
			if (!entry.second.string_cast_within(out, limit)) {
				return false;
			}
		}
		break;
	}
	case TYPE_FUNCTION:
		out += "invalid";
		break;
	}
	return out.size() <= limit;
}

variant variant::operator-() const
{
	if (type_ == TYPE_DECIMAL) {
		return variant(-decimal::from_raw_value(decimal_value_));
	}
	return variant(wrap32(-static_cast<std::int64_t>(as_int())));
}

variant variant::operator+(const variant& v) const
{
	if (type_ == TYPE_INT && v.type_ == TYPE_INT) {
		return variant(wrap32(static_cast<std::int64_t>(int_value_) + v.int_value_));
	}
	if (type_ == TYPE_STRING) {
		if (v.type_ == TYPE_MAP) {
			v.type_mismatch(TYPE_STRING);
		}
		std::string s = string_->str;
		if (v.type_ == TYPE_STRING) {
			s += v.string_->str;
		} else {
			v.serialize_to_string(s);
		}
		return variant(s);
	}
	if (v.type_ == TYPE_STRING) {
		std::string s;
		serialize_to_string(s);
		s += v.string_->str;
		return variant(s);
	}
	if (type_ == TYPE_DECIMAL || v.type_ == TYPE_DECIMAL) {
		const decimal a = as_decimal();
		return variant(a + v.as_decimal());
	}
	if (type_ == TYPE_INT) {
		return variant(wrap32(static_cast<std::int64_t>(int_value_) + v.as_int()));
	}
	if (type_ == TYPE_NULL) {
		return v;
	}
	if (v.type_ == TYPE_NULL) {
		return *this;
	}
	if (type_ == TYPE_LIST && v.type_ == TYPE_LIST) {
		std::vector<variant> result;
		result.reserve(list_->elements.size() + v.list_->elements.size());
		result.insert(result.end(), list_->elements.begin(), list_->elements.end());
		result.insert(result.end(), v.list_->elements.begin(), v.list_->elements.end());
		return variant(&result);
	}
	if (type_ == TYPE_MAP && v.type_ == TYPE_MAP) {
		std::map<variant, variant> result(map_->elements);
		for (const auto& entry : v.map_->elements) {
			result[entry.first] = entry.second;
		}
		return variant(&result);
	}
	type_mismatch(TYPE_INT);
}

variant variant::operator-(const variant& v) const
{
	if (type_ == TYPE_INT && v.type_ == TYPE_INT) {
		return variant(wrap32(static_cast<std::int64_t>(int_value_) - v.int_value_));
	}
	if (type_ == TYPE_DECIMAL || v.type_ == TYPE_DECIMAL) {
		const decimal a = as_decimal();
		return variant(a - v.as_decimal());
	}
	const std::int64_t a = as_int();
	return variant(wrap32(a - v.as_int()));
}

variant variant::operator*(const variant& v) const
{
	if (type_ == TYPE_INT && v.type_ == TYPE_INT) {
		return variant(wrap32(static_cast<std::int64_t>(int_value_) * v.int_value_));
	}
	if (type_ == TYPE_DECIMAL) {
		// An int operand is first made a decimal (a 32-bit product), then the
		// raw values are multiplied in 64 bits.
		if (v.type_ != TYPE_NULL && v.type_ != TYPE_INT && v.type_ != TYPE_DECIMAL) {
			v.type_mismatch(TYPE_DECIMAL);
		}
		return variant(decimal::from_raw_value(decimal_value_) * v.as_decimal());
	}
	if (v.type_ == TYPE_DECIMAL) {
		if (type_ != TYPE_NULL && type_ != TYPE_INT) {
			type_mismatch(TYPE_DECIMAL);
		}
		return variant(as_decimal() * decimal::from_raw_value(v.decimal_value_));
	}
	if (type_ == TYPE_LIST) {
		std::int64_t times = v.as_int();
		if (times < 0) {
			times = -times;
		}
		const std::vector<variant>& items = list_->elements;
		std::vector<variant> result;
		result.reserve(static_cast<std::size_t>(times) * items.size());
		// Nothing repeated is nothing, however many times.
		for (std::int64_t n = 0; n < times && !items.empty(); ++n) {
			result.insert(result.end(), items.begin(), items.end());
		}
		return variant(&result);
	}
	const std::int64_t a = as_int();
	return variant(wrap32(a * v.as_int()));
}

variant variant::operator/(const variant& v) const
{
	if (type_ == TYPE_DECIMAL || v.type_ == TYPE_DECIMAL) {
		// The divisor is checked before the dividend is converted.
		const decimal divisor = v.as_decimal();
		if (divisor.value() == 0) {
			divide_by_zero();
		}
		return variant(as_decimal() / divisor);
	}
	const std::int32_t a = as_int();
	const std::int32_t b = v.as_int();
	if (b == 0) {
		divide_by_zero();
	}
	// The most negative int divided by -1 wraps to itself instead of trapping.
	return variant(wrap32(static_cast<std::int64_t>(a) / b));
}

variant variant::operator%(const variant& v) const
{
	const std::int32_t a = as_int();
	const std::int32_t b = v.as_int();
	if (b == 0) {
		divide_by_zero();
	}
	// The remainder by -1 is 0 for every dividend, the most negative included.
	return variant(static_cast<std::int32_t>(static_cast<std::int64_t>(a) % b));
}

variant variant::operator^(const variant& v) const
{
	if (type_ == TYPE_DECIMAL || v.type_ == TYPE_DECIMAL) {
		const decimal base = as_decimal();
		const decimal exponent = v.as_decimal();
		const double result = 1000.0 * std::pow(base.value() * 0.001, exponent.value() * 0.001);
		return variant(decimal::from_raw_value(truncate_to_int32(result)));
	}
	const int base = as_int();
	const int exponent = v.as_int();
	return variant(truncate_to_int32(std::pow(static_cast<double>(base), static_cast<double>(exponent))));
}

namespace
{

// What one comparison of two lists or maps has met. Lists that hold one list
// twice over are cheap to make and their elements, counted out, double at
// each level: once the comparison has looked at this many elements, the
// pairs it finds alike are kept and not looked into again, so that its cost
// follows the values held, not the elements counted out.
const std::size_t elements_before_memo = 4096;

struct comparison_memo {
	std::size_t elements = 0;
	std::set<std::pair<const void*, const void*>> alike;

	bool known_alike(const void* a, const void* b) const
	{
		return elements > elements_before_memo && alike.count(std::make_pair(a, b)) != 0;
	}
	void note_alike(const void* a, const void* b)
	{
		if (elements > elements_before_memo) {
			alike.insert(std::make_pair(a, b));
		}
	}
};

bool equal_values(const variant& a, const variant& b, comparison_memo& memo)
{
	if (a.is_list() && b.is_list()) {
		const std::vector<variant>& x = a.as_list();
		const std::vector<variant>& y = b.as_list();
		if (x.size() != y.size()) {
			return false;
		}
		if (memo.known_alike(&x, &y)) {
			return true;
		}
		memo.elements += x.size();
		for (std::size_t i = 0; i != x.size(); ++i) {
			if (!equal_values(x[i], y[i], memo)) {
				return false;
			}
		}
		memo.note_alike(&x, &y);
		return true;
	}
	if (a.is_map() && b.is_map()) {
		const std::map<variant, variant>& x = a.as_map();
		const std::map<variant, variant>& y = b.as_map();
		if (x.size() != y.size()) {
			return false;
		}
		if (memo.known_alike(&x, &y)) {
			return true;
		}
		memo.elements += x.size();
		auto j = y.begin();
		for (auto i = x.begin(); i != x.end(); ++i, ++j) {
			if (!equal_values(i->first, j->first, memo) || !equal_values(i->second, j->second, memo)) {
				return false;
			}
		}
		memo.note_alike(&x, &y);
		return true;
	}
	return a == b;
}

// -1, 0 or 1 as a orders before b, with it or after it; each pair of
// elements is compared once.
int order_values(const variant& a, const variant& b, comparison_memo& memo)
{
	if (a.is_list() && b.is_list()) {
		const std::vector<variant>& x = a.as_list();
		const std::vector<variant>& y = b.as_list();
		if (memo.known_alike(&x, &y)) {
			return 0;
		}
		const std::size_t n = std::min(x.size(), y.size());
		memo.elements += n;
		for (std::size_t i = 0; i != n; ++i) {
			if (const int c = order_values(x[i], y[i], memo)) {
				return c;
			}
		}
		if (x.size() != y.size()) {
			return x.size() < y.size() ? -1 : 1;
		}
		memo.note_alike(&x, &y);
		return 0;
	}
	if (a.is_map() && b.is_map()) {
		const std::map<variant, variant>& x = a.as_map();
		const std::map<variant, variant>& y = b.as_map();
		if (memo.known_alike(&x, &y)) {
			return 0;
		}
		memo.elements += std::min(x.size(), y.size());
		auto i = x.begin();
		auto j = y.begin();
		for (; i != x.end() && j != y.end(); ++i, ++j) {
			if (const int c = order_values(i->first, j->first, memo)) {
				return c;
			}
			if (const int c = order_values(i->second, j->second, memo)) {
				return c;
			}
		}
		if (x.size() != y.size()) {
			return x.size() < y.size() ? -1 : 1;
		}
		memo.note_alike(&x, &y);
		return 0;
	}
	// Neither holds the other kind's elements: no walk below.
	const bool before_or_with = a <= b;
	const bool after_or_with = b <= a;
	return before_or_with ? (after_or_with ? 0 : -1) : 1;
}

} // namespace

bool variant::operator==(const variant& v) const
{
	if (type_ != v.type_) {
		if (type_ == TYPE_DECIMAL || v.type_ == TYPE_DECIMAL) {
			const variant& other = type_ == TYPE_DECIMAL ? v : *this;
			if (other.type_ != TYPE_NULL && other.type_ != TYPE_INT) {
				other.type_mismatch(TYPE_DECIMAL);
			}
			return thousandths(*this) == thousandths(v);
		}
		return false;
	}
	switch (type_) {
	case TYPE_NULL:
		return true;
	case TYPE_INT:
	case TYPE_DECIMAL:
		return int_value_ == v.int_value_;
	case TYPE_FUNCTION:
		return fn_ == v.fn_;
	case TYPE_OBJECT:
		return callable_->do_compare(v.callable_) == 0;
	case TYPE_OBJECT_LOADING:
		return false;
	case TYPE_LIST:
	case TYPE_MAP: {
		comparison_memo memo;
		return equal_values(*this, v, memo);
	}
	case TYPE_STRING:
		return string_->str == v.string_->str;
	}
	return false;
}

bool variant::operator<=(const variant& v) const
{
	if (type_ != v.type_) {
		if (type_ == TYPE_DECIMAL || v.type_ == TYPE_DECIMAL) {
			const variant& other = type_ == TYPE_DECIMAL ? v : *this;
			if (other.type_ == TYPE_INT) {
				return thousandths(*this) <= thousandths(v);
			}
			if (other.type_ != TYPE_NULL) {
				other.type_mismatch(TYPE_DECIMAL);
			}
			// Null sorts below every decimal, as it sorts below every int;
			// were it 0 here, null, 0 and 0.000 would not order consistently
			// as map keys.
		}
		return type_ < v.type_;
	}
	switch (type_) {
	case TYPE_NULL:
		return true;
	case TYPE_INT:
	case TYPE_DECIMAL:
		return int_value_ <= v.int_value_;
	case TYPE_OBJECT:
		return v.callable_->do_compare(callable_) >= 0;
	case TYPE_OBJECT_LOADING:
		// Placeholders never compare equal, but as map keys a placeholder
		// must be equivalent to itself: order them by id.
		return object_id_ <= v.object_id_;
	case TYPE_LIST:
	case TYPE_MAP: {
		comparison_memo memo;
		return order_values(*this, v, memo) <= 0;
	}
	case TYPE_STRING:
		return string_->str.compare(v.string_->str) <= 0;
	case TYPE_FUNCTION:
		// Not a formula-level order: payload identity, consistent with ==.
		return !std::less<const variant_function_payload*>()(v.fn_, fn_);
	}
	return false;
}

std::ostream& operator<<(std::ostream& s, const variant& v) { return s << v.to_debug_string(); }

UNIT_TEST(variant_decimal)
{
	const variant a(decimal::from_raw_value(9876));
	const variant b(decimal::from_raw_value(4));
	CHECK_EQ(a.as_decimal().value(), 9876);
	CHECK_EQ(a.as_int(), 9);
	CHECK_EQ(a.string_cast(), "9.876");
	CHECK_EQ((a + b).as_decimal().value(), 9880);
}

BENCHMARK(variant_assign)
{
	std::vector<variant> v(1000);
	const variant four(4);
	for (int n = 0; n < benchmark_iterations; ++n) {
		for (variant& element : v) {
			element = four;
		}
	}
}
