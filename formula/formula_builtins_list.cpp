// Higher-order list and map built-ins: choose, sort, filter, find, transform, map, mapping and sum.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "formula/formula_builtins_internal.hpp"
#include "formula/formula_callable_utils.hpp"
#include "formula/map_formula_callable.hpp"

namespace game_logic
{
namespace builtins
{

namespace
{

// Each built-in here evaluates its first argument once in the caller's scope and then walks the
// resulting elements by index; mapping alone builds its object straight from argument pairs. Where
// a formula runs per element, it runs in a small scope object that answers the element's names
// first and passes other lookups on to the caller. These scopes hold the caller by plain reference
// or wrap it for one evaluation, so they are built and dropped within a single call. Results
// gather in a vector local to the call, and add_list_functions enters the built-ins in the table
// under their formula names.
typedef boost::intrusive_ptr<formula_callable> callable_ptr;

// The scope of transform: v, i, then the caller; "self" is the scope itself.
class transform_callable : public formula_callable
{
  public:
	// The caller is kept by reference, so this scope must not be used after the call that made it
	// returns.
	explicit transform_callable(const formula_callable& caller) : formula_callable(true), caller_(caller) {}
	// Must run before each evaluation: one scope object serves the whole list, and v and i are
	// simply overwritten.
	void set(const variant& v, int i)
	{
		v_ = v;
		i_ = variant(i);
	}
	variant get_value(const std::string& key) const override
	{
		if (key == "v") {
			return v_;
		} else if (key == "i") {
			return i_;
		}
		return caller_.query_value(key);
	}
	// Slots belong to the caller's layout; v and i can be reached by name only.
	variant get_value_by_slot(int slot) const override { return caller_.get_value_by_slot(slot); }

  private:
	const formula_callable& caller_;
	variant v_, i_;
};

// The scope and comparison of sort: a and b, then the caller.
class variant_comparator : public formula_callable
{
  public:
	variant_comparator(const expression_ptr& expr, const formula_callable& caller)
	    : formula_callable(false), expr_(expr), caller_(caller)
	{
	}
	// The object is both the comparison and the scope of the formula, so x and y are stored first
	// for the formula to find as a and b. A true answer means x goes before y: 'a > b' sorts in
	// descending order.
	bool operator()(const variant& x, const variant& y)
	{
		a_ = x;
		b_ = y;
		return expr_->evaluate(*this).as_bool();
	}
	void get_inputs(std::vector<formula_input>* inputs) const override { caller_.get_inputs(inputs); }
	variant get_value(const std::string& key) const override
	{
		// a and b are tested before the caller is asked, so they hide names of the same spelling
		// there.
		if (key == "a") {
			return a_;
		} else if (key == "b") {
			return b_;
		}
		return caller_.query_value(key);
	}
	variant get_value_by_slot(int slot) const override { return caller_.get_value_by_slot(slot); }

