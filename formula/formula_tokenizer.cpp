// The formula tokenizer: one table lookup for single-character tokens, rules for the rest.
#include "formula/formula_tokenizer.hpp"

#include <cctype>
#include <cstring>
#include <iostream>

#include "core/string_utils.hpp"
#include "formula/formula.hpp"

namespace formula_tokenizer
{

namespace
{

// Cuts formula text into typed tokens, one for each call of get_token. The first character is
// looked up in a table filled once at start-up; a hit is a complete one-character token, and
// anything else goes through a chain of rules whose order matters. The caller's iterator is the
// only state carried between calls, and it ends up just past the token. Whitespace and comments
// come back as tokens too, so the caller has to skip them. Text that fits no rule is reported and
// ends in a token_error.
struct char_type_table {
	int types[256];
	char_type_table()
	{
		// Every character not set below stays TK_OTHER, which sends get_token on to its rules.
		for (int& t : types) {
			t = TK_OTHER;
		}
		// The cast matters where char is signed: a byte above 127 would otherwise give a negative
		// index.
		types[static_cast<unsigned char>('(')] = TK_OPEN_PAREN;
		types[static_cast<unsigned char>(')')] = TK_CLOSE_PAREN;
		types[static_cast<unsigned char>('[')] = TK_OPEN_SQUARE;
		types[static_cast<unsigned char>(']')] = TK_CLOSE_SQUARE;
		types[static_cast<unsigned char>('{')] = TK_OPEN_BRACE;
		types[static_cast<unsigned char>('}')] = TK_CLOSE_BRACE;
		types[static_cast<unsigned char>(',')] = TK_COMMA;
		types[static_cast<unsigned char>(';')] = TK_SEMICOLON;
		types[static_cast<unsigned char>(':')] = TK_COLON;
		// '-', '<', '>' and '!' are left out because their token depends on the character after
		// them, as in "->" or "<=".
		for (char c : std::string("^.+*/=%")) {
			types[static_cast<unsigned char>(c)] = TK_OPERATOR;
		}
	}
};

const char_type_table char_types;

struct word {
	const char* text;
	size_t len;
};

const word keywords[] = {{"functions", 9}, {"def", 3}};
const word operator_words[] = {{"not", 3}, {"and", 3}, {"or", 2}, {"where", 5}, {"in", 2}};

// Compares whole words. The length is checked first, so std::equal never reads past the end of
// w.text and "no" or "note" does not match "not".
template <size_t N> bool is_one_of(const word (&words)[N], iterator b, iterator e)
{
	const size_t len = static_cast<size_t>(e - b);
	for (const word& w : words) {
		if (w.len == len && std::equal(b, e, w.text)) {
			return true;
		}
	}
	return false;
}

// The cast here and in the next two helpers is required: the <cctype> functions are undefined for
// negative values other than EOF.
bool is_letter(char c)
{
	return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool is_digit(char c)
{
	return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool is_space(char c)
{
	return std::isspace(static_cast<unsigned char>(c)) != 0;
}

} // namespace

token get_token(iterator& i1, iterator i2)
{
	token t;
	t.begin = i1;
	const char c = *i1;
	const int table_type = char_types.types[static_cast<unsigned char>(c)];
	if (table_type != TK_OTHER) {
		t.type = static_cast<token_type>(table_type);
		t.end = ++i1;
		return t;
	}

	const bool has_next = i1 + 1 != i2;
	const char next = has_next ? *(i1 + 1) : '\0';

	// Comes before the digit rule, which would cut "0x4" into the integer 0 and the name x4.
	if (c == '0' && has_next && next == 'x') {
		i1 += 2;
		while (i1 != i2 && std::isxdigit(static_cast<unsigned char>(*i1))) {
			++i1;
		}
		t.type = TK_INTEGER;
	} else if (c == '#' || c == '\'' || c == '~') {
		// Only the character that opened the token closes it, and there is no escape: '~' may
		// stand inside single quotes and the other way round. Both delimiters stay in the token's
		// text.
		++i1;
		while (i1 != i2 && *i1 != c) {
			++i1;
		}
		if (i1 == i2) {
			game_logic::parse_report() << "Unterminated string or comment\n";
			throw token_error();
		}
		++i1;
		t.type = c == '#' ? TK_COMMENT : TK_STRING;
	} else if (c == '-') {
		// A minus is never part of a number: "-5" gives an operator and then the integer 5.
		if (has_next && next == '>') {
			i1 += 2;
			t.type = TK_ARROW;
		} else {
			++i1;
			t.type = TK_OPERATOR;
		}
	} else if (c == '<' || c == '>' || c == '!') {
		// '<' and '>' stand alone or with '=', while '!' is accepted only as "!=".
		if (has_next && next == '=') {
			i1 += 2;
		} else if (c == '!') {
			game_logic::parse_report() << "Unexpected character in formula: '!'\n";
			throw token_error();
		} else {
			++i1;
		}
		t.type = TK_OPERATOR;
	} else if (c == 'd' && has_next && !is_letter(next)) {
		++i1;
		t.type = TK_OPERATOR;
	} else if (is_space(c)) {
		while (i1 != i2 && is_space(*i1)) {
			++i1;
		}
		t.type = TK_WHITESPACE;
	} else if (is_digit(c)) {
		while (i1 != i2 && is_digit(*i1)) {
			++i1;
		}
		t.type = TK_INTEGER;
		// One point at most belongs to the number, and digits after it are optional: "3." is a
		// decimal, and "1.5.2" gives 1.5, the operator '.' and 2.
		if (i1 != i2 && *i1 == '.') {
			++i1;
			while (i1 != i2 && is_digit(*i1)) {
				++i1;
			}
			t.type = TK_DECIMAL;
		}
	} else if (is_letter(c) || c == '_') {
		while (i1 != i2 && (is_letter(*i1) || is_digit(*i1) || *i1 == '_')) {
			++i1;
		}
		// The word is read to its end before it is compared, so "order" is a name and not "or"
		// followed by "der".
		if (is_one_of(keywords, t.begin, i1)) {
			t.type = TK_KEYWORD;
		} else if (is_one_of(operator_words, t.begin, i1)) {
			t.type = TK_OPERATOR;
		} else {
			// A constant name has no lowercase letter: MAX_2 stays one, while Max becomes TK_NAME
			// at its 'a'.
			t.type = TK_CONSTANT_NAME;
			for (iterator i = t.begin; i != i1; ++i) {
				if (std::islower(static_cast<unsigned char>(*i))) {
					t.type = TK_NAME;
					break;
				}
			}
		}
	} else {
		// i1 has not moved in this branch, so the quoted text runs from the offending character to
		// the end of the input.
		game_logic::parse_report() << "Unrecognized token: '" << message_quote(&*i1, &*i1 + (i2 - i1))
		                           << "'\n";
		throw token_error();
	}
	t.end = i1;
	return t;
}

} // namespace formula_tokenizer

// ---- self-test and benchmark ----

#include "core/unit_test.hpp"

namespace formula_tokenizer
{

UNIT_TEST(tokenizer_test)
{
	const std::string test = "(abc + 0x4 * (5+3))*2 in [4,5]";
	const struct {
		const char* text;
		int type;
	} expected[] = {{"(", TK_OPEN_PAREN}, {"abc", TK_NAME},      {" ", TK_WHITESPACE},  {"+", TK_OPERATOR},
	                {" ", TK_WHITESPACE}, {"0x4", TK_INTEGER},   {" ", TK_WHITESPACE},  {"*", TK_OPERATOR},
	                {" ", TK_WHITESPACE}, {"(", TK_OPEN_PAREN},  {"5", TK_INTEGER},     {"+", TK_OPERATOR},
	                {"3", TK_INTEGER},    {")", TK_CLOSE_PAREN}, {")", TK_CLOSE_PAREN}, {"*", TK_OPERATOR},
	                {"2", TK_INTEGER}};
	iterator i1 = test.begin();
	// i1 carries over from row to row, so a token of the wrong length also upsets the rows after
	// it. The rows end at "2"; the rest of the text is not read.
	for (const auto& row : expected) {
		const token t = get_token(i1, test.end());
		CHECK_EQ(std::string(t.begin, t.end), row.text);
		CHECK_EQ(static_cast<int>(t.type), row.type);
	}
}

BENCHMARK(tokenizer_bench)
{
	// Static, so the long text is built only once however often the benchmark is called.
	static const std::string script =
	    "def animation_requires_standing(obj)\t    obj.animation in ['stand', 'stand_up_slope', "
	    "'stand_down_slope', "
	    "'run', 'walk', 'lookup', 'crouch', 'enter_crouch', 'leave_crouch', 'turn', 'roll','skid'];"
	    "\t# Turn the object around when it faces away from where it is asked to face. #"
	    "\tdef set_facing(obj, facing)\t    if(obj.facing != facing, [facing(facing), "
	    "if(animation_requires_standing(obj), animation('turn'))]);"
	    "\t# Stand still, on a slope or on flat ground. #"
	    "\tdef stand(obj)\t    [if(obj.is_standing and (not (obj.animation in ['stand', 'stand_up_slope', "
	    "'stand_down_slope'])), if(obj.slope_standing_on < 0, animation('stand_up_slope'), "
	    "if(obj.slope_standing_on > 0, animation('stand_down_slope'), animation('stand')))), "
	    "if(obj.is_standing and obj.velocity_x != 0 and (not (obj.animation in ['walk', 'run', 'roll'])), "
	    "set(obj.velocity_x, (obj.velocity_x * 9) / 10)), if(obj.time_in_animation > 500 and "
	    "obj.animation = 'stand', animation('lookup'))];"
	    "\tdef walk(obj, dir, anim)\t    [set_facing(obj, dir), if(obj.animation != anim and "
	    "obj.is_standing, "
	    "animation(anim)), if(obj.velocity_x * dir < obj.max_walk_speed, add(obj.velocity_x, "
	    "dir*obj.accel_x))];"
	    "\t# Crouching needs solid ground and no attack in progress. #"
	    "\tdef crouch(obj)\t    if(obj.is_standing and (not (obj.animation in ['crouch', 'enter_crouch', "
	    "'attack', 'run_attack', 'jump_attack'])), [animation('enter_crouch'), "
	    "set(obj.velocity_x, obj.velocity_x / 2), if(obj.slope_standing_on != 0 and obj.is_standing, "
	    "set(obj.velocity_y, 0)), if(obj.animation in ['walk', 'run'] and obj.velocity_x != 0, "
	    "sound('skid.ogg'))]);"
	    "\tdef roll(obj)\t    if(obj.is_standing and obj.animation != 'roll' and obj.velocity_x != 0, "
	    "[animation('roll'), set(obj.velocity_x, obj.velocity_x*2), sound('roll.ogg'), "
	    "if(obj.hitpoints < obj.max_hitpoints and (not (obj.animation in ['hurt', 'die'])), "
	    "set(obj.invincible, 20)), if(obj.facing > 0 and obj.velocity_x < 0, facing(-1), "
	    "if(obj.facing < 0 and obj.velocity_x > 0, facing(1)))]);"
	    "\t# Charging counts the cycles the attack key has been held. #"
	    "\tdef get_charge_cycles(obj)\t    if(obj.ctrl_attack and obj.animation in ['stand', 'walk', 'run'], "
	    "obj.charge_cycles + 1, if(obj.ctrl_attack and obj.charge_cycles < 100, obj.charge_cycles, "
	    "if(obj.ctrl_attack, 100, 0)));"
	    "\t# A full charge gives the strong attack, a short one the quick one. #"
	    "\tdef attack(obj, charge_cycles)\t    if(charge_cycles > 50 and obj.is_standing, "
	    "[animation('charge_attack'), set(obj.charge_cycles, 0)], if(charge_cycles > 0 and (not "
	    "obj.is_standing), "
	    "animation('jump_attack'), if(obj.animation in ['run', 'walk'], animation('run_attack'), "
	    "if(obj.animation in ['crouch', 'enter_crouch'], animation('crouch_attack'), "
	    "animation('attack')))));";
	for (int n = 0; n < benchmark_iterations; ++n) {
		iterator i1 = script.begin();
		// Ends because get_token either moves i1 by at least one character or throws.
		while (i1 != script.end()) {
			get_token(i1, script.end());
		}
	}
}

} // namespace formula_tokenizer
