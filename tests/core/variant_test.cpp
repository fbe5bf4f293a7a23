// Tests of the dynamic value: kinds, sharing, access, text forms, arithmetic, ordering and its fatal errors.
#include "core/variant.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "formula/formula.hpp"
#include "formula/map_formula_callable.hpp"
#include "formula/formula_callable.hpp"
#include "tests/core/support/variant_text.hpp"

namespace {

// Builds values of the different kinds through one-letter helpers and checks them, mostly table by
// table, by accessors, comparisons and the text they produce. The formula-syntax text from text_of
// shows the kind as well as the value, so 3 and 3.000 differ where == calls them equal. Objects
// are played by probe_callable, which can report its own destruction and so shows who holds
// references. The call stack and the set of live placeholders are shared between tests, so a test
// that touches them restores them. Errors that end the program are checked in child processes.
variant N() { return variant(); }
variant I(int n) { return variant(n); }
// A decimal from its raw value (thousandths).
variant D(int raw) { return variant(decimal::from_raw_value(raw)); }
variant S(const std::string& s) { return variant(s); }
variant L(std::initializer_list<variant> items)
{
	// Elements of an initializer list are const, so they are copied into a vector first; the
	// variant then takes the contents of that vector and leaves it empty.
	std::vector<variant> v(items);
	return variant(&v);
}
variant M(std::initializer_list<std::pair<variant, variant>> items)
{
	std::map<variant, variant> m;
	for (const auto& item : items) {
		// Assignment lets a later pair replace the value of an earlier one with an equivalent key,
		// while the first key stays.
		m[item.first] = item.second;
	}
	return variant(&m);
}

using test_support::text_of;

// Gives an address the form it has in the debug text of an object, so expected texts can be built
// at run time.
std::string address_of(const void* p)
{
	char buf[64];
	std::snprintf(buf, sizeof(buf), "(%p)", p);
	return buf;
}

// A callable with fixed properties; records its own destruction.
class probe_callable : public game_logic::formula_callable {
public:
	// access holds one of the FORMULA_ constants. It is only passed on through get_inputs;
	// get_value does not look at it.
	struct property {
		std::string name;
		variant value;
		int access;
	};

	// has_self goes to the base class and decides whether "self" names the object. A flag given in
	// destroyed must outlive the object, because the destructor writes to it.
	explicit probe_callable(std::vector<property> props = {}, bool has_self = false, bool* destroyed = nullptr)
	    : formula_callable(has_self), props_(std::move(props)), destroyed_(destroyed)
	{
	}
	~probe_callable() override
	{
		if (destroyed_ != nullptr) {
			*destroyed_ = true;
		}
	}