  private:
	expression_ptr expr_;
	const formula_callable& caller_;
	variant a_, b_;
};

// A merge sort that only ever reads and writes inside the list, whatever the
// comparison answers: a formula comparison need not be a strict weak order,
// and the standard sorts may run off the end of the range when it is not.
template <typename Less> void bounded_sort(std::vector<variant>& items, Less& before)
{
	const size_t n = items.size();
	// Nothing to compare, so an empty list or a single element never runs the comparison formula.
	if (n < 2) {
		return;
	}
	std::vector<variant> buffer(n);
	std::vector<variant>* from = &items;
	std::vector<variant>* to = &buffer;
	// Each pass merges neighbouring sorted runs of the given width into runs twice as long. Five
	// elements take passes of width 1, 2 and 4.
	for (size_t width = 1; width < n; width *= 2) {
		for (size_t lo = 0; lo < n; lo += 2 * width) {
			// Both ends are cut to n, so a last run may be short or empty. With n = 5 and width 2,
			// the block at 4 gets mid = hi = 5 and is just copied across.
			const size_t mid = std::min(lo + width, n);
			const size_t hi = std::min(lo + 2 * width, n);
			size_t i = lo, j = mid, k = lo;
			while (i < mid && j < hi) {
				// Take from the right only when it goes strictly before the left.
				if (before((*from)[j], (*from)[i])) {
					(*to)[k++] = (*from)[j++];
				} else {
					(*to)[k++] = (*from)[i++];
				}
			}
			while (i < mid) {
				(*to)[k++] = (*from)[i++];
			}
			while (j < hi) {
				(*to)[k++] = (*from)[j++];
			}
		}
		// The freshly written vector is the source of the next pass, which saves copying back
		// every time.
		std::swap(from, to);
	}
	// After an odd number of passes the result lies in the buffer: three passes for five elements
	// end there, two passes for four end in items.
	if (from != &items) {
		items.swap(buffer);
	}
}

struct natural_order {
	bool operator()(const variant& a, const variant& b) const { return a < b; }
};

// Returns the element with the highest score. Without a scoring formula each element gets a random
// score, which makes the choice random.
BUILTIN_FUNCTION(choose, 1, 2)
{
	const variant items = args()[0]->evaluate(variables);
	const int n = element_count(items);
	variant best_score;
	int best = -1;
	for (int k = 0; k != n; ++k) {
		const variant& element = items[k];
		variant score;
		if (args().size() == 2) {
			callable_ptr scope(new formula_variant_callable_with_backup(element, variables));
			score = args()[1]->evaluate(*scope);
		} else {
			score = variant(std::rand());
		}
		// The test for -1 takes the first element whatever its score is, even null. The strict
		// comparison keeps the earlier of equal scores: 3, 7, 7 chooses index 1. An empty list
		// leaves -1 and gives null.
		if (best == -1 || score > best_score) {
			best_score = score;
			best = k;
		}
	}
	return best == -1 ? variant() : items[best];
}

BUILTIN_FUNCTION(sort, 1, 2)
{
	const variant items = args()[0]->evaluate(variables);
	const int n = element_count(items);
	std::vector<variant> sorted;
	sorted.reserve(n);
	for (int k = 0; k != n; ++k) {
		sorted.push_back(items[k]);
	}
	if (args().size() == 1) {
		natural_order less;
		bounded_sort(sorted, less);
	} else {
		// The comparator is held by a counted pointer for the whole sort, because it is also the
		// callable that the formula is evaluated against. bounded_sort takes it by reference, so
		// no copy is made.
		boost::intrusive_ptr<variant_comparator> less(new variant_comparator(args()[1], variables));
		bounded_sort(sorted, *less);
	}
	return make_list(sorted);
}

// The scopes of filter and find with a chosen element name.
class named_scope
{
  public:
	named_scope(const formula_callable& variables, const std::string& name)
	    : named_(new map_formula_callable), name_(name), variables_(variables)
	{
		// The caller is also reachable as 'context', which helps when an element's own name hides
		// one of the caller's.
		named_->add("context", variant(&variables));
	}
	// Overwrites the named entry with this element, then layers the scopes: the chosen name and
	// 'context' in front, then the element itself, then the caller.
	variant evaluate(const expression_ptr& expr, const variant& element)
	{
		named_->add(name_, element);
		callable_ptr element_scope(new formula_variant_callable_with_backup(element, variables_));
		callable_ptr scope(new formula_callable_with_backup(*named_, *element_scope));
		return expr->evaluate(*scope);
	}

