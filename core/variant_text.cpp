// Reading a value back from its formula-syntax text, exactly as it was written.
#include "core/variant.hpp"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>


namespace {

// Stored values are almost always the text the value writer made: null(),
// numbers, quoted strings, lists, maps and object references. This reader
// takes that grammar directly, so that a stored string comes back exactly
// as it was written (no "\n" escapes, no "{...}" substitutions, no
// translation of "~...~" texts) and no formula has to be compiled for it.
// Anything else is left to the formula language.
class stored_value_reader {
public:
	explicit stored_value_reader(const std::string& text) : i_(text.begin()), end_(text.end()) {}

	// False when the text is not a stored value of this grammar.
	bool read(variant& result) {
		if(!read_value(result, 0)) {
			return false;
		}
		skip_blanks();
		return i_ == end_;
	}

	// Whether the read stopped at a list or map deeper than a value may nest.
	bool too_deep() const {
		return too_deep_;
	}

private:
	typedef std::string::const_iterator iterator;

	void skip_blanks() {
		while(i_ != end_ && std::isspace(static_cast<unsigned char>(*i_))) {
			++i_;
		}
	}

	bool literal(const char* word) {
		iterator j = i_;
		for(; *word; ++word, ++j) {
			if(j == end_ || *j != *word) {
				return false;
			}
		}
		i_ = j;
		return true;
	}

	// As deep as a value may nest, and no deeper, so that every value the
	// writer writes is read here; a deeper text is refused (too_deep) for
	// its reader to tell with its place. The reader never recurses without bound.
	bool read_value(variant& result, int depth) {
		if(depth > max_value_depth) {
			too_deep_ = true;
			return false;
		}
		skip_blanks();
		if(i_ == end_) {
			return false;
		}
		switch(*i_) {
		case '[': return read_list(result, depth);
		case '{': return read_map(result, depth);
		case '\'':
		case '~': return read_strings(result);
		case 'n':
			if(literal("null()")) {
				result = variant();
				return true;
			}
			return false;
		case 'd': return read_reference(result);
		default: return read_number(result);
		}
	}

	// The writer puts a text between apostrophes, or between tildes when it
	// holds an apostrophe, and writes a text that begins and ends with a
	// tilde as it is. So a tilde-quoted text without an apostrophe inside is
	// a text that had its tildes.
	bool read_string(variant& result) {
		const char delim = *i_;
		const iterator begin = ++i_;
		while(i_ != end_ && *i_ != delim) {
			++i_;
		}
		if(i_ == end_) {
			return false;
		}
		std::string text(begin, i_);
		++i_;
		if(delim == '~' && text.find('\'') == std::string::npos) {
			text = "~" + text + "~";
		}
		result = variant(text);
		return true;
	}

	// A text holding both quote characters has no single literal; it is
	// written as literals joined by "+" ('it'+~'~+'s ~fine~'), read here
	// into the one text again.
	bool read_strings(variant& result) {
		if(!read_string(result)) {
			return false;
		}
		for(;;) {
			skip_blanks();
			if(i_ == end_ || *i_ != '+') {
				return true;
			}
			++i_;
			skip_blanks();
			variant piece;
			if(i_ == end_ || (*i_ != '\'' && *i_ != '~') || !read_string(piece)) {
				return false;
			}
			result = variant(result.as_string() + piece.as_string());
		}
	}

	bool read_reference(variant& result) {
		if(!literal("deserialize('")) {
			return false;
		}
		const iterator begin = i_;
		while(i_ != end_ && *i_ != '\'') {
			++i_;
		}
		if(i_ == end_) {
			return false;
		}
		const std::string id(begin, i_);
		++i_;
		if(!literal(")")) {
			return false;
		}
		// The id is an address in base 16; all its bits are kept, so that two
		// objects never share one.
		result = variant::create_object_loading(
		    static_cast<variant::object_id>(std::strtoull(id.c_str(), nullptr, 16)));
		return true;
	}

	// Digits in base 10 into an unsigned 64-bit value; false on overflow of
	// the limit or when there is no digit.
	bool read_digits(std::uint64_t& value, std::uint64_t limit, int* count = nullptr) {
		value = 0;
		int n = 0;
		while(i_ != end_ && std::isdigit(static_cast<unsigned char>(*i_))) {
			value = value * 10 + static_cast<std::uint64_t>(*i_ - '0');
			if(value > limit) {
				return false;
			}
			++i_;
			++n;
		}
		if(count) {
			*count = n;
		}
		return n > 0;
	}

