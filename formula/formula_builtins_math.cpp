// Control built-ins (if, switch, query, dir) and the mathematical built-ins with their exact single-precision
// steps.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>

#include "formula/formula_builtins_internal.hpp"
#include "formula/formula_internal.hpp"

namespace game_logic
{
namespace builtins
{

namespace
{

// ---- control ----

class if_function : public function_expression
{
  public:
	// Takes a condition, a result and an optional alternative.
	explicit if_function(const args_list& args) : function_expression("if", args, 2, 3) {}

	variant execute(const formula_callable& variables) const override
	{
		// The truth value becomes an argument index, 1 or 2. With two arguments and a false
		// condition, 2 is not below size 2 and the answer is null. The branch not chosen is never
		// evaluated.
		const size_t branch = args()[0]->evaluate(variables).as_bool() ? 1 : 2;
		if (branch < args().size()) {
			return args()[branch]->evaluate(variables);
		}
		return variant();
	}

	// A constant condition leaves the chosen branch itself in the tree.
	expression_ptr optimize() const override
	{
		variant condition;
		// An empty pointer tells that there is no replacement, as the condition is only known at
		// evaluation.
		if (!args()[0]->get_constant(condition)) {
			return expression_ptr();
		}
		if (condition.as_bool()) {
			return args()[1];
		}
		if (args().size() == 3) {
			return args()[2];
		}
		// A false constant condition without an alternative becomes a constant null, the same
		// value that execute would give.
		return expression_ptr(new variant_expression(variant()));
	}
};

// Arguments are a value, then pairs of case and result, then perhaps a default. Cases are
// evaluated in order up to the first equal one, and only its result is evaluated.
BUILTIN_FUNCTION(switch, 3, -1)
{
	const variant value = args()[0]->evaluate(variables);
	const size_t n = args().size();
	for (size_t i = 1; i + 1 < n; i += 2) {
		if (args()[i]->evaluate(variables) == value) {
			return args()[i + 1]->evaluate(variables);
		}
	}
	// An even count means one argument is left after the value and the pairs, and that is the
	// default. Four arguments are value, case, result, default; with five, both pairs are complete
	// and no match gives null.
	if (n % 2 == 0) {
		return args()[n - 1]->evaluate(variables);
	}
	return variant();
}

BUILTIN_FUNCTION(query, 2, 2)
{
	const variant object = args()[0]->evaluate(variables);
	const variant key = args()[1]->evaluate(variables);
	// The kind is checked before as_callable is used, but after both arguments have been
	// evaluated.
	object.must_be(variant::TYPE_OBJECT);
	return object.as_callable()->query_value(key.as_string());
}

// Asks the object for its inputs and returns just their names, in the order the object lists them.
BUILTIN_FUNCTION(dir, 1, 1)
{
	const variant object = args()[0]->evaluate(variables);
	object.must_be(variant::TYPE_OBJECT);
	std::vector<formula_input> inputs;
	object.as_callable()->get_inputs(&inputs);
	std::vector<variant> names;
	names.reserve(inputs.size());
	for (const formula_input& input : inputs) {
		names.push_back(variant(input.name));
	}
	return make_list(names);
}

// ---- mathematics ----

const float milli = 0.001f;
const float degrees_to_radians = 0.017453292f;
const float radians_to_degrees = 57.29578f;
// Turns radians straight into thousandths of a degree, the raw unit of a decimal: asin(1) is about
// 1.5708, which gives raw 90000, or 90.000.
const double inverse_factor = 1000.0 * static_cast<double>(radians_to_degrees);
// One full turn spread over 1000 steps.
const double wave_factor = 0.006283185307178;

// Truncates toward zero into 32 bits, saturating; not-a-number gives the minimum.
std::int32_t saturate(double v)
{
	// Not-a-number fails both comparisons below and would reach the cast, which is undefined for
	// it, so it is sorted out first.
	if (std::isnan(v)) {
		return INT_MIN;
	}
	if (v >= 2147483647.0) {
		return INT_MAX;
	}
	if (v <= -2147483648.0) {
		return INT_MIN;
	}
	return static_cast<std::int32_t>(v);
}

// Keeps the low 32 bits of a 64-bit result: 2147483648 comes out as -2147483648.
int wrap(std::int64_t v)
{
	return static_cast<int>(static_cast<std::uint32_t>(v));
}

// raw counts thousandths and any fraction beyond them is cut off, not rounded: 1500.9 becomes
// 1.500 and -1500.9 becomes -1.500.
variant raw_decimal(double raw)
{
	return variant(decimal::from_raw_value(saturate(raw)));
}

// The decimal view of a value as a single-precision number.
float to_single(const variant& v)
{
	if (v.is_null()) {
		return 0.0f;
	}
	return static_cast<float>(v.as_decimal().value()) * milli;
}

BUILTIN_FUNCTION(abs, 1, 1)
{
	// Widened to 64 bits so that negating the smallest 32-bit integer does not overflow; wrap then
	// folds that one result back to the same negative number.
	const std::int64_t n = args()[0]->evaluate(variables).as_int();
	return variant(wrap(n < 0 ? -n : n));
}

BUILTIN_FUNCTION(sign, 1, 1)
{
	// Zero counts as positive here and gives 1.
	return variant(args()[0]->evaluate(variables).as_int() < 0 ? -1 : 1);
}

// min and max: numbers and the elements of lists are candidates; the first
// of equal candidates wins and keeps its kind.
template <bool Greatest>
variant extreme(const function_expression::args_list& args, const formula_callable& variables)
{
	variant result;
	bool found = false;
	// The found flag is needed because result starts as null, which must not take part in the
	// comparison.
	auto consider = [&](const variant& candidate) {
		if (!found || (Greatest ? candidate > result : candidate < result)) {
			result = candidate;
			found = true;
		}
	};
	for (const expression_ptr& arg : args) {
		const variant v = arg->evaluate(variables);
		// Arguments that are neither numbers nor lists are skipped. Lists are opened one level
		// deep and their elements are compared whatever their kind: min(3, [1, 2]) gives 1, and no
		// candidates at all give null.
		if (v.is_int() || v.is_decimal()) {
			consider(v);
		} else if (v.is_list()) {
			const size_t n = v.num_elements();
			for (size_t i = 0; i != n; ++i) {
				consider(v[i]);
			}
		}
	}
	return result;
}

BUILTIN_FUNCTION(min, 1, -1)
{
	return extreme<false>(args(), variables);
}
BUILTIN_FUNCTION(max, 1, -1)
{
	return extreme<true>(args(), variables);
}

BUILTIN_FUNCTION(mod, 2, 2)
{
	const std::int64_t a = args()[0]->evaluate(variables).as_int();
	const std::int64_t b = args()[1]->evaluate(variables).as_int();
	// A zero divisor has no remainder; 0 keeps the formula going.
	if (b == 0) {
		return variant(0);
	}
	// C++ remainders take the sign of the dividend; adding b and reducing again gives the result
	// the sign of the divisor. For -7 and 3: -1, then 2, then 2.
	return variant(wrap(((a % b) + b) % b));
}

BUILTIN_FUNCTION(wave, 1, 1)
{
	// Reduced to one period before the multiplication, so wave(1250) equals wave(250), which is
	// 1000. A negative argument keeps its sign and gives the mirrored value.
	const int m = args()[0]->evaluate(variables).as_int() % 1000;
	return variant(saturate(std::sin(m * wave_factor) * 1000.0));
}

BUILTIN_FUNCTION(decimal, 1, 1)
{
	return variant(args()[0]->evaluate(variables).as_decimal());
}
BUILTIN_FUNCTION(integer, 1, 1)
{
	return variant(args()[0]->evaluate(variables).as_int());
}

// The product is rounded to single precision before it is widened for the library call. Computing
// it in double could change the last digit of sin, cos and tan.
double degrees_arg(const variant& v)
{
	const float radians = to_single(v) * degrees_to_radians;
	return static_cast<double>(radians);
}

BUILTIN_FUNCTION(sin, 1, 1)
{
	return raw_decimal(std::sin(degrees_arg(args()[0]->evaluate(variables))) * 1000.0);
}
BUILTIN_FUNCTION(cos, 1, 1)
{
	return raw_decimal(std::cos(degrees_arg(args()[0]->evaluate(variables))) * 1000.0);
}
BUILTIN_FUNCTION(tan, 1, 1)
{
	return raw_decimal(std::tan(degrees_arg(args()[0]->evaluate(variables))) * 1000.0);
}

BUILTIN_FUNCTION(asin, 1, 1)
{
	const float x = to_single(args()[0]->evaluate(variables));
	// Outside -1 to 1 the library gives not-a-number, which raw_decimal turns into the smallest
	// decimal. The same holds for acos.
	return raw_decimal(std::asin(static_cast<double>(x)) * inverse_factor);
}

BUILTIN_FUNCTION(acos, 1, 1)
{
	const float x = to_single(args()[0]->evaluate(variables));
	return raw_decimal(std::acos(static_cast<double>(x)) * inverse_factor);
}

// The first argument is x and the second y, the reverse of the library call: atan2(0, 1) gives
// 90.000.
BUILTIN_FUNCTION(atan2, 2, 2)
{
	const float x = to_single(args()[0]->evaluate(variables));
	const float y = to_single(args()[1]->evaluate(variables));
	return raw_decimal(std::atan2(static_cast<double>(y), static_cast<double>(x)) * inverse_factor);
}

BUILTIN_FUNCTION(sqrt, 1, 1)
{
	const float x = to_single(args()[0]->evaluate(variables));
	// A negative argument gives not-a-number and so the smallest decimal.
	return raw_decimal(std::sqrt(static_cast<double>(x)) * 1000.0);
}

// Takes two points as x, y, x, y in whole numbers and works on the first minus the second.
BUILTIN_FUNCTION(angle, 4, 4)
{
	float v[4];
	for (int n = 0; n != 4; ++n) {
		v[n] = static_cast<float>(args()[n]->evaluate(variables).as_int());
	}
	const float p = v[0] - v[2];
	const float q = v[1] - v[3];
	const double t = std::atan2(static_cast<double>(p), static_cast<double>(q));
	// The fused step multiplies and adds with a single rounding; separate operations may differ in
	// the last bits.
	const double degrees = std::fma(t, static_cast<double>(radians_to_degrees), 90.0);
	// Rounded to the nearest thousandth before raw_decimal could truncate it. For points (0, 1)
	// and (0, 0) the arctangent is 0, degrees is 90 and the result is -90.000; results run from
	// -270 to 90.
	return raw_decimal(-std::round(degrees * 1000.0));
}

// Gives the point at distance r from (x, y) in the direction of d degrees, as a list of two
// decimals: orbit(10, 20, 0, 5) is [15, 20].
BUILTIN_FUNCTION(orbit, 4, 4)
{
	const float x = to_single(args()[0]->evaluate(variables));
	const float y = to_single(args()[1]->evaluate(variables));
	const float d = to_single(args()[2]->evaluate(variables));
	const variant r_value = args()[3]->evaluate(variables);
	const float r = to_single(r_value);
	double dx = 0.0, dy = 0.0;
	// A null radius leaves both offsets at zero, so the centre comes back.
	if (!r_value.is_null()) {
		const float radians = d * degrees_to_radians;
		dx = r * std::cos(static_cast<double>(radians));
		dy = r * std::sin(static_cast<double>(radians));
	}
	// The sum is formed in double and rounded once to single precision; the scaling to thousandths
	// works on that rounded value.
	const float x2 = static_cast<float>(x + dx);
	const float y2 = static_cast<float>(y + dy);
	std::vector<variant> point;
	point.push_back(raw_decimal(x2 * 1000.0));
	point.push_back(raw_decimal(y2 * 1000.0));
	return make_list(point);
}

} // namespace

void add_control_functions(function_table& table)
{
	add<dir_function>(table, "dir");
	add<if_function>(table, "if");
	add<switch_function>(table, "switch");
	add<query_function>(table, "query");
}

void add_math_functions(function_table& table)
{
	add<abs_function>(table, "abs");
	add<sign_function>(table, "sign");
	add<min_function>(table, "min");
	add<max_function>(table, "max");
	add<wave_function>(table, "wave");
	add<decimal_function>(table, "decimal");
	add<integer_function>(table, "integer");
	add<sin_function>(table, "sin");
	add<cos_function>(table, "cos");
	add<tan_function>(table, "tan");
	add<asin_function>(table, "asin");
	add<acos_function>(table, "acos");
	add<atan2_function>(table, "atan2");
	add<sqrt_function>(table, "sqrt");
	add<angle_function>(table, "angle");
	add<orbit_function>(table, "orbit");
	add<mod_function>(table, "mod");
}

} // namespace builtins
} // namespace game_logic