  private:
	boost::intrusive_ptr<map_formula_callable> named_;
	std::string name_;
	const formula_callable& variables_;
};

// Calls visit(k, element, condition) for each element until it returns false.
template <typename Visit>
void each_condition(const function_expression::args_list& args, const formula_callable& variables,
                    Visit visit)
{
	const variant items = args[0]->evaluate(variables);
	const int n = element_count(items);
	if (args.size() == 2) {
		for (int k = 0; k != n; ++k) {
			const variant& element = items[k];
			callable_ptr scope(new formula_variant_callable_with_backup(element, variables));
			if (!visit(element, args[1]->evaluate(*scope).as_bool())) {
				return;
			}
		}
		return;
	}
	// The name is evaluated once, in the caller's scope, and serves all elements.
	const variant name = args[1]->evaluate(variables);
	named_scope scope(variables, name.as_string());
	for (int k = 0; k != n; ++k) {
		const variant& element = items[k];
		if (!visit(element, scope.evaluate(args[2], element).as_bool())) {
			return;
		}
	}
}

BUILTIN_FUNCTION(filter, 2, 3)
{
	std::vector<variant> kept;
	each_condition(args(), variables, [&](const variant& element, bool keep) {
		if (keep) {
			kept.push_back(element);
		}
		return true;
	});
	return make_list(kept);
}

BUILTIN_FUNCTION(find, 2, 3)
{
	variant found;
	// Returning false ends the walk, so conditions after the first match are never evaluated. No
	// match leaves found null, the same answer as a matching null element.
	each_condition(args(), variables, [&](const variant& element, bool match) {
		if (match) {
			found = element;
			return false;
		}
		return true;
	});
	return found;
}

BUILTIN_FUNCTION(transform, 2, 2)
{
	const variant items = args()[0]->evaluate(variables);
	const int n = element_count(items);
	std::vector<variant> result;
	result.reserve(n);
	boost::intrusive_ptr<transform_callable> scope(new transform_callable(variables));
	for (int k = 0; k != n; ++k) {
		scope->set(items[k], k);
		result.push_back(args().back()->evaluate(*scope));
	}
	return make_list(result);
}

// With two arguments each element is itself the scope, backed by the caller. With three, the
// element is seen under the chosen name and its position as 'index'; its own members are then not
// names by themselves.
BUILTIN_FUNCTION(map, 2, 3)
{
	const variant items = args()[0]->evaluate(variables);
	std::vector<variant> result;
	if (args().size() == 2) {
		const int n = element_count(items);
		result.reserve(n);
		for (int k = 0; k != n; ++k) {
			callable_ptr scope(new formula_variant_callable_with_backup(items[k], variables));
			result.push_back(args().back()->evaluate(*scope));
		}
		return make_list(result);
	}
	result.reserve(element_count(items));
	boost::intrusive_ptr<map_formula_callable> named(new map_formula_callable);
	named->add("context", variant(&variables));
	const variant name = args()[1]->evaluate(variables);
	// Both references point at entries inside named, so assigning to them in the loop changes what
	// the scope answers without another lookup by name.
	variant& element_slot = named->get_or_add(name.as_string());
	variant& index_slot = named->get_or_add("index");
	index_slot = variant(0);
	callable_ptr scope(new formula_callable_with_backup(*named, variables));
	const int n = element_count(items);
	for (int k = 0; k < n; ++k) {
		element_slot = items[k];
		index_slot = variant(k);
		result.push_back(args().back()->evaluate(*scope));
	}
	return make_list(result);
}

BUILTIN_FUNCTION(mapping, -1, -1)
{
	boost::intrusive_ptr<map_formula_callable> result(new map_formula_callable);
	// Arguments are read as key, value pairs. The bound n + 1 leaves out a last key without a
	// value: of three arguments, the third is not evaluated.
	for (size_t n = 0; n + 1 < args().size(); n += 2) {
		// The variant stays in a local because name refers to the string inside it while the value
		// is evaluated.
		const variant key = args()[n]->evaluate(variables);
		const std::string& name = key.as_string();
		result->add(name, args()[n + 1]->evaluate(variables));
	}
	return variant(result.get());
}

// Adds from left to right, starting at 0 or at the second argument. Starting at 0 matters for
// strings: the first one joins behind the text of 0 unless a start value is given.
BUILTIN_FUNCTION(sum, 1, 2)
{
	variant total(0);
	const variant items = args()[0]->evaluate(variables);
	if (args().size() == 2) {
		total = args()[1]->evaluate(variables);
	}
	const int n = element_count(items);
	// Once the total is a string or a list, what follows joins one text or one
	// list in place, each piece as add_values would join it: a new total at every
	// piece would copy all joined so far, and a sum of many pieces would take the
	// square of its length.
	std::string text;
	std::vector<variant> elements;
	enum { as_values, as_text, as_list } joining = as_values;
	// Moves the text or list gathered so far back into total, so that add_values or the caller
	// sees the full sum. The gathering variables are emptied, ready for another run.
	const auto settle = [&] {
		if (joining == as_text) {
			total = variant(text);
			text = std::string();
		} else if (joining == as_list) {
			total = variant(&elements);
			elements = std::vector<variant>();
		}
		joining = as_values;
	};
	for (int k = 0; k != n; ++k) {
		const variant& item = items[k];
		if (joining == as_values && total.is_string() && !item.is_map()) {
			text = total.as_string();
			joining = as_text;
		} else if (joining == as_values && total.is_list() && item.is_list()) {
			elements = total.as_list();
			joining = as_list;
		}
		if (joining == as_text && !item.is_map()) {
			append_joined(text, item);
		} else if (joining == as_list && item.is_list()) {
			// The joined size is checked before the insert, so a list past the bound is refused
			// before it takes up memory.
			check_count(static_cast<std::int64_t>(elements.size()) + item.num_elements(), "joined list",
			            "elements", "a list may get from it");
			const std::vector<variant>& more = item.as_list();
			elements.insert(elements.end(), more.begin(), more.end());
		} else if (joining == as_list && item.is_null()) {
			// a list and null join as the list
		} else {
			// This piece cannot be joined in place, so the running total has to be complete before
			// the general addition. In value mode settle changes nothing.
			settle();
			total = add_values(total, item);
		}
	}
	settle();
	return total;
}

} // namespace

void add_list_functions(function_table& table)
{
	add<choose_function>(table, "choose");
	add<sort_function>(table, "sort");
	add<filter_function>(table, "filter");
	add<mapping_function>(table, "mapping");
	add<find_function>(table, "find");
	add<transform_function>(table, "transform");
	add<map_function>(table, "map");
	add<sum_function>(table, "sum");
}

} // namespace builtins
} // namespace game_logic
