// Evaluation of the formula's non-operator nodes: names, literals, strings with substitutions, lists, maps,
// access, where, lambdas.
#include <algorithm>
#include <iostream>

#include <boost/container/small_vector.hpp>

#include "core/i18n.hpp"
#include "formula/formula.hpp"
#include "formula/formula_builtins_internal.hpp"
#include "formula/formula_callable_definition.hpp"
#include "formula/formula_constants.hpp"
#include "formula/formula_function.hpp"
#include "formula/formula_internal.hpp"
#include "formula/map_formula_callable.hpp"

namespace game_logic
{

// Turns a parsed formula tree into values: a node evaluates its children against the scope it is
// given and combines the results. Names are read from that scope, a dot makes its left value the
// scope of its right side, and a where body runs in a scope that answers for the bindings and
// passes other names to the one below. Constant lookup, string splitting and the where table are
// done once, in constructors, so an execution changes nothing in these nodes; computed bindings
// are cached in the where scope, which owns the scope below it only when a function value might
// outlive the evaluation.
formula_expression::~formula_expression() {}
bool formula_expression::is_identifier(std::string*) const
{
	return false;
}
// A null variant stands for no fixed text; string_expression answers with its text when it has no
// substitutions.
variant formula_expression::literal_string() const
{
	return variant();
}
// Null means there is no better node to put in this one's place.
expression_ptr formula_expression::optimize() const
{
	return expression_ptr();
}
bool formula_expression::get_constant(variant&) const
{
	return false;
}
const formula_callable_definition* formula_expression::get_type_definition() const
{
	return nullptr;
}
// Names and dot expressions override this to give the object a member belongs to; other nodes of
// this module have no such object and end here.
variant formula_expression::evaluate_member_owner(const formula_callable&, std::string&) const
{
	throw not_a_member_target();
}

namespace internal
{

namespace
{

// The object that a bare name is a member of: the scope itself when it can stand as self,
// otherwise whatever the scope answers for "self".
variant owner_self(const formula_callable& variables)
{
	if (variables.has_self()) {
		return variant(&variables);
	}
	return variables.get_value("self");
}

// Null at either step, no definition or no entry for the slot, gives null: the type is unknown.
const formula_callable_definition* entry_type(const formula_callable_definition* def, int slot)
{
	if (def == nullptr) {
		return nullptr;
	}
	const formula_callable_definition::entry* e = def->get_entry(slot);
	return e == nullptr ? nullptr : e->type_definition;
}

// The list a "." reads from: size, empty, first and last.
class list_callable : public formula_callable
{
  public:
	explicit list_callable(const variant& list) : formula_callable(false), list_(list) {}
	void get_inputs(std::vector<formula_input>* inputs) const override
	{
		for (const char* name : {"size", "empty", "first", "last"}) {
			inputs->push_back(formula_input(name, FORMULA_READ_WRITE));
		}
	}
	variant get_value(const std::string& key) const override
	{
		// The count is taken first because first and last must not index an empty list; they give
		// null there, as does a key that is none of the four.
		const int n = list_.num_elements();
		if (key == "size") {
			return variant(n);
		} else if (key == "empty") {
			return variant(n == 0 ? 1 : 0);
		} else if (key == "first") {
			return n == 0 ? variant() : list_[0];
		} else if (key == "last") {
			return n == 0 ? variant() : list_[n - 1];
		}
		return variant();
	}

  private:
	variant list_;
};

// The scope of one execution of a where node: bindings computed lazily, once,
// in the scope the where was evaluated in; a constant one is its value.
class where_scope : public formula_callable
{
  public:
	where_scope(const formula_callable& base, const where_table& table)
	    : formula_callable(false), base_(base), table_(table)
	{
	}
	void get_inputs(std::vector<formula_input>* inputs) const override
	{
		for (const where_binding& b : table_.entries) {
			inputs->push_back(formula_input(*b.name, FORMULA_READ_ONLY));
		}
	}
	variant get_value(const std::string& key) const override
	{
		const where_binding* const b = find_binding(key);
		if (b == nullptr) {
			// Bindings are searched before the base, so a binding hides an outer variable of the
			// same name.
			return base_.query_value(key);
		}
		if (b->is_constant) {
			return b->constant;
		}
		return computed(*b);
	}
	// Slots are numbered by the base's definition, so they go straight through; a read compiled to
	// a slot never looks at the bindings.
	variant get_value_by_slot(int slot) const override { return base_.get_value_by_slot(slot); }

