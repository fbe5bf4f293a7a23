// Shape built-ins (flatten, shuffle, keys, values, slice, split, size, head, range), string and type
// built-ins, and colours.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "core/string_utils.hpp"
#include "formula/formula.hpp"
#include "formula/formula_builtins_internal.hpp"

namespace game_logic
{
namespace builtins
{

// Reshapes lists, turns values into text and back, tests kinds and mixes colours, and supplies the
// joining helpers that sum uses as well. Growth is held to one shared bound of 16777216 elements
// or characters: known counts go through check_count before memory is taken, while text and
// flattened lists are watched as they grow. Passing the bound while growing ends in
// refuse_past_bound, which reports and throws. Colours are packed into a single integer, taken
// apart for blending and packed again after clamping.
const std::int64_t max_range_length = 16 * 1024 * 1024;

// For sizes known in advance. what, unit and limit are phrases for the message, and callers pass
// the final size, not the increase.
void check_count(std::int64_t count, const char* what, const char* unit, const char* limit)
{
	check_count_within(count, max_range_length, what, unit, limit);
}

// Ends in a throw, so callers need no return after it and no partial result gets out.
void refuse_past_bound(const char* what, const char* unit, const char* limit)
{
	check_non_static();
	std::cerr << "ERROR: " << what << " more than the " << max_range_length << " " << unit << " " << limit
	          << "\n";
	throw formula_error();
}

// Adds v to the end of text in place, which lets sum build a long string without copying it for
// each piece. Strings are joined bare, without quotes.
void append_joined(std::string& text, const variant& v)
{
	if (v.is_string()) {
		check_count(static_cast<std::int64_t>(text.size()) + v.as_string().size(), "joined string", "characters",
		            "a string may get from it");
		text += v.as_string();
	} else if (!v.serialize_to_string_within(text, max_range_length)) {
		// Anything else joins as its formula text, held to the bound while it
		// is written.
		refuse_past_bound("a joined string holds", "characters", "a string may get from it");
	}
}

// The general addition behind sum. It handles list and string joins so that the bound applies, and
// leaves all other pairs to the operator of variant.
variant add_values(const variant& a, const variant& b)
{
	if (a.is_list() && b.is_list()) {
		check_count(static_cast<std::int64_t>(a.num_elements()) + b.num_elements(), "joined list", "elements",
		            "a list may get from it");
	} else if (a.is_string() && !b.is_map()) {
		// (A string and a map do not join: the operator says so.)
		std::string text = a.as_string();
		append_joined(text, b);
		return variant(text);
	} else if (b.is_string()) {
		// The left value is written as text first and the string follows, so the order of the
		// operands is kept. The size is tested again after the append, since only the left part
		// was limited while being written.
		std::string text;
		if (!a.serialize_to_string_within(text, max_range_length)) {
			refuse_past_bound("a joined string holds", "characters", "a string may get from it");
		}
		text += b.as_string();
		if (text.size() > static_cast<std::size_t>(max_range_length)) {
			refuse_past_bound("a joined string holds", "characters", "a string may get from it");
		}
		return variant(text);
	}
	return a + b;
}

namespace
{

int wrap(std::int64_t v)
{
	return static_cast<int>(static_cast<std::uint32_t>(v));
}

// ---- shapes ----

// A list holding one long list many times over flattens to far more than it
// holds, and one holding empty lists so takes long to go through: the lists
// gone into are held to the bound as well as the elements given.
void flatten_into(const variant& v, std::vector<variant>& out, std::int64_t& lists)
{
	const int n = element_count(v);
	// Goes depth first, so the elements come out in reading order: [1, [2, [3]]] gives [1, 2, 3]
	// and counts two lists, as the outermost is not counted.
	for (int k = 0; k != n; ++k) {
		const variant& element = v[k];
		if (!element.is_list()) {
			// Tested before the push and growing by one at a time, so equality is enough to catch
			// the bound.
			if (out.size() == static_cast<std::size_t>(max_range_length)) {
				refuse_past_bound("flatten() gives", "elements", "a list may get from it");
			}
			out.push_back(element);
		} else if (++lists > max_range_length) {
			refuse_past_bound("flatten() goes into", "lists", "one call may go into");
		} else {
			flatten_into(element, out, lists);
		}
	}
}

BUILTIN_FUNCTION(flatten, 1, 1)
{
	std::vector<variant> result;
	// One counter is passed by reference through the whole recursion, so the bound covers the call
	// and not each level.
	std::int64_t lists = 0;
	flatten_into(args()[0]->evaluate(variables), result, lists);
	return make_list(result);
}

BUILTIN_FUNCTION(shuffle, 1, 1)
{
	const variant items = args()[0]->evaluate(variables);
	const int n = element_count(items);
	std::vector<variant> result;
	result.reserve(n);
	for (int k = 0; k != n; ++k) {
		result.push_back(items[k]);
	}
	// Position i swaps with a random position from 0 to i, itself included, so an element may stay
	// in place. The comparison is < because n may be 0 while i starts at 1.
	for (int i = 1; i < n; ++i) {
		const int j = std::rand() % (i + 1);
		std::swap(result[i], result[j]);
	}
	return make_list(result);
}

BUILTIN_FUNCTION(keys, 1, 1)
{
	return args()[0]->evaluate(variables).get_keys();
}
BUILTIN_FUNCTION(values, 1, 1)
{
	return args()[0]->evaluate(variables).get_values();
}

BUILTIN_FUNCTION(slice, 3, 3)
{
	const variant items = args()[0]->evaluate(variables);
	const std::uint32_t n = static_cast<std::uint32_t>(items.num_elements());
	// An empty source gives null, whereas equal bounds in a filled list give an empty list.
	if (n == 0) {
		return variant();
	}
	const std::uint32_t begin = static_cast<std::uint32_t>(args()[1]->evaluate(variables).as_int());
	const std::uint32_t end = static_cast<std::uint32_t>(args()[2]->evaluate(variables).as_int());
	// n + 1 is computed in 64 bits so a list of 2^32 - 1 elements cannot wrap it to 0.
	const std::uint64_t modulus = static_cast<std::uint64_t>(n) + 1;
	const std::uint64_t start = begin % modulus;
	const std::uint64_t stop = end % modulus;
	// The loop below stops on k != stop and would run past the end if start were the larger.
	if (start > stop) {
		return variant();
	}
	std::vector<variant> result;
	result.reserve(stop - start);
	for (std::uint64_t k = start; k != stop; ++k) {
		result.push_back(items[static_cast<size_t>(k)]);
	}
	return make_list(result);
}

BUILTIN_FUNCTION(split, 1, 2)
{
	const variant text = args()[0]->evaluate(variables);
	// s refers to the string inside text, which therefore has to stay alive until the pieces are
	// cut.
	const std::string& s = text.as_string();
	std::vector<std::string> pieces;
	if (args().size() == 2) {
		const variant delimiters = args()[1]->evaluate(variables);
		pieces = split_any_of(s, delimiters.as_string());
	} else {
		// Without delimiters the text is cut at commas, pieces are stripped and empty ones
		// dropped: 'a, b,,c' gives a, b and c.
		pieces = ::split(s, ',', DROP_EMPTY_PIECES | STRIP_PIECES);
	}
	std::vector<variant> result;
	result.reserve(pieces.size());
	for (const std::string& piece : pieces) {
		result.push_back(variant(piece));
	}
	return make_list(result);
}

BUILTIN_FUNCTION(size, 1, 1)
{
	return variant(element_count(args()[0]->evaluate(variables)));
}

BUILTIN_FUNCTION(head, 1, 1)
{
	const variant items = args()[0]->evaluate(variables);
	return items[static_cast<size_t>(0)];
}

BUILTIN_FUNCTION(range, 1, 2)
{
	// 64 bits are used because end + 1, begin + 1 and the length can pass the 32-bit range.
	std::int64_t begin = 0;
	if (args().size() == 2) {
		begin = args()[0]->evaluate(variables).as_int();
	}
	std::int64_t end = args().back()->evaluate(variables).as_int();
	const bool descending = end < begin;
	// A falling range includes its start and excludes its end, like a rising one. It is built
	// rising and then reversed: range(5, 2) becomes 3 up to 6, giving 3, 4, 5 and finally [5, 4,
	// 3].
	if (descending) {
		const std::int64_t new_begin = end + 1;
		end = begin + 1;
		begin = new_begin;
	}
	const std::int64_t length = end > begin ? end - begin : 0;
	// Must come before the reserve, which would otherwise ask for memory for the full length.
	check_count(length, "range()", "elements", "a list may get from it");
	variant result;
	std::vector<variant>& items = result.initialize_list();
	items.reserve(static_cast<size_t>(length));
	for (std::int64_t v = begin; v < end; ++v) {
		items.push_back(variant(static_cast<int>(v)));
	}
	if (descending) {
		std::reverse(items.begin(), items.end());
	}
	return result;
}

// ---- strings and kinds ----

BUILTIN_FUNCTION(str, 1, 1)
{
	const variant v = args()[0]->evaluate(variables);
	// A string comes back unchanged, not as a quoted formula text.
	if (v.is_string()) {
		return v;
	}
	// Neither kind has a formula text; these forms at least read back as
	// what they are.
	if (v.is_function()) {
		return variant("(function)");
	}
	if (v.is_object_loading()) {
		char buf[64];
		// The id is written in hexadecimal because deserialize reads it in base 16: 255 is written
		// as ff and read back as 255.
		std::snprintf(buf, sizeof(buf), "deserialize('%llx')",
		              static_cast<unsigned long long>(v.as_object_loading_id()));
		return variant(std::string(buf));
	}
	std::string text;
	if (!v.serialize_to_string_within(text, max_range_length)) {
		refuse_past_bound("str() writes", "characters", "a string may get from it");
	}
	return variant(text);
}

BUILTIN_FUNCTION(strstr, 2, 2)
{
	const variant text = args()[0]->evaluate(variables);
	// The pointer stays valid because text lives to the end of the call. Both strings are read as
	// C strings, so the search ends at the first null character; an empty pattern is found in any
	// text.
	const char* haystack = text.as_string().c_str();
	const variant pattern = args()[1]->evaluate(variables);
	return variant(std::strstr(haystack, pattern.as_string().c_str()) != nullptr ? 1 : 0);
}

// Splits the text into one-character strings, one per byte, up to the first null character.
BUILTIN_FUNCTION(list_str, 1, 1)
{
	const variant text = args()[0]->evaluate(variables);
	const char* s = text.as_string().c_str();
	std::vector<variant> chars;
	chars.reserve(std::strlen(s));
	for (; *s; ++s) {
		chars.push_back(variant(std::string(1, *s)));
	}
	return make_list(chars);
}

BUILTIN_FUNCTION(null, 0, 0)
{
	(void)variables;
	return variant();
}

BUILTIN_FUNCTION(refcount, 1, 1)
{
	return variant(args()[0]->evaluate(variables).refcount());
}

BUILTIN_FUNCTION(deserialize, 1, 1)
{
	const variant text = args()[0]->evaluate(variables);
	// Reading stops at the first character that is not a hexadecimal digit; text with no digits
	// gives id 0.
	const unsigned long long id = std::strtoull(text.as_string().c_str(), nullptr, 16);
	return variant::create_object_loading(static_cast<variant::object_id>(id));
}

// Compares the kind tag exactly and converts nothing: a decimal with a whole value is not an int
// here.
template <variant::TYPE Kind> class is_kind_function : public function_expression
{
  public:
	is_kind_function(const char* name, const args_list& args) : function_expression(name, args, 1, 1) {}
	variant execute(const formula_callable& variables) const override
	{
		return variant(args()[0]->evaluate(variables).type() == Kind ? 1 : 0);
	}
};

// The name gives both the class and the name reported to the base, so is_function turns into the
// class is_function_function. The closing semicolon comes from the place of use.
#define KIND_TEST(name, kind)                                                                                \
	class name##_function : public is_kind_function<variant::kind>                                           \
	{                                                                                                        \
	  public:                                                                                                \
		explicit name##_function(const args_list& args) : is_kind_function(#name, args) {}                   \
	}

KIND_TEST(is_null, TYPE_NULL);
KIND_TEST(is_int, TYPE_INT);
KIND_TEST(is_decimal, TYPE_DECIMAL);
KIND_TEST(is_callable, TYPE_OBJECT);
KIND_TEST(is_list, TYPE_LIST);
KIND_TEST(is_string, TYPE_STRING);
KIND_TEST(is_map, TYPE_MAP);
KIND_TEST(is_function, TYPE_FUNCTION);

#undef KIND_TEST

// ---- colours: red * 10000 + green * 100 + blue, two decimal digits each ----

int clamp_component(std::int64_t c)
{
	// Two decimal digits hold at most 99; a larger component would spill over into its neighbour.
	return c < 0 ? 0 : (c > 99 ? 99 : static_cast<int>(c));
}

// Each component is clamped before packing: rgb(12, 34, 56) gives 123456, and rgb(150, -5, 7)
// gives 990007.
BUILTIN_FUNCTION(rgb, 3, 3)
{
	std::int64_t c[3];
	for (int n = 0; n != 3; ++n) {
		c[n] = clamp_component(args()[n]->evaluate(variables).as_int());
	}
	return variant(static_cast<int>(c[0] * 10000 + c[1] * 100 + c[2]));
}

// (a * (t1 - x) + b * (x - t0)) / (t1 - t0), exact however large the operands.
std::int64_t blend(std::int64_t a, std::int64_t b, std::int64_t x, std::int64_t t0, std::int64_t t1)
{
	// A 32-bit value times a 33-bit difference can fill 64 bits, and two such products are added,
	// hence the 128-bit sum.
	const __int128 sum = static_cast<__int128>(a) * (t1 - x) + static_cast<__int128>(b) * (x - t0);
	// t0 and t1 must differ. Both callers make sure of it by calling only when x lies strictly
	// between them. The division truncates toward zero.
	return static_cast<std::int64_t>(sum / (t1 - t0));
}

// Arguments are x, start, start value, end, end value. transition(5, 0, 10, 20, 50) computes (10 *
// 15 + 50 * 5) / 20 = 20. Outside the span the answer is 0 and the two values are not evaluated.
BUILTIN_FUNCTION(transition, 5, 5)
{
	const std::int64_t x = args()[0]->evaluate(variables).as_int();
	const std::int64_t t0 = args()[1]->evaluate(variables).as_int();
	const std::int64_t t1 = args()[3]->evaluate(variables).as_int();
	if (x < t0 || x > t1) {
		return variant(0);
	}
	const std::int64_t v0 = args()[2]->evaluate(variables).as_int();
	const std::int64_t v1 = args()[4]->evaluate(variables).as_int();
	if (x == t0) {
		return variant(static_cast<int>(v0));
	} else if (x == t1) {
		return variant(static_cast<int>(v1));
	}
	return variant(wrap(blend(v0, v1, x, t0, t1)));
}

// 123456 splits into 12, 34 and 56; digits above the sixth are dropped.
void split_color(std::int64_t c, std::int64_t out[3])
{
	out[0] = (c / 10000) % 100;
	out[1] = (c / 100) % 100;
	out[2] = c % 100;
}

// Arguments are x, then times and colours in turn. Each step looks at the span from previous to t,
// whose start colour stands just before t and whose end colour just after, so an inner colour ends
// one span and starts the next.
BUILTIN_FUNCTION(color_transition, 5, -1)
{
	const std::int64_t x = args()[0]->evaluate(variables).as_int();
	std::int64_t previous = args()[1]->evaluate(variables).as_int();
	const size_t n = args().size();
	for (size_t p = 3; p < n; p += 2) {
		const std::int64_t t = args()[p]->evaluate(variables).as_int();
		// Both ends are included. An x on an inner time is caught by the earlier span, which gives
		// that span's end colour.
		if (previous <= x && x <= t) {
			std::int64_t from[3], to[3], mixed[3];
			split_color(args()[p - 1]->evaluate(variables).as_int(), from);
			split_color(p + 1 < n ? args()[p + 1]->evaluate(variables).as_int() : t, to);
			for (int k = 0; k != 3; ++k) {
				// Tested first, so a span of zero length takes its start colour and never reaches
				// the division in blend.
				if (x == previous) {
					mixed[k] = from[k];
				} else if (x == t) {
					mixed[k] = to[k];
				} else {
					mixed[k] = blend(from[k], to[k], x, previous, t);
				}
			}
			// Components are mixed one by one and clamped before packing. Halfway between 100000
			// and 200000, red is 15 and the result 150000. Negative colours split into components
			// of zero or less, which become 0.
			return variant(clamp_component(mixed[0]) * 10000 + clamp_component(mixed[1]) * 100 +
			               clamp_component(mixed[2]));
		}
		// The end of this span is the start of the next, so the times have to be given in rising
		// order. An x outside all spans falls through to 0.
		previous = t;
	}
	return variant(0);
}

} // namespace

void add_shape_functions(function_table& table)
{
	add<shuffle_function>(table, "shuffle");
	add<flatten_function>(table, "flatten");
	add<range_function>(table, "range");
	add<head_function>(table, "head");
	add<size_function>(table, "size");
	add<split_function>(table, "split");
	add<slice_function>(table, "slice");
	add<keys_function>(table, "keys");
	add<values_function>(table, "values");
}

void add_string_functions(function_table& table)
{
	add<str_function>(table, "str");
	add<strstr_function>(table, "strstr");
	add<null_function>(table, "null");
	add<refcount_function>(table, "refcount");
	add<deserialize_function>(table, "deserialize");
	add<is_string_function>(table, "is_string");
	add<is_null_function>(table, "is_null");
	add<is_int_function>(table, "is_int");
	add<is_decimal_function>(table, "is_decimal");
	add<is_map_function>(table, "is_map");
	add<is_function_function>(table, "is_function");
	add<is_list_function>(table, "is_list");
	add<is_callable_function>(table, "is_callable");
	add<list_str_function>(table, "list_str");
}

void add_color_functions(function_table& table)
{
	add<rgb_function>(table, "rgb");
	add<transition_function>(table, "transition");
	add<color_transition_function>(table, "color_transition");
}

} // namespace builtins
} // namespace game_logic