	void get_inputs(std::vector<game_logic::formula_input>* inputs) const override
	{
		for (const property& p : props_) {
			inputs->push_back(game_logic::formula_input(p.name, p.access));
		}
	}
	// The first property with the name wins, and an unknown name gives null.
	variant get_value(const std::string& key) const override
	{
		for (const property& p : props_) {
			if (p.name == key) {
				return p.value;
			}
		}
		return variant();
	}
	int do_compare(const formula_callable* other) const override
	{
		// Orders objects by address: two objects are equal only if they are the same one, and
		// which of two is less can change from run to run.
		return this < other ? -1 : (this == other ? 0 : 1);
	}

private:
	std::vector<property> props_;
	bool* destroyed_;
};

// The live placeholders of this thread, left in place.
std::set<variant*> loading_now()
{
	// Swapping in an empty set takes the live set out, and the second swap puts it back. The copy
	// is made in between because taken is empty again afterwards; it holds addresses, so copying
	// it creates no new placeholders.
	std::set<variant*> taken;
	swap_variants_loading(taken);
	std::set<variant*> copy = taken;
	swap_variants_loading(taken);
	return copy;
}

TEST(variant_kinds, conversions_follow_each_kind)
{
	struct row {
		const char* name;
		variant value;
		bool as_bool;
		int as_int;
		int as_decimal_raw;
	};
	// A decimal becomes an int by dropping its fraction, so -1.5 gives -1 and -0.999 gives 0, yet
	// -0.999 is still true because its raw value is not 0. In the last row 3000000 * 1000 =
	// 3000000000 does not fit 32 bits and wraps to -1294967296.
	const row rows[] = {
	    {"null", N(), false, 0, 0},
	    {"int 0", I(0), false, 0, 0},
	    {"int 3", I(3), true, 3, 3000},
	    {"int -7", I(-7), true, -7, -7000},
	    {"decimal 0", D(0), false, 0, 0},
	    {"decimal -1.5", D(-1500), true, -1, -1500},
	    {"decimal 1.999", D(1999), true, 1, 1999},
	    {"decimal -0.999", D(-999), true, 0, -999},
	    // The int-to-decimal product keeps its low 32 bits.
	    {"int 3000000", I(3000000), true, 3000000, static_cast<int>(3000000u * 1000u)},
	};
	for (const row& r : rows) {
		SCOPED_TRACE(r.name);
		EXPECT_EQ(r.value.as_bool(), r.as_bool);
		EXPECT_EQ(r.value.as_int(), r.as_int);
		EXPECT_EQ(r.value.as_decimal().value(), r.as_decimal_raw);
	}
}

TEST(variant_kinds, truth_of_containers_and_other_kinds)
{
	EXPECT_FALSE(S("").as_bool());
	// Only emptiness makes a string false, so "0" is true. Likewise a list that holds just a null
	// is true, and a placeholder is true even with id 0.
	EXPECT_TRUE(S("0").as_bool());
	EXPECT_FALSE(L({}).as_bool());
	EXPECT_TRUE(L({N()}).as_bool());
	EXPECT_FALSE(M({}).as_bool());
	EXPECT_TRUE(M({{N(), N()}}).as_bool());
	EXPECT_TRUE(variant::create_object_loading(0).as_bool());
}

TEST(variant_kinds, names_in_kind_order)
{
	// The position is the number of the kind, so a kind added to the enumeration needs its name at
	// the same place here.
	const char* names[] = {"null", "int", "decimal", "object", "object_loading", "list", "string", "map", "function"};
	for (int k = variant::TYPE_NULL; k <= variant::TYPE_FUNCTION; ++k) {
		EXPECT_EQ(variant::type_name(static_cast<variant::TYPE>(k)), names[k]);
	}
	EXPECT_EQ(N().type(), variant::TYPE_NULL);
	EXPECT_EQ(D(1).type(), variant::TYPE_DECIMAL);
	EXPECT_EQ(L({}).type(), variant::TYPE_LIST);
	EXPECT_EQ(S("x").type(), variant::TYPE_STRING);
	EXPECT_EQ(M({}).type(), variant::TYPE_MAP);
}

TEST(variant_sharing, copies_share_one_counted_payload)
{
	// Each sample starts as the only holder with a count of 1; a makes it 2 and b makes it 3.
	// Leaving the inner block and then giving a another value take the count back to 1.
	const variant samples[] = {L({I(1)}), S("abc"), M({{I(1), I(2)}})};
	for (const variant& original : samples) {
		SCOPED_TRACE(original.to_debug_string());
		variant a = original;
		EXPECT_EQ(original.refcount(), 2);
		{
			const variant b = a;
			EXPECT_EQ(a.refcount(), 3);
			EXPECT_EQ(b.refcount(), 3);
		}
		EXPECT_EQ(a.refcount(), 2);
		a = I(1);
		EXPECT_EQ(original.refcount(), 1);
	}
}

TEST(variant_sharing, uncounted_kinds_report_minus_one)
{
	for (const variant& v : {N(), I(4), D(4), variant::create_object_loading(1)}) {
		// These kinds carry no counted payload, and -1 sets them apart from a real count.
		EXPECT_EQ(v.refcount(), -1) << v.type();
	}
}

TEST(variant_sharing, list_and_map_constructors_take_the_contents)
{
	std::vector<variant> items = {I(1), I(2)};
	// The constructor is given a pointer because it empties the caller's container instead of
	// copying it.
	const variant list(&items);
	EXPECT_TRUE(items.empty());
	EXPECT_EQ(list.num_elements(), 2u);

	std::map<variant, variant> entries = {{I(1), S("a")}};
	const variant map(&entries);
	EXPECT_TRUE(entries.empty());
	EXPECT_EQ(map.num_elements(), 1u);
}

TEST(variant_sharing, assigning_an_element_of_the_sole_owner_keeps_it_alive)
{
	variant v = L({S("survivor"), I(2)});
	// v[0] refers into the list that only v holds. If the assignment released that list before
	// taking hold of the element, the string would be gone before it was copied.
	v = v[0];
	ASSERT_TRUE(v.is_string());
	EXPECT_EQ(v.as_string(), "survivor");
	// The list and its own reference to the string are gone, so v is the only holder.
	EXPECT_EQ(v.refcount(), 1);

	variant w = L({L({I(7)})});
	// operator[] gives a const reference, so the cast is needed to reach move assignment with a
	// source that lies inside the target's own payload.
	w = std::move(const_cast<variant&>(w[0]));
	EXPECT_EQ(text_of(w), "[7]");
}

TEST(variant_sharing, moving_leaves_null_and_keeps_the_count)
{
	variant a = S("moved");
	variant b(std::move(a));
	EXPECT_TRUE(a.is_null());
	// The reference changes hands, so the count stays at 1 where a copy would have made it 2.
	EXPECT_EQ(b.refcount(), 1);
	variant c;
	c = std::move(b);
	EXPECT_TRUE(b.is_null());
	EXPECT_EQ(c.as_string(), "moved");
	EXPECT_EQ(c.refcount(), 1);
}

TEST(variant_sharing, initialize_list_reuses_only_an_unshared_list)
{
	variant shared = L({I(1), I(2)});
	const variant other = shared;
	// other holds the same list, so emptying it in place would change other too; shared gets a new
	// list, and other is left as sole holder of the old one.
	std::vector<variant>& fresh = shared.initialize_list();
	EXPECT_TRUE(fresh.empty());
	fresh.push_back(I(9));
	EXPECT_EQ(text_of(other), "[1,2]");
	EXPECT_EQ(text_of(shared), "[9]");
	EXPECT_EQ(other.refcount(), 1);

	variant sole = L({I(1), I(2), I(3)});
	// Remembers where the elements lie, so that the check below can tell storage used again from
	// storage newly allocated.
	const variant* before = &sole[0];
	std::vector<variant>& again = sole.initialize_list();
	EXPECT_TRUE(again.empty());
	EXPECT_GE(again.capacity(), 3u);
	EXPECT_EQ(again.data(), before);

	variant scalar = I(5);
	// A value of another kind is turned into an empty list, and its old content is lost.
	scalar.initialize_list().push_back(S("x"));
	EXPECT_EQ(text_of(scalar), "['x']");
}

TEST(variant_objects, holds_one_reference_and_destroys_at_the_last)
{
	bool destroyed = false;
	{
		const variant a(new probe_callable({}, false, &destroyed));
		EXPECT_EQ(a.refcount(), 1);
		const variant b = a;
		EXPECT_EQ(a.refcount(), 2);
		EXPECT_TRUE(a.as_bool());
		EXPECT_EQ(a.num_elements(), 1u);
		// An object counts as one element, and index 0 gives the very same variant, not a copy.
		EXPECT_EQ(&a[0], &a);
		EXPECT_EQ(&a[I(0)], &a);
	}
	EXPECT_TRUE(destroyed);

	// A typed null pointer picks the constructor for callables, which gives a null value rather
	// than an object without a target.
	const game_logic::formula_callable* none = nullptr;
	const variant null_object(none);
	EXPECT_TRUE(null_object.is_null());
	EXPECT_FALSE(null_object.as_bool());
}

TEST(variant_objects, get_member_honours_the_self_flag)
{
	const variant with_self(new probe_callable({{"self", I(1), 0}, {"x", I(5), 0}}, true));
	const variant without_self(new probe_callable({{"self", I(1), 0}}, false));
	// With the flag set, "self" is answered with the object and its own property of that name, 1,
	// is hidden. Without the flag the name goes to the properties like any other.
	EXPECT_EQ(with_self.get_member("self").as_callable(), with_self.as_callable());
	EXPECT_EQ(with_self.get_member("x"), I(5));
	EXPECT_EQ(without_self.get_member("self"), I(1));

	struct row {
		variant value;
		const char* name;
		variant expected;
	};
	// Values that are not objects answer "self" with themselves and any other name with null; a
	// list has no "size" member.
	const row rows[] = {
	    {I(5), "self", I(5)}, {I(5), "x", N()}, {S("s"), "self", S("s")}, {L({I(1)}), "size", N()}};
	for (const row& r : rows) {
		EXPECT_EQ(r.value.get_member(r.name), r.expected) << r.value << "." << r.name;
	}
}

TEST(variant_access, element_counts_and_lookups)
{
	EXPECT_EQ(N().num_elements(), 0u);
	EXPECT_EQ(L({I(1), I(2), I(3)}).num_elements(), 3u);
	const variant list = L({S("a"), S("b")});
	EXPECT_EQ(list[1], S("b"));
	// A key is converted as an int: a decimal 1.9 is index 1.
	EXPECT_EQ(list[D(1900)], S("b"));

	const variant map = M({{I(1), S("one")}, {S("k"), I(2)}});
	// The key was stored as the int 1, and the decimal 1.000 finds it because the two compare as
	// equal.
	EXPECT_EQ(map[D(1000)], S("one"));
	EXPECT_EQ(map[S("k")], I(2));
	const variant& missing1 = map[I(5)];
	const variant& missing2 = map[S("nope")];
	EXPECT_TRUE(missing1.is_null());
	// Both failed lookups return a reference to one shared null, and the map gains no entry.
	EXPECT_EQ(&missing1, &missing2);

	// Keys come in map order, int before string, and the values follow the order of their keys.
	EXPECT_EQ(text_of(map.get_keys()), "[1,'k']");
	EXPECT_EQ(text_of(map.get_values()), "['one',2]");
}

TEST(variant_access, int_and_decimal_keys_are_one_map_entry)
{
	std::map<variant, variant> m;
	m[I(1)] = S("int");
	// Finds the entry made for the int 1, so only the value changes and the stored key remains an
	// int.
	m[D(1000)] = S("decimal");
	EXPECT_EQ(m.size(), 1u);
	EXPECT_EQ(m[I(1)], S("decimal"));
}

TEST(variant_text, formula_syntax_by_kind)
{
	struct row {
		variant value;
		const char* expected;
	};
	// A decimal has three digits after the point, and the sign is kept when the whole part is 0,
	// as in -0.250. A string takes single quotes unless it contains one, when it takes tildes.
	// With both characters in it, ~it's is cut into '~it', ~'~ and 's', joined by plus signs.
	const row rows[] = {
	    {N(), "null()"},
	    {I(0), "0"},
	    {I(-7), "-7"},
	    {I(INT_MIN), "-2147483648"},
	    {D(1500), "1.500"},
	    {D(1), "0.001"},
	    {D(-1500), "-1.500"},
	    {D(-250), "-0.250"},
	    {D(-500), "-0.500"},
	    {D(3000), "3.000"},
	    {L({}), "[]"},
	    {L({I(1), S("a"), N()}), "[1,'a',null()]"},
	    {L({L({I(1)}), M({})}), "[[1],{}]"},
	    {M({}), "{}"},
	    {M({{S("k"), I(2)}}), "{'k'->2}"},
	    {M({{I(2), D(500)}, {I(1), L({})}}), "{1->[],2->0.500}"},
	    {S("abc"), "'abc'"},
	    {S(""), "''"},
	    {S("it's"), "~it's~"},
	    {S("~x~"), "~x~"},
	    // A lone tilde in tildes, or a text holding both quote characters in
	    // one pair of delimiters, would not read back: quote runs and join them.
	    {S("~"), "'~'"},
	    {S("~it's"), "'~it'+~'~+'s'"},
	};
	for (const row& r : rows) {
		EXPECT_EQ(text_of(r.value), r.expected) << r.value;
	}
	// The text is appended, so what the string already held stays in front.
	std::string out = "prefix:";
	I(3).serialize_to_string(out);
	EXPECT_EQ(out, "prefix:3");
}

TEST(variant_text, plain_text_by_kind)
{
	struct row {
		variant value;
		const char* expected;
	};
	// Null reads as 0 and strings lose their quotes. A list puts its separator in only once there
	// is text before it, so an empty first element leaves no trace while an empty last one leaves
	// "x, ". Inner lists run into the outer one without brackets.
	const row rows[] = {
	    {N(), "0"},
	    {I(-3), "-3"},
	    {D(9876), "9.876"},
	    {D(-1500), "-1.500"},
	    {S("it's"), "it's"},
	    {L({I(1), I(2)}), "1, 2"},
	    {L({S(""), S("x")}), "x"},
	    {L({S("x"), S("")}), "x, "},
	    {L({L({I(1), I(2)}), I(3)}), "1, 2, 3"},
	    {M({{I(1), I(2)}, {I(3), I(4)}}), "1->2,3->4"},
	    {variant::create_object_loading(3), "(object loading)"},
	};
	for (const row& r : rows) {
		EXPECT_EQ(r.value.string_cast(), r.expected) << r.value;
	}
	EXPECT_EQ(variant(new probe_callable).string_cast(), "(object)");
}

TEST(variant_text, debug_text_by_kind)
{
	struct row {
		variant value;
		const char* expected;
	};
	// Debug text quotes strings, writes null as (null), and gives the id of a placeholder in
	// hexadecimal, so 255 shows as ff.
	const row rows[] = {
	    {N(), "(null)"},
	    {I(12), "12"},
	    {D(-250), "-0.250"},
	    {S("a"), "'a'"},
	    {L({I(1), S("a")}), "[1, 'a']"},
	    {M({{I(1), S("x")}, {I(2), N()}}), "{1->'x',2->(null)}"},
	    {variant::create_object_loading(255), "(loading ff)"},
	};
	for (const row& r : rows) {
		EXPECT_EQ(r.value.to_debug_string(), r.expected);
	}
}

TEST(variant_text, debug_text_of_objects_lists_inputs_and_stops_at_repeats)
{
	// The raw pointers serve only to build the expected addresses; the variants made from them
	// hold the references that keep the objects alive.
	probe_callable* inner = new probe_callable({{"n", I(1), game_logic::FORMULA_READ_ONLY}});
	const variant inner_value(inner);
	probe_callable* outer = new probe_callable({{"x", I(1), game_logic::FORMULA_READ_ONLY},
	                                            {"y", S("a"), game_logic::FORMULA_READ_WRITE},
	                                            {"z", inner_value, game_logic::FORMULA_WRITE_ONLY},
	                                            {"self", N(), game_logic::FORMULA_READ_ONLY}},
	                                           true);
	const variant outer_value(outer);
	const std::string in = address_of(inner);
	const std::string out = address_of(outer);
	// Read-only inputs carry no mark, the other two do. "self" leads back to the object being
	// written, which is why it appears as {...} instead of recursing without end, and why the null
	// stored under that name is not shown.
	EXPECT_EQ(outer_value.to_debug_string(),
	          out + "{x -> 1, y (read-write) -> 'a', z (writeonly) -> " + in + "{n -> 1}, self -> " + out + "{...}}");
	// The seen list spans the whole text: the second mention is abbreviated.
	EXPECT_EQ(L({inner_value, inner_value}).to_debug_string(), "[" + in + "{n -> 1}, " + in + "{...}]");
}

TEST(variant_text, call_stack_lists_frames_by_position)
{
	EXPECT_EQ(get_call_stack(), "");
	push_call_stack("a");
	push_call_stack(nullptr);
	push_call_stack("b");
	// The null frame prints no line but keeps its number, so the list goes from 0 to 2.
	EXPECT_EQ(get_call_stack(), "  FRAME 0: a\n  FRAME 2: b\n");
	pop_call_stack();
	pop_call_stack();
	EXPECT_EQ(get_call_stack(), "  FRAME 0: a\n");
	pop_call_stack();
	// Each push has been matched by a pop, so later tests start with an empty stack.
	EXPECT_EQ(get_call_stack(), "");
}

TEST(variant_placeholders, every_live_copy_is_tracked_by_address)
{
	std::set<variant*> before;
	// Sets aside placeholders that were alive before the test, so the exact sets below hold only
	// its own; the swap at the end puts them back.
	swap_variants_loading(before);
	{
		variant p = variant::create_object_loading(0x1234);
		EXPECT_EQ(p.as_object_loading_id(), 0x1234);
		EXPECT_EQ(loading_now(), std::set<variant*>({&p}));
		{
			variant q = p;
			EXPECT_EQ(loading_now(), std::set<variant*>({&p, &q}));
			// Tracking goes by address: the move takes q out of the set and puts r in, since q is
			// now null.
			variant r(std::move(q));
			EXPECT_EQ(loading_now(), std::set<variant*>({&p, &r}));
		}
		EXPECT_EQ(loading_now(), std::set<variant*>({&p}));
		std::vector<variant> many(3, p);
		// Growing the vector moves its three elements to new addresses. The old ones must leave
		// the set, or more than 3 + 1 for p would be counted.
		many.reserve(100);
		EXPECT_EQ(loading_now().size(), 4u);
		many.clear();
		p = I(5);
		EXPECT_TRUE(loading_now().empty());

		// A taken-over placeholder leaves the global set when resolved.
		variant pending = variant::create_object_loading(7);
		std::set<variant*> handed;
		swap_variants_loading(handed);
		// Whoever swaps the set out gets the address of each waiting variable, and can write the
		// loaded value straight into it.
		EXPECT_EQ(handed, std::set<variant*>({&pending}));
		EXPECT_TRUE(loading_now().empty());
		**handed.begin() = S("resolved");
		EXPECT_EQ(pending, S("resolved"));
		EXPECT_TRUE(loading_now().empty());
	}
	swap_variants_loading(before);
}

TEST(variant_placeholders, placeholders_are_keys_equivalent_only_to_themselves)
{
	const variant a = variant::create_object_loading(1);
	const variant b = variant::create_object_loading(2);
	// The value is not known yet, so == is false even for the placeholder itself. Maps use only <,
	// which makes it equivalent to itself, so it still works as a key.
	EXPECT_FALSE(a == a);
	EXPECT_FALSE(a < a);
	EXPECT_TRUE(a < b || b < a);
	std::map<variant, int> m;
	m[a] = 1;
	m[b] = 2;
	m[a] = 3;
	EXPECT_EQ(m.size(), 2u);
	EXPECT_EQ(m.find(a)->second, 3);
	EXPECT_EQ(m.find(b)->second, 2);
	// Against other kinds they order by kind number.
	EXPECT_TRUE(variant(new probe_callable) < a);
	EXPECT_TRUE(a < L({}));
}

TEST(variant_placeholders, an_unresolved_placeholder_is_saved_as_its_reference)
{
	std::set<variant*> before;
	swap_variants_loading(before);
	{
		const variant list = L({variant::create_object_loading(0xff), I(1)});
		::testing::internal::CaptureStderr();
		const std::string written = text_of(list);
		const std::string err = ::testing::internal::GetCapturedStderr();
		// The id 0xff is written as a deserialize call, with a note on stderr, and the rest of the
		// list is saved as usual.
		EXPECT_EQ(written, "[deserialize('0xff'),1]");
		EXPECT_EQ(err, "TRIED TO SERIALIZE A VARIANT LOADING\n");

		// Reading the text back makes a placeholder for the same object again.
		variant back;
		back.serialize_from_string(written);
		GTEST_ASSERT_EQ(back.num_elements(), 2u);
		EXPECT_TRUE(back[0].is_object_loading());
		EXPECT_EQ(back[0].as_object_loading_id(), 0xff);
		EXPECT_EQ(back[1], I(1));
	}
	// Both the original and the one made by reading back went out of scope, and neither may leave
	// its address behind in the set.
	EXPECT_TRUE(loading_now().empty());
	swap_variants_loading(before);
}

// A function value over the body text with the given argument names, whose
// names live with the body as they do for functions the parser makes.
variant make_function(const std::string& body_text, const std::vector<std::string>& names,
                      const game_logic::formula_callable& closure)
{
	const game_logic::formula_ptr body(new game_logic::formula(zml::value(body_text)));
	// The names must be set before the next line, which hands the body's own name list to the
	// variant.
	body->set_function_args(names);
	return variant(game_logic::const_formula_ptr(body), body->function_args(), closure);
}

TEST(variant_functions, arguments_bind_in_order_over_the_closure)
{
	bool closure_destroyed = false;
	{
		const variant closure(new probe_callable({{"b", S("from closure"), 0}}, false, &closure_destroyed));
		variant f = make_function("[a, b]", {"a", "b"}, *closure.as_callable());
		// The surplus third argument is dropped. With one argument b is looked up in the closure
		// instead, and with none a is found nowhere and gives null.
		EXPECT_EQ(text_of(f({I(1), I(2), I(3)})), "[1,2]");
		EXPECT_EQ(text_of(f({I(1)})), "[1,'from closure']");
		EXPECT_EQ(text_of(f({})), "[null(),'from closure']");
		const variant nullary = make_function("b", {}, *closure.as_callable());
		EXPECT_EQ(nullary({I(9)}), S("from closure"));
	}
	EXPECT_TRUE(closure_destroyed);

	// The function value keeps its closure alive after every other holder.
	bool destroyed = false;
	variant f;
	{
		const variant closure(new probe_callable({{"x", I(4), 0}}, false, &destroyed));
		f = make_function("x", {}, *closure.as_callable());
		// One reference belongs to the variable closure and one to the function value, which alone
		// keeps the object alive once this block ends.
		EXPECT_EQ(closure.refcount(), 2);
	}
	EXPECT_FALSE(destroyed);
	EXPECT_EQ(f({}), I(4));
	f = N();
	EXPECT_TRUE(destroyed);
}

TEST(variant_functions, identity_truth_and_text)
{
	const variant closure(new probe_callable);
	const variant f = make_function("1", {}, *closure.as_callable());
	// Same text and same closure, but a separate formula object: f and g are different functions,
	// while a copy of f is equal to it.
	const variant g = make_function("1", {}, *closure.as_callable());
	const variant f_copy = f;
	EXPECT_TRUE(f.is_function());
	EXPECT_TRUE(f.as_bool());
	EXPECT_EQ(f.refcount(), -1);
	EXPECT_TRUE(f == f_copy);
	EXPECT_FALSE(f == g);
	EXPECT_FALSE(f < f_copy);
	EXPECT_TRUE(f < g || g < f);
	EXPECT_EQ(f.to_debug_string(), "");
	EXPECT_EQ(f.string_cast(), "invalid");
	// A function has no text of its own, so inside a list it is saved as null() and would not come
	// back as a function.
	EXPECT_EQ(text_of(L({f, I(1)})), "[null(),1]");
}

// Failure messages print the number of the operation, so "op3" stands for DIV.
enum op { ADD, SUB, MUL, DIV, MOD, POW, NEG };

// Runs one table row. NEG uses only a, so its rows pass null for b.
variant apply(const variant& a, op o, const variant& b)
{
	switch (o) {
	case ADD:
		return a + b;
	case SUB:
		return a - b;
	case MUL:
		return a * b;
	case DIV:
		return a / b;
	case MOD:
		return a % b;
	case POW:
		return a ^ b;
	case NEG:
		return -a;
	}
	return variant();
}

TEST(variant_arithmetic, results_by_operand_kinds)
{
	struct row {
		variant a;
		op o;
		variant b;
		const char* expected; // formula-syntax text, which tells the kinds apart
	};
	// Overflowing integers wrap: 65536 * 65536 is 2 to the 32nd and leaves 0. Remainder works on
	// ints, so 5.500 % 2 is 5 % 2 = 1. Decimals drop what lies below a thousandth: 1 / 3.000 is
	// 0.333, and -0.001 * 0.500 is 0.000. 3000000 as a decimal wraps to the raw value -1294967296,
	// hence -1294967.296. Powers stop at the limits of an int instead of wrapping, so 2 ^ 31 gives
	// 2147483647. Next to a string, the other operand is added in its formula-syntax text.
	const row rows[] = {
	    // Integers stay integers; division truncates toward zero.
	    {I(7), DIV, I(2), "3"},
	    {I(-7), DIV, I(2), "-3"},
	    {I(7), DIV, I(-2), "-3"},
	    {I(-7), DIV, I(-2), "3"},
	    {I(-7), MOD, I(2), "-1"},
	    {I(7), MOD, I(-2), "1"},
	    {D(5500), MOD, I(2), "1"},
	    {I(INT_MAX), ADD, I(1), "-2147483648"},
	    {I(INT_MIN), SUB, I(1), "2147483647"},
	    {I(65536), MUL, I(65536), "0"},
	    {I(INT_MIN), DIV, I(-1), "-2147483648"},
	    {I(INT_MIN), MOD, I(-1), "0"},
	    {I(INT_MIN), NEG, N(), "-2147483648"},
	    // Null counts as 0 on the numeric paths.
	    {N(), NEG, N(), "0"},
	    {N(), SUB, N(), "0"},
	    {N(), MUL, I(3), "0"},
	    {I(3), ADD, N(), "3"},
	    {N(), ADD, D(1500), "1.500"},
	    {N(), MUL, D(1500), "0.000"},
	    // Any decimal operand makes the arithmetic decimal.
	    {D(7000), DIV, I(2), "3.500"},
	    {I(1), DIV, D(3000), "0.333"},
	    {I(-1), DIV, D(3000), "-0.333"},
	    {D(-7500), DIV, I(2), "-3.750"},
	    {D(1500), MUL, I(2), "3.000"},
	    {I(2), MUL, D(1500), "3.000"},
	    {D(1), MUL, D(1), "0.000"},
	    {D(-1), MUL, D(500), "0.000"},
	    {D(1500), SUB, I(2), "-0.500"},
	    {I(1), ADD, D(250), "1.250"},
	    {D(1500), NEG, N(), "-1.500"},
	    // The int side of a decimal product is made a decimal in 32 bits first.
	    {I(3000000), MUL, D(1000), "-1294967.296"},
	    // Powers go through doubles and truncate toward zero.
	    {I(2), POW, I(10), "1024"},
	    {I(2), POW, I(-1), "0"},
	    {D(2000), POW, I(-1), "0.500"},
	    {I(2), POW, D(500), "1.414"},
	    {I(-8), POW, D(333), "-2147483.648"},
	    {I(2), POW, I(31), "2147483647"},
	    {I(-2), POW, I(31), "-2147483648"},
	    // Lists repeat by the absolute count.
	    {L({I(1), I(2)}), MUL, I(2), "[1,2,1,2]"},
	    {L({I(1), I(2)}), MUL, I(-2), "[1,2,1,2]"},
	    {L({I(1), I(2)}), MUL, I(0), "[]"},
	    {L({I(1)}), MUL, N(), "[]"},
	    // Concatenation and merging.
	    {L({I(1)}), ADD, L({I(2), I(3)}), "[1,2,3]"},
	    {L({I(1)}), ADD, N(), "[1]"},
	    {N(), ADD, L({I(1)}), "[1]"},
	    {N(), ADD, N(), "null()"},
	    {M({{I(1), S("a")}}), ADD, M({{I(1), S("b")}, {I(2), S("c")}}), "{1->'b',2->'c'}"},
	    {S("a"), ADD, S("b"), "'ab'"},
	    {S("x"), ADD, I(1), "'x1'"},
	    {I(1), ADD, S("x"), "'1x'"},
	    {S("x"), ADD, N(), "'xnull()'"},
	    {S("n="), ADD, D(1500), "'n=1.500'"},
	    {L({}), ADD, S("x"), "'[]x'"},
	    {M({{I(1), S("v")}}), ADD, S("!"), "~{1->'v'}!~"},
	    {S("l="), ADD, L({S("a")}), "~l=['a']~"},
	};
	for (const row& r : rows) {
		EXPECT_EQ(text_of(apply(r.a, r.o, r.b)), r.expected) << r.a << " op" << r.o << " " << r.b;
	}
}

TEST(variant_arithmetic, operands_are_left_unchanged)
{
	const variant list = L({I(1)});
	const variant map = M({{I(1), I(1)}});
	// The left operand's payload must be copied before elements are appended or merged; adding to
	// it directly would show up in list and map.
	const variant sum = list + L({I(2)});
	const variant merged = map + M({{I(1), I(2)}});
	EXPECT_EQ(text_of(list), "[1]");
	EXPECT_EQ(text_of(map), "{1->1}");
	EXPECT_EQ(list.refcount(), 1);
	EXPECT_EQ(text_of(sum), "[1,2]");
	EXPECT_EQ(text_of(merged), "{1->2}");
}

TEST(variant_comparison, ordering_and_equality_by_kinds)
{
	struct row {
		variant a;
		variant b;
		bool less;  // a < b
		bool equal; // a == b
	};
	// Numbers compare by value across int and decimal, without the 32-bit wrap of arithmetic:
	// 3000000 is above 1.000. Null comes before every number, even -0.500, but == takes it as 0,
	// so null is both less than and equal to 0.000. Lists and maps are decided by the first
	// difference, and a map's key counts before its value: {1->9} is below {2->0}. Strings compare
	// as unsigned bytes, which puts \xff last.
	const row rows[] = {
	    {N(), I(0), true, false},
	    {N(), I(-5), true, false},
	    {N(), N(), false, true},
	    {N(), D(0), true, true},
	    {N(), D(-500), true, false},
	    {I(1), D(1000), false, true},
	    {D(1000), I(1), false, true},
	    {I(1), D(1001), true, false},
	    {D(-1), I(0), true, false},
	    {I(3000000), D(1000), false, false},
	    {D(1000), I(3000000), true, false},
	    {I(-3), I(2), true, false},
	    {I(1), S("a"), true, false},
	    {L({I(1)}), S("a"), true, false},
	    {S("a"), L({I(1)}), false, false},
	    {L({I(1), I(2)}), L({I(1), I(3)}), true, false},
	    {L({I(1), I(2)}), L({I(1), I(2), I(0)}), true, false},
	    {L({I(1), I(2)}), L({I(1), I(2)}), false, true},
	    {L({I(2)}), L({I(1), I(9)}), false, false},
	    {L({I(1)}), L({D(1000)}), false, true},
	    {S("ab"), S("b"), true, false},
	    {S("a"), S("ab"), true, false},
	    {S("Z"), S("a"), true, false},
	    {S("a"), S("\xff"), true, false},
	    {S("abc"), S("abc"), false, true},
	    {M({}), M({{I(1), I(2)}}), true, false},
	    {M({{I(1), I(2)}}), M({{I(1), I(3)}}), true, false},
	    {M({{I(1), I(9)}}), M({{I(2), I(0)}}), true, false},
	    {M({{I(1), I(2)}}), M({{I(1), I(2)}, {I(3), I(4)}}), true, false},
	    {M({{I(1), I(2)}}), M({{D(1000), I(2)}}), false, true},
	    {M({}), M({}), false, true},
	    {S("z"), M({}), true, false},
	};
	for (const row& r : rows) {
		SCOPED_TRACE(r.a.to_debug_string() + " vs " + r.b.to_debug_string());
		EXPECT_EQ(r.a < r.b, r.less);
		EXPECT_EQ(r.a == r.b, r.equal);
		EXPECT_EQ(r.a != r.b, !r.equal);
		// The other operators must follow from <: > is < with the sides exchanged, and >= is its
		// negation. For null and 0.000, >= is therefore false although == is true.
		EXPECT_EQ(r.b > r.a, r.less);
		EXPECT_EQ(r.a >= r.b, !r.less);
		EXPECT_EQ(r.b <= r.a, !r.less);
	}
}

TEST(variant_comparison, objects_compare_through_the_callable)
{
	const variant a(new probe_callable);
	const variant b(new probe_callable);
	const variant a_again = a;
	EXPECT_TRUE(a == a_again);
	EXPECT_FALSE(a == b);
	// The order depends on the two addresses, so the test can only ask that exactly one direction
	// holds.
	EXPECT_NE(a < b, b < a);
	EXPECT_FALSE(a < a_again);
	EXPECT_TRUE(I(5) < a);
	EXPECT_TRUE(a < variant::create_object_loading(0));
}

// Checks the axioms of a strict weak order over every triple of values.
void expect_strict_weak_order(const std::vector<variant>& values)
{
	// Equivalence is taken from <, as std::map does, and not from ==, which disagrees for null
	// against 0.000 and for placeholders.
	auto equivalent = [](const variant& x, const variant& y) { return !(x < y) && !(y < x); };
	std::size_t ordered = 0;
	for (const variant& a : values) {
		EXPECT_FALSE(a < a) << a;
		for (const variant& b : values) {
			if (a < b) {
				++ordered;
				EXPECT_FALSE(b < a) << a << " / " << b;
			}
			for (const variant& c : values) {
				if (a < b && b < c) {
					EXPECT_TRUE(a < c) << a << " < " << b << " < " << c;
				}
				if (equivalent(a, b) && equivalent(b, c)) {
					EXPECT_TRUE(equivalent(a, c)) << a << " ~ " << b << " ~ " << c;
				}
			}
		}
	}
	// An operator that never says "less" would pass every axiom above; these
	// values are far from all equivalent.
	EXPECT_GE(ordered, values.size());
}

TEST(variant_comparison, numbers_and_null_form_a_strict_weak_order)
{
	// The list includes the limits of int and raw decimal values, and 3000000, which would come
	// out negative if it were made a decimal in 32 bits before comparing.
	expect_strict_weak_order({N(), I(-5), I(0), I(1), I(3000000), I(INT_MIN), I(INT_MAX), D(-5000), D(-500), D(0),
	                          D(1000), D(1500), D(INT_MIN), D(INT_MAX)});
}

TEST(variant_comparison, mixed_kinds_form_a_strict_weak_order)
{
	const variant obj(new probe_callable);
	const variant other(new probe_callable);
	expect_strict_weak_order({N(), I(0), I(2), obj, other, variant::create_object_loading(1),
	                          variant::create_object_loading(2), L({}), L({I(1)}), L({I(1), S("a")}), L({N()}),
	                          S(""), S("a"), S("ab"), M({}), M({{I(1), I(2)}}), M({{I(1), L({})}}),
	                          M({{S("a"), I(0)}})});
}

TEST(variant_comparison, null_zero_and_decimal_zero_keys_stay_consistent)
{
	std::map<variant, int> m;
	m[I(0)] = 1;
	m[N()] = 2;
	m[D(0)] = 3;
	// Null sorts before 0 and keeps its own entry, while 0.000 is equivalent to 0 and overwrites
	// the value 1 with 3.
	EXPECT_EQ(m.size(), 2u);
	EXPECT_EQ(m[N()], 2);
	EXPECT_EQ(m[I(0)], 3);
}

// The list holding v, so many levels over.
variant wrapped(variant v, int levels)
{
	for (int i = 0; i != levels; ++i) {
		// The new list holds v as its single element, so each turn adds exactly one to the depth.
		v = L({v});
	}
	return v;
}

// [v, v], so many times over: small to hold, its elements counted out doubling at each level.
variant doubled(variant v, int levels)
{
	for (int i = 0; i != levels; ++i) {
		// Both elements share one payload, so 200 levels hold only 200 lists while counting out
		// their elements would visit 2 to the 200th leaves.
		v = L({v, v});
	}
	return v;
}

TEST(variant_depth, a_list_or_map_is_held_to_the_deepest_value_and_told_once)
{
	// A plain value has depth 0, and a container has one more than its deepest content; an empty
	// one has 1. Map keys count like values, so {[1]->2} has depth 2.
	EXPECT_EQ(I(1).depth(), 0);
	EXPECT_EQ(L({}).depth(), 1);
	EXPECT_EQ(L({I(1), L({S("a")})}).depth(), 2);
	EXPECT_EQ(M({{L({I(1)}), I(2)}}).depth(), 2);
	EXPECT_EQ(M({{I(1), L({L({})})}}).depth(), 3);

	// Exactly at the bound, and so still kept whole; putting it inside another container is what
	// goes over.
	const variant deepest = wrapped(I(7), max_value_depth);
	EXPECT_EQ(deepest.depth(), max_value_depth);
	testing::internal::CaptureStderr();
	// One level more: what would lie deeper than the bound is null, the rest kept.
	const variant held = L({deepest, I(8)});
	const variant held_again = L({deepest});
	const variant held_map = M({{I(1), deepest}, {deepest, I(2)}});
	const std::string told = testing::internal::GetCapturedStderr();
	// The element that would be too deep is replaced as a whole, which leaves a list of depth 1,
	// and its neighbour 8 is untouched.
	EXPECT_EQ(held, L({N(), I(8)}));
	EXPECT_EQ(held.depth(), 1);
	EXPECT_EQ(held_again, L({N()}));
	// The bound holds for keys as well: the too deep key becomes null, and its entry keeps the
	// value 2.
	EXPECT_EQ(held_map, M({{I(1), N()}, {N(), I(2)}}));
	// Three containers were cut above, but the message appears a single time.
	EXPECT_EQ(told, "ERROR: a list or map nested more than 1000 deep: what lies deeper is null there\n");
}

TEST(variant_depth, every_value_made_is_written_and_read_back_whole)
{
	// The deepest a value may be, a map inside, read back as the value written (no formula reads it).
	const variant deepest = wrapped(M({{S("k"), L({I(1), D(1500)})}}), max_value_depth - 2);
	// The map and the list inside it account for two levels, which is why only max_value_depth - 2
	// lists were wrapped around them.
	ASSERT_EQ(deepest.depth(), max_value_depth);
	std::string text;
	deepest.serialize_to_string(text);
	testing::internal::CaptureStderr();
	variant back;
	back.serialize_from_string(text);
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
	ASSERT_TRUE(back.is_list());
	EXPECT_EQ(back.depth(), max_value_depth);
	EXPECT_TRUE(back == deepest);
	EXPECT_EQ(back.string_cast(), deepest.string_cast());
}

TEST(variant_depth, a_chain_of_closures_is_freed_without_a_call_a_link)
{
	// Each function value's closure holds the one before: no depth bound holds this chain.
	bool first_destroyed = false;
	variant chain(new probe_callable({}, false, &first_destroyed));
	for (int i = 0; i != 300000; ++i) {
		game_logic::map_formula_callable* closure = new game_logic::map_formula_callable;
		// The new closure holds the previous function, and make_function below takes its own
		// reference to the closure. When held goes out of scope, chain is the only owner of
		// everything made so far.
		closure->add("before", chain);
		const variant held(closure);
		chain = make_function("before", {}, *closure);
	}
	EXPECT_FALSE(first_destroyed);
	// Drops the last reference to 300000 nested links. Freeing each from within the destructor of
	// the one before would nest that many calls and could exhaust the stack.
	chain = N();
	EXPECT_TRUE(first_destroyed);
}

TEST(variant_depth, comparing_follows_what_the_values_hold_not_their_elements_counted_out)
{
	// The old comparisons never ended on these: the test is ended, and failed, if they do not.
	alarm(60);
	// a and b are built separately, so they are equal in content but share no list; finding the
	// same payload on both sides cannot settle the comparison.
	const variant a = doubled(I(1), 200);
	const variant b = doubled(I(1), 200);
	const variant c = doubled(I(2), 200);
	EXPECT_TRUE(a == b);
	EXPECT_FALSE(a == c);
	EXPECT_TRUE(a <= b && b <= a);
	EXPECT_TRUE(a < c);
	EXPECT_FALSE(c <= a);
	// The maps have the large lists as key and as value, so comparing must avoid repeated work
	// through maps as well, with the keys and values exchanged between the two sides.
	const variant ma = doubled(M({{a, b}}), 100);
	const variant mb = doubled(M({{b, a}}), 100);
	EXPECT_TRUE(ma == mb);
	EXPECT_TRUE(ma <= mb && mb <= ma);
	std::map<variant, int> keys;
	keys[a] = 1;
	keys[b] = 2;
	keys[c] = 3;
	EXPECT_EQ(keys.size(), 2u);
	// b is equivalent to a and lands in its entry, overwriting 1 with 2; c has an entry of its
	// own.
	EXPECT_EQ(keys[a], 2);

	// Ordering compares each pair of elements once, not twice at each level.
	const variant deep_one = wrapped(I(1), max_value_depth);
	// Asking first whether a is less than b and then the reverse at each level would double the
	// work 1000 times over.
	const variant deep_two = wrapped(I(2), max_value_depth);
	EXPECT_TRUE(deep_one <= wrapped(I(1), max_value_depth));
	EXPECT_TRUE(deep_one < deep_two);
	EXPECT_FALSE(deep_two <= deep_one);
	// Cancels the timer; otherwise it would end the process during some later test.
	alarm(0);
}

// Past the elements compared before pairs are remembered, a pair is known alike by both of its values:
// a list met again beside another list is compared anew.
TEST(variant_depth, a_remembered_pair_is_known_by_both_its_values)
{
	std::vector<variant> items;
	for (int i = 0; i != 5000; ++i) {
		items.push_back(I(i));
	}
	const variant big(&items);
	std::vector<variant> changed = big.as_list();
	// Only the last of the 5000 elements differs, -1 against 4999, so a comparison has to go
	// through all the others before it finds out.
	changed.back() = I(-1);
	const variant other(&changed);
	const variant bigs = L({big, big, big});
	// The first two pairs are big against big and can be remembered as alike. The third sets big
	// beside other, and a memory that knew only big would wrongly call it alike too.
	const variant ending_other = L({big, big, other});
	EXPECT_FALSE(bigs == ending_other);
	EXPECT_FALSE(ending_other == bigs);
	// The difference lies in the third list, where -1 is less than 4999.
	EXPECT_TRUE(ending_other < bigs);
	EXPECT_FALSE(bigs <= ending_other);
	const std::map<variant, int> keys{{bigs, 1}, {ending_other, 2}};
	EXPECT_EQ(keys.size(), 2u);
}

class variant_fatal : public ::testing::Test {
protected:
	// In this style the child process starts the test program anew and runs the test up to its
	// death assertion, instead of continuing from a fork in a process that may have threads.
	void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(variant_fatal, type_errors_report_and_end_the_program)
{
	struct row {
		const char* name;
		std::function<void()> action;
		const char* report; // extended regular expression
	};
	// A report only has to be found somewhere in the output, so some rows give just the telling
	// part of it. Division looks at the divisor first: a string divided by 0.000 reports the zero,
	// and divided by 1.000 the wrong kind.
	const row rows[] = {
	    {"string as int", [] { (void)S("abc").as_int(); },
	     "ERROR: type error:  expected int but found string \\('abc'\\)\n"},
	    {"list as string", [] { (void)L({I(1)}).as_string(); },
	     "ERROR: type error:  expected string but found list \\(\\[1\\]\\)\n"},
	    {"int as object", [] { (void)I(3).as_callable(); }, "expected object but found int \\(3\\)"},
	    {"int division by zero", [] { (void)(I(7) / I(0)); }, "ERROR: divide by zero error\n"},
	    {"division by null", [] { (void)(I(7) / N()); }, "ERROR: divide by zero error\n"},
	    {"decimal division by zero", [] { (void)(I(1) / D(0)); }, "ERROR: divide by zero error\n"},
	    {"remainder by null", [] { (void)(I(1) % N()); }, "ERROR: divide by zero error\n"},
	    {"divisor tested first", [] { (void)(S("a") / D(0)); }, "ERROR: divide by zero error\n"},
	    {"string divided by decimal", [] { (void)(S("a") / D(1000)); }, "expected decimal but found string"},
	    {"int times list",
	     [] {
		     (void)(I(2) * L({I(1), I(2)}));
	     },
	     "ERROR: type error:  expected int but found list \\(\\[1, 2\\]\\)\n"},
	    {"map with a list",
	     [] {
		     (void)M({{S("a"), L({I(1), S("b")})}}).as_int();
	     },
	     "ERROR: type error:  expected int but found map \\(\\{'a'->\\[1, 'b'\\]\\}\\)\n"},
	    {"decimal times string", [] { (void)(D(2) * S("x")); }, "expected decimal but found string"},
	    {"string plus map", [] { (void)(S("n=") + M({})); }, "expected string but found map \\(\\{\\}\\)"},
	    {"list plus int", [] { (void)(L({}) + I(1)); }, "expected int but found list"},
	    {"int plus list", [] { (void)(I(1) + L({})); }, "expected int but found list"},
	    {"decimal below string", [] { (void)(D(1500) < S("a")); }, "expected decimal but found string"},
	    {"decimal equal to list", [] { (void)(L({}) == D(1)); }, "expected decimal but found list"},
	    {"index past the end",
	     [] {
		     (void)L({I(1), I(2)})[2];
	     },
	     "ERROR: invalid index\n"},
	    {"negative index",
	     [] {
		     (void)L({I(1), I(2)})[I(-1)];
	     },
	     "ERROR: invalid index\n"},
	    {"string index into list", [] { (void)L({I(1)})[S("x")]; }, "expected int but found string"},
	    {"index into null", [] { (void)N()[0]; }, "expected list but found null"},
	    {"count of a string", [] { (void)S("abc").num_elements(); },
	     "ERROR: type error:  expected a list or a map but found string \\('abc'\\)\n"},
	    {"key into int", [] { (void)I(1)[I(0)]; }, "expected a list or a map but found int \\(1\\)"},
	    // A value of megabytes is quoted by its start: the line ends within a few hundred characters.
	    {"a long list as int",
	     [] {
		     // Written out in full, a million elements would far exceed the 600 characters that
		     // the expression allows before the closing bracket, so this passes only if the quoted
		     // value is cut short.
		     std::vector<variant> v(1000000, I(7));
		     (void)variant(&v).as_int();
	     },
	     "expected int but found list \\(\\[7, 7, 7[^\n]{0,600}\\)\n"},
	    {"a long string counted", [] { (void)S(std::string(1000000, 'x')).num_elements(); },
	     "expected a list or a map but found string \\('xxx[^\n]{0,600}\\)\n"},
	    {"keys of a list", [] { (void)L({}).get_keys(); }, "expected map but found list"},
	    {"calling an int", [] { (void)I(5)(std::vector<variant>()); }, "expected function but found int"},
	    {"serialising a plain callable", [] { (void)text_of(variant(new probe_callable)); },
	     "CONTENTS \\{\\{\\{\\}\\}\\}\nERROR: Tried to serialize type which cannot be serialized\n"},
	};
	for (const row& r : rows) {
		SCOPED_TRACE(r.name);
		// The action runs in the child process only, so one row's exit does not stop the loop
		// here.
		EXPECT_EXIT(r.action(), ::testing::ExitedWithCode(1), r.report);
	}
}

TEST_F(variant_fatal, report_includes_the_formula_call_stack)
{
	// The frames are pushed in the child process alone, so there is nothing to pop here. The null
	// frame is left out of the report, which goes from FRAME 0 to FRAME 2.
	EXPECT_EXIT(
	    {
		    push_call_stack("outer + 1");
		    push_call_stack(nullptr);
		    push_call_stack("x / 0");
		    (void)(I(1) / I(0));
	    },
	    ::testing::ExitedWithCode(1), "ERROR: divide by zero error\n  FRAME 0: outer \\+ 1\n  FRAME 2: x / 0\n");
}

TEST_F(variant_fatal, report_ends_with_the_last_executed_formula)
{
	// Here the frames come from executing a real formula, so their number and text are left open;
	// what is fixed is that at least one precedes the FORMULA line with the source text.
	EXPECT_EXIT(
	    {
		    const variant vars(new probe_callable({{"x", I(1), 0}}));
		    const game_logic::formula f(zml::value("x + [1]"));
		    (void)f.execute(*vars.as_callable());
	    },
	    ::testing::ExitedWithCode(1), "ERROR: type error:  expected int but found list \\(\\[1\\]\\)\n(  FRAME [0-9]+: [^\n]*\n)+FORMULA: x \\+ \\[1\\]\n");
}

} // namespace