	// An int or a decimal, with an optional minus sign. Forms the writer never
	// makes (a leading zero, which the formula language reads as octal, or a
	// number out of range) are left to the formula language.
	bool read_number(variant& result) {
		const bool negative = *i_ == '-';
		if(negative) {
			++i_;
		}
		if(i_ == end_ || !std::isdigit(static_cast<unsigned char>(*i_))) {
			return false;
		}
		if(*i_ == '0' && i_ + 1 != end_ && std::isdigit(static_cast<unsigned char>(*(i_ + 1)))) {
			return false;
		}
		const std::uint64_t int_limit = 2147483648ULL;
		std::uint64_t whole = 0;
		if(!read_digits(whole, int_limit)) {
			return false;
		}
		if(i_ == end_ || *i_ != '.') {
			if(whole == int_limit && !negative) {
				return false;
			}
			const std::int64_t v = negative ? -static_cast<std::int64_t>(whole) : static_cast<std::int64_t>(whole);
			result = variant(static_cast<int>(v));
			return true;
		}
		++i_;
		// Three fraction digits count; further ones are dropped, missing ones are zeros.
		std::uint64_t thousandths = 0;
		int digits = 0;
		while(i_ != end_ && std::isdigit(static_cast<unsigned char>(*i_))) {
			if(digits < 3) {
				thousandths = thousandths * 10 + static_cast<std::uint64_t>(*i_ - '0');
			}
			++digits;
			++i_;
		}
		for(int d = digits; d < 3; ++d) {
			thousandths *= 10;
		}
		const std::uint64_t raw = whole * 1000 + thousandths;
		if(raw > int_limit || (raw == int_limit && !negative)) {
			return false;
		}
		const std::int64_t v = negative ? -static_cast<std::int64_t>(raw) : static_cast<std::int64_t>(raw);
		result = variant(decimal::from_raw_value(static_cast<std::int32_t>(v)));
		return true;
	}

	// Items separated by commas up to the closing character; the opening
	// one has been seen. read_item reads one item at the position.
	template <typename ReadItem> bool read_sequence(char close, ReadItem read_item) {
		++i_;
		skip_blanks();
		if(i_ != end_ && *i_ == close) {
			++i_;
			return true;
		}
		for(;;) {
			if(!read_item()) {
				return false;
			}
			skip_blanks();
			if(i_ == end_) {
				return false;
			}
			if(*i_ == close) {
				++i_;
				return true;
			}
			if(*i_ != ',') {
				return false;
			}
			++i_;
		}
	}

	bool read_list(variant& result, int depth) {
		if(depth >= max_value_depth) {
			too_deep_ = true;
			return false;
		}
		std::vector<variant> items;
		const bool ok = read_sequence(']', [&] {
			variant item;
			if(!read_value(item, depth + 1)) {
				return false;
			}
			items.push_back(item);
			return true;
		});
		if(ok) {
			result = variant(&items);
		}
		return ok;
	}

	bool read_map(variant& result, int depth) {
		if(depth >= max_value_depth) {
			too_deep_ = true;
			return false;
		}
		std::map<variant, variant> entries;
		const bool ok = read_sequence('}', [&] {
			variant key, value;
			if(!read_value(key, depth + 1)) {
				return false;
			}
			skip_blanks();
			if(!literal("->") || !read_value(value, depth + 1)) {
				return false;
			}
			// A repeated key keeps its last value, as a map literal does.
			entries[key] = value;
			return true;
		});
		if(ok) {
			result = variant(&entries);
		}
		return ok;
	}

	iterator i_;
	const iterator end_;
	bool too_deep_ = false;
};

}  // namespace

bool variant::serialize_from_string(const std::string& text) {
	variant result;
	stored_value_reader reader(text);
	if(reader.read(result)) {
		*this = result;
		return true;
	}
	// Too deep for any value: the formula language would refuse it too, saying
	// so without the place it was read from.
	if(reader.too_deep()) {
		*this = variant(text);
		return false;
	}
	if(game_logic::evaluate_stored_formula(text, result)) {
		*this = result;
		return true;
	}
	// Not a formula (or it failed): the text is kept as a string.
	*this = variant(text);
	return true;
}