  private:
	// The binding of that name, or null. A clause binds a few short names:
	// compared in place, one by one.
	const where_binding* find_binding(const std::string& key) const
	{
		const std::vector<where_binding>& entries = table_.entries;
		// Up to eight entries are scanned in place; from nine on a binary search takes over. Both
		// must find the same entry for a key.
		if (entries.size() > 8) {
			return find_among_many(key);
		}
		const std::size_t size = key.size();
		for (const where_binding& b : entries) {
			const std::string& name = *b.name;
			// Lengths are compared first, so the character loop below can index both strings up to
			// the same size.
			if (name.size() != size) {
				continue;
			}
			std::size_t n = 0;
			while (n != size && name[n] == key[n]) {
				++n;
			}
			if (n == size) {
				return &b;
			}
		}
		return nullptr;
	}

	// Out of line, as is computed: the usual read needs neither.
	__attribute__((noinline)) const where_binding* find_among_many(const std::string& key) const
	{
		const std::vector<where_binding>& entries = table_.entries;
		// The binary search relies on the entries being in name order, which they are because
		// make_where_table walks a std::map keyed by name.
		const auto i = std::lower_bound(entries.begin(), entries.end(), key,
		                                [](const where_binding& b, const std::string& k) { return *b.name < k; });
		return i != entries.end() && *i->name == key ? &*i : nullptr;
	}

	// The binding's value, computed on its first read in this scope.
	__attribute__((noinline)) variant computed(const where_binding& b) const
	{
		for (const auto& r : results_) {
			// Entries are recognised by address, which works because the table's vector is not
			// changed once a scope refers to it.
			if (r.first == &b) {
				return r.second;
			}
		}
		// Evaluated in base_, not in this scope, so bindings do not see each other: in "y where x
		// = 1, y = x" the x that y reads is the one outside the clause.
		variant value = b.expression->evaluate(base_);
		// Stored only after the evaluation succeeds; if it throws, nothing is cached and a later
		// read evaluates again.
		results_.emplace_back(&b, value);
		return value;
	}

	// Both are plain references: whoever creates the scope must keep the base and the table alive
	// as long as it is used.
	const formula_callable& base_;
	const where_table& table_;
	// The bindings read so far; a clause has few, so no allocation for them.
	mutable boost::container::small_vector<std::pair<const where_binding*, variant>, 4> results_;
};

// A where scope that function values made in the body may close over: it
// keeps its bindings and its base alive for as long as they hold it.
class counted_where_scope : public where_scope
{
  public:
	counted_where_scope(const formula_callable& base, const where_table_ptr& table)
	    : where_scope(base, *table), base_holder_(hold_if_counted(base)), table_holder_(table)
	{
		// base_holder_: a function value made in the body closes over this
		// scope and may be returned past the evaluation that lent the base.
	}

