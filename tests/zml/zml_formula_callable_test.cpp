// Saving objects that refer to each other and resolving the references when the save is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/variant.hpp"
#include "zml/zml_formula_callable.hpp"
#include "zml/zml_node.hpp"
#include "tests/core/support/variant_text.hpp"

namespace {

// An object with a name and a value that may hold references to others.
class saved_object : public game_logic::zml_serializable_formula_callable {
public:
	// Objects are counted by reference, so the tests create them with new and hold them in
	// saved_ptr.
	explicit saved_object(const std::string& name) : name_(name) {}

	// The references are turned to text in here, so an object held in refs_ may be met for the
	// first time while its owner is being written.
	zml::node_ptr serialize_to_zml() const override {
		zml::node_ptr n(new zml::node("character"));
		n->set_attr("name", zml::value(name_));
		std::string refs;
		refs_.serialize_to_string(refs);
		n->set_attr("refs", zml::value(refs));
		return n;
	}
	// This form appears when no serialization scope is active. Inside a scope the variant writes a
	// deserialize('...') reference in its place.
	void serialize_to_string(std::string& out) const override { out += "saved('" + name_ + "')"; }
	variant get_value(const std::string& key) const override {
		return key == "name" ? variant(name_) : variant();
	}

	// Left public so that a test can point one object at another after both exist.
	variant refs_;

private:
	std::string name_;
};

typedef boost::intrusive_ptr<saved_object> saved_ptr;

using test_support::text_of;

std::vector<std::string> child_names(const zml::node_ptr& n) {
	std::vector<std::string> names;
	for(const zml::node_ptr& child : n->children()) {
		names.push_back(child->attr("name").str());
	}
	return names;
}

// Builds the text expected for an object inside a scope. The id is looked up at the time of the
// call, so it must be called while the scope that wrote the text is still active.
std::string reference(const saved_ptr& obj) { return "deserialize('" + object_id_text(obj.get()) + "')"; }

// The same object is written three times, before, inside and after a scope, to show that the
// scope's lifetime alone switches the form.
TEST(zml_formula_callable, references_are_written_only_inside_a_scope) {
	const saved_ptr a(new saved_object("a"));
	EXPECT_FALSE(zml_formula_callable_serialization_scope::is_active());
	EXPECT_EQ(text_of(variant(a.get())), "saved('a')");
	{
		zml_formula_callable_serialization_scope scope;
		EXPECT_TRUE(zml_formula_callable_serialization_scope::is_active());
		EXPECT_EQ(text_of(variant(a.get())), reference(a));
	}
	EXPECT_FALSE(zml_formula_callable_serialization_scope::is_active());
	EXPECT_EQ(text_of(variant(a.get())), "saved('a')");
}

// The ids count the objects in the order they are met, so that they depend on the document alone and
// never on where its objects lie in memory.
TEST(zml_formula_callable, required_objects_are_written_once_in_the_order_met_unless_registered) {
	std::vector<saved_ptr> objs;
	for(const char* name : {"p", "q", "r", "s"}) {
		objs.push_back(saved_ptr(new saved_object(name)));
	}
	zml_formula_callable_serialization_scope scope;
	EXPECT_TRUE(scope.write_objects()->children().empty());
	EXPECT_EQ(scope.write_objects()->name(), "serialized_objects");

	// s is written by the caller itself; the others are referred to, r twice.
	zml::node_ptr own(new zml::node("character"));
	// Registering gives the node its _addr and marks the object as written by the caller. It also
	// makes s the first object met, which is why it gets 0x1 although it stands third in the list
	// below.
	zml_formula_callable_serialization_scope::register_serialized_object(objs[3], own);
	EXPECT_EQ(own->attr("_addr").str(), object_id_text(objs[3].get()));
	EXPECT_EQ(own->attr("_addr").line(), -1);
	// The order met is r, p, s, r, q. As s already has 1, r gets 2, p gets 3 and q gets 4, and the
	// second r reuses 2.
	std::vector<variant> values = {variant(objs[2].get()), variant(objs[0].get()), variant(objs[3].get()),
	                               variant(objs[2].get()), variant(objs[1].get())};
	const std::string text = text_of(variant(&values));
	EXPECT_EQ(text, "[" + reference(objs[2]) + "," + reference(objs[0]) + "," + reference(objs[3]) + "," +
	                    reference(objs[2]) + "," + reference(objs[1]) + "]");

	EXPECT_EQ(own->attr("_addr").str(), "0x1") << "met first";
	const struct {
		const char* name;
		const char* id;
	} expected[] = {{"r", "0x2"}, {"p", "0x3"}, {"q", "0x4"}};
	// Three nodes for five references: r is written once, and s is left out because its own node
	// was registered above.
	const zml::node_ptr written = scope.write_objects();
	ASSERT_EQ(written->children().size(), 3u);
	for(std::size_t i = 0; i != 3; ++i) {
		EXPECT_EQ(written->children()[i]->attr("name").str(), expected[i].name);
		EXPECT_EQ(written->children()[i]->attr("_addr").str(), expected[i].id);
		// Asking for an id again must not use up a new number, even after the objects have been
		// written.
		EXPECT_EQ(object_id_text(objs[0].get()), "0x3") << "an object keeps its id in the scope";
	}
	EXPECT_EQ(text, "[deserialize('0x2'),deserialize('0x3'),deserialize('0x1'),deserialize('0x2'),"
	                "deserialize('0x4')]");
}

TEST(zml_formula_callable, an_object_first_required_while_writing_is_written_too) {
	// Whichever of the two sorts first, the one only the other refers to is written.
	for(int order = 0; order != 2; ++order) {
		// Two fresh objects in each round, with one reference from outer to inner.
		const saved_ptr x(new saved_object("x")), y(new saved_object("y"));
		// std::less gives a total order even for pointers to unrelated objects, which a plain <
		// does not promise.
		const bool x_first = std::less<const void*>()(x.get(), y.get());
		// Round 0 makes the object at the lower address the outer one and round 1 the higher. If y
		// lies lower, x_first is false, so round 0 compares false with true and picks y.
		const saved_ptr& outer = (x_first == (order == 0)) ? x : y;
		const saved_ptr& inner = outer == x ? y : x;
		outer->refs_ = variant(inner.get());
		zml_formula_callable_serialization_scope scope;
		// The text is thrown away; the call matters because it makes the scope require outer.
		// Inner is not met until write_objects() serializes outer, so the writing must go on until
		// no newly required object is left.
		text_of(variant(outer.get()));
		std::vector<std::string> names = child_names(scope.write_objects());
		// Sorted because the test asks which objects are written, not in what order.
		std::sort(names.begin(), names.end());
		EXPECT_EQ(names, (std::vector<std::string>{"x", "y"})) << "order " << order;
		outer->refs_ = variant();
	}
}

TEST(zml_formula_callable, nested_scopes_keep_their_own_records) {
	const saved_ptr a(new saved_object("a")), b(new saved_object("b"));
	zml_formula_callable_serialization_scope outer;
	text_of(variant(a.get()));
	{
		zml_formula_callable_serialization_scope inner;
		// The innermost scope takes the record: b goes to inner, and outer still knows a alone
		// when inner has ended.
		text_of(variant(b.get()));
		EXPECT_EQ(child_names(inner.write_objects()), std::vector<std::string>{"b"});
	}
	EXPECT_EQ(child_names(outer.write_objects()), std::vector<std::string>{"a"});
	// Outer is the active scope again, and objects required after its first write_objects() are
	// included in the next one, giving two.
	text_of(variant(b.get()));
	EXPECT_EQ(child_names(outer.write_objects()).size(), 2u);
}

TEST(zml_formula_callable, a_read_scope_resolves_every_placeholder) {
	const saved_ptr a(new saved_object("a"));
	std::string saved, id;
	{
		zml_formula_callable_serialization_scope scope;
		// The object appears twice round a plain number, to show that both references lead to one
		// object and that other values pass through unchanged.
		std::vector<variant> values = {variant(a.get()), variant(7), variant(a.get())};
		saved = text_of(variant(&values));
		// The id must be taken while the scope is active, since the number belongs to the scope.
		// Outside it the text would be made from the address and would not match the saved one.
		id = object_id_text(a.get());
	}
	// No object is registered under this id, so its placeholder has nothing to resolve to.
	const std::string missing = "[deserialize('0x12345')]";

	// Declared outside the read scope because the placeholders are replaced when that scope ends,
	// and the results are checked after it.
	variant loaded, unresolved;
	{
		zml_formula_callable_read_scope scope;
		loaded.serialize_from_string(saved);
		unresolved.serialize_from_string(missing);
		ASSERT_TRUE(loaded.is_list());
		// Until the scope ends the element is a placeholder, not a callable, so it must not be
		// used as an object yet.
		EXPECT_TRUE(loaded[0u].is_object_loading());
		// The object comes back as a new one, registered under the saved id.
		const saved_ptr copy(new saved_object("a again"));
		// Registration comes after the text was read. The order does not matter to the references,
		// as they are resolved at the end of the scope.
		zml_formula_callable_read_scope::add_serialized_object(parse_object_id(id), copy);
		EXPECT_EQ(zml_formula_callable_read_scope::get_serialized_object(parse_object_id(id)),
		          game_logic::formula_callable_ptr(copy));
		// An unknown id gives a null pointer rather than an error.
		EXPECT_FALSE(zml_formula_callable_read_scope::get_serialized_object(99));
	}
	ASSERT_TRUE(loaded[0u].is_callable());
	EXPECT_EQ(loaded[0u].as_callable()->query_value("name").as_string(), "a again");
	// Both references resolve to the same object, so identity survives saving and loading.
	EXPECT_EQ(loaded[0u].as_callable(), loaded[2u].as_callable());
	EXPECT_EQ(loaded[1u].as_int(), 7);
	// A reference that was never registered ends as null and does not stay a placeholder.
	EXPECT_TRUE(unresolved[0u].is_null());
	// The registered objects go with the scope: the same id that was found inside it finds nothing
	// now.
	EXPECT_FALSE(zml_formula_callable_read_scope::get_serialized_object(parse_object_id(id)));
}

TEST(zml_formula_callable, ids_parse_from_their_text) {
	const struct {
		const char* text;
		variant::object_id id;
	} cases[] = {{"0x10", 16}, {"ff", 255}, {"  0x7ffe00000001", 0x7ffe00000001LL}, {"zz", 0}};
	// The text is read as hexadecimal with or without 0x, and leading blanks are skipped. An id
	// may need more than 32 bits, and text that is no number gives 0.
	for(const auto& c : cases) {
		EXPECT_EQ(parse_object_id(c.text), c.id) << c.text;
	}
	int a = 0, b = 0;
	EXPECT_NE(object_id_text(&a), object_id_text(&b));
	// With no scope active the id is the address itself, and the text reads back to exactly that
	// number.
	EXPECT_EQ(parse_object_id(object_id_text(&a)), static_cast<variant::object_id>(reinterpret_cast<std::uintptr_t>(&a)));
}

TEST(zml_formula_callable_death, requiring_without_a_scope_is_fatal) {
	const saved_ptr a(new saved_object("a"));
	// The statement runs in a child process, so the abort does not end the test program. The
	// expected message is a regular expression, hence the escaped parentheses.
	EXPECT_DEATH(zml_formula_callable_serialization_scope::require_serialized_object(a),
	             "require_serialized_object\\(\\) called when there is no zml_formula_callable_serialization_scope");
}

}  // namespace