  private:
	const_formula_callable_ptr base_holder_;
	where_table_ptr table_holder_;
};

// A where scope on the evaluation's stack, for a body that cannot keep it.
// Its count starts at one, which nothing releases, so no holder can free it.
class stack_where_scope : public where_scope
{
  public:
	stack_where_scope(const formula_callable& base, const where_table& table) : where_scope(base, table)
	{
		add_ref();
	}
	~stack_where_scope() override
	{
		ASSERT_LOG(refcount() == 1, "a where scope on the stack was kept past its evaluation");
	}
};

where_table_ptr make_where_table(const where_bindings_ptr& bindings)
{
	const boost::shared_ptr<where_table> table(new where_table);
	// The entries point at the map's keys and expressions, so the table shares ownership of the
	// map; it must not lose entries afterwards.
	table->bindings = bindings;
	table->entries.reserve(bindings->size());
	for (const where_bindings::value_type& b : *bindings) {
		where_binding entry{&b.first, b.second.get(), false, variant()};
		// get_constant fills entry.constant when it succeeds; such a binding is then answered
		// without any evaluation or cache entry.
		entry.is_constant = b.second->get_constant(entry.constant);
		table->entries.push_back(entry);
	}
	return table;
}

} // namespace

bool identifier_expression::is_identifier(std::string* id) const
{
	if (id) {
		*id = id_;
	}
	return true;
}

// When the definition knows the name, the lookup by name is replaced with a read by slot number;
// -1 means it does not, and the name is looked up at run time.
expression_ptr identifier_expression::optimize() const
{
	if (definition_ != nullptr) {
		const int slot = definition_->get_slot(id_);
		if (slot != -1) {
			return expression_ptr(new slot_identifier_expression(slot, id_, definition_));
		}
	}
	return expression_ptr();
}

const formula_callable_definition* identifier_expression::get_type_definition() const
{
	if (definition_ == nullptr) {
		return nullptr;
	}
	return entry_type(definition_, definition_->get_slot(id_));
}

variant identifier_expression::evaluate_member_owner(const formula_callable& variables, std::string& id) const
{
	id = id_;
	return owner_self(variables);
}

variant identifier_expression::execute(const formula_callable& variables) const
{
	return variables.query_value(id_);
}

bool slot_identifier_expression::is_identifier(std::string* id) const
{
	if (id) {
		*id = id_;
	}
	return true;
}

const formula_callable_definition* slot_identifier_expression::get_type_definition() const
{
	return entry_type(definition_, slot_);
}

variant slot_identifier_expression::evaluate_member_owner(const formula_callable& variables,
                                                          std::string& id) const
{
	id = id_;
	return owner_self(variables);
}

// The slot number came from definition_, so the scope passed in must number its slots as that
// definition does.
variant slot_identifier_expression::execute(const formula_callable& variables) const
{
	return variables.get_value_by_slot(slot_);
}

// The constant is looked up once, here; executing the node only hands back the stored value.
const_identifier_expression::const_identifier_expression(const std::string& id)
    : formula_expression("_const_id"), v_(game_logic::get_constant(id))
{
}

string_expression::string_expression(std::string str, bool translate) : formula_expression("_string")
{
	// In this mode the text is kept as written, braces and tabs included, and no substitutions are
	// made; a translatable string keeps its tildes.
	if (string_literal_mode()) {
		v_ = variant(translate ? "~" + str + "~" : str);
		return;
	}
	for (size_t pos = str.find("\\n"); pos != std::string::npos; pos = str.find("\\n", pos)) {
		str.replace(pos, 2, "\n");
	}
	std::string without_tabs;
	without_tabs.reserve(str.size());
	for (char c : str) {
		if (c != '\t') {
			without_tabs += c;
		}
	}
	str.swap(without_tabs);
	// Translation comes before the braces are cut out, so the text looked up still contains its
	// substitutions, and a translation may place them elsewhere.
	if (translate) {
		str = i18n::translate(str);
	}
	for (;;) {
		const size_t open = str.find('{');
		if (open == std::string::npos) {
			break;
		}
		// The first closing brace ends the calculation, so it cannot contain one itself. An
		// opening brace without a closing one stays as text.
		const size_t close = str.find('}', open);
		if (close == std::string::npos) {
			break;
		}
		substitution sub;
		// The position counts in the text with this and all earlier substitutions removed:
		// "a{x}b{y}c" becomes "abc" with x at 1 and y at 2.
		sub.pos = static_cast<int>(open);
		sub.calculation.reset(new formula(zml::value(str.substr(open + 1, close - open - 1))));
		str.erase(open, close - open + 1);
		subs_.push_back(sub);
	}
	// Execution inserts from the last position to the first, so an insertion never shifts a
	// position still to come. With x = 1 and y = 2, "abc" becomes "ab2c", then "a1b2c".
	std::reverse(subs_.begin(), subs_.end());
	v_ = variant(str);
}

variant string_expression::literal_string() const
{
	return subs_.empty() ? v_ : variant();
}

variant string_expression::execute(const formula_callable& variables) const
{
	if (subs_.empty()) {
		return v_;
	}
	std::string text = v_.as_string();
	std::string part;
	for (const substitution& sub : subs_) {
		part.clear();
		// Held as a joined string is: a substitution of the text itself would double it.
		const std::size_t room = static_cast<std::size_t>(builtins::max_range_length) -
		                         std::min(text.size(), static_cast<std::size_t>(builtins::max_range_length));
		if (!sub.calculation->execute(variables).string_cast_within(part, room)) {
			builtins::refuse_past_bound("a string with substitutions holds", "characters",
			                            "a string may get from it");
		}
		text.insert(sub.pos, part);
	}
	return variant(text);
}

variant list_expression::static_evaluate(const formula_callable& variables) const
{
	std::vector<variant> items;
	items.reserve(items_.size());
	for (const expression_ptr& item : items_) {
		items.push_back(item->evaluate(variables));
	}
	// Made whole, so that its depth is counted and held.
	return variant(&items);
}

variant map_expression::execute(const formula_callable& variables) const
{
	std::map<variant, variant> m;
	// Items alternate key and value. For a repeated key both values are evaluated and the later
	// one stays.
	for (size_t i = 0; i + 1 < items_.size(); i += 2) {
		variant key = items_[i]->evaluate(variables);
		variant value = items_[i + 1]->evaluate(variables);
		m[key] = value;
	}
	return variant(&m);
}

const formula_callable_definition* dot_expression::get_type_definition() const
{
	return right_->get_type_definition();
}

variant dot_expression::evaluate_member_owner(const formula_callable& variables, std::string& id) const
{
	variant left = left_->evaluate(variables);
	// For a plain name on the right, the left value is the owner, whatever its type. Anything else
	// needs a callable on the left, in which the right side finds its own owner.
	if (dynamic_cast<const identifier_expression*>(right_.get()) != nullptr) {
		right_->is_identifier(&id);
		return left;
	}
	left.must_be(variant::TYPE_CALLABLE);
	push_call_stack(right_->str().c_str());
	try {
		variant result = right_->evaluate_member_owner(*left.as_callable(), id);
		pop_call_stack();
		return result;
	} catch (...) {
		// The pushed entry must come off on the throwing path too, or the call stack would stay
		// one level too deep.
		pop_call_stack();
		throw;
	}
}

variant dot_expression::execute(const formula_callable& variables) const
{
	// Held until the right side has been evaluated, since that reads through a pointer taken from
	// this value.
	const variant left = left_->evaluate(variables);
	if (left.is_callable()) {
		return right_->evaluate(*left.as_callable());
	} else if (left.is_list()) {
		boost::intrusive_ptr<list_callable> scope(new list_callable(left));
		return right_->evaluate(*scope);
	} else if (left.is_map()) {
		// On a map the right side is not evaluated: its text is the key, so m.hp reads m["hp"].
		return left[variant(right_->str())];
	}
	// Any other value is returned unchanged, so a member read on null gives null.
	return left;
}

variant square_bracket_expression::execute(const formula_callable& variables) const
{
	const variant left = left_->evaluate(variables);
	const variant key = key_->evaluate(variables);
	if (left.is_list() || left.is_map()) {
		return left[key];
	}
	// formula_error carries no text, so the place and the message must be printed before the
	// throw.
	print_last_executed_formula();
	std::cerr << "illegal usage of operator []: called on " << left.to_debug_string()
	          << " value: " << left_->str() << "'\n";
	throw formula_error();
}

variant slice_square_bracket_expression::execute(const formula_callable& variables) const
{
	const variant left = left_->evaluate(variables);
	unsigned int begin_index = 0;
	unsigned int end_index = 0;
	if (start_) {
		begin_index = static_cast<unsigned int>(start_->evaluate(variables).as_int());
		// Size + 1 is the divisor because the size itself is a valid bound, and it is never zero
		// for an empty list. With five elements, 5 stays 5 and 6 becomes 0.
		begin_index %= static_cast<unsigned int>(left.num_elements()) + 1;
	}
	if (end_) {
		end_index = static_cast<unsigned int>(end_->evaluate(variables).as_int());
		end_index %= static_cast<unsigned int>(left.num_elements()) + 1;
	} else {
		end_index = static_cast<unsigned int>(left.num_elements());
	}
	if (!left.is_list()) {
		std::cerr << "illegal usage of operator [:]'\n";
		throw formula_error();
	}
	// An end before the start gives null, but equal bounds give an empty list: of five elements,
	// [1:3] is elements 1 and 2, [2:2] is empty and [3:1] is null.
	if (left.num_elements() == 0 || static_cast<int>(end_index) < static_cast<int>(begin_index)) {
		return variant();
	}
	std::vector<variant> items;
	items.reserve(end_index - begin_index);
	for (unsigned int n = begin_index; n < end_index; ++n) {
		items.push_back(left[n]);
	}
	return variant(&items);
}

variant function_call_expression::execute(const formula_callable& variables) const
{
	const variant fn = fn_->evaluate(variables);
	std::vector<variant> args;
	args.reserve(args_.size());
	// Arguments are evaluated left to right, after the function expression and before the check
	// that it is a function.
	for (const expression_ptr& arg : args_) {
		args.push_back(arg->evaluate(variables));
	}
	if (!fn.is_function()) {
		std::cerr << "ERROR: " << fn_->str() << " IS NOT A VALID FUNCTION\n";
	}
	return fn(args);
}

variant function_list_expression::execute(const formula_callable&) const
{
	std::vector<variant> names;
	for (const std::string& name : builtin_function_names()) {
		names.push_back(variant(name));
	}
	// The table's names follow the built-in ones, and a name found in both is listed twice.
	if (symbols_ != nullptr) {
		for (const std::string& name : symbols_->function_names()) {
			names.push_back(variant(name));
		}
	}
	return variant(&names);
}

where_expression::where_expression(const expression_ptr& body, const where_bindings_ptr& bindings,
                                   bool body_may_keep_scope)
    : formula_expression("_where"), body_(body), table_(make_where_table(bindings)),
      body_may_keep_scope_(body_may_keep_scope)
{
}

variant where_expression::execute(const formula_callable& variables) const
{
	// The flag must be true whenever the body can leave a holder behind: a stack scope ends with
	// this call, and its destructor asserts that nobody still holds it.
	if (!body_may_keep_scope_) {
		const stack_where_scope scope(variables, *table_);
		return body_->evaluate(scope);
	}
	boost::intrusive_ptr<counted_where_scope> scope(new counted_where_scope(variables, table_));
	return body_->evaluate(*scope);
}

variant lambda_function_expression::execute(const formula_callable& variables) const
{
	// The function value closes over the current scope, which is why a where body that makes one
	// needs the counted scope.
	return variant(body_, body_->function_args(), variables);
}

} // namespace internal

} // namespace game_logic
