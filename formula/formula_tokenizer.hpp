// Lexical side of the formula language: cuts formula text into typed tokens.
#pragma once

#include <string>

namespace formula_tokenizer
{

typedef std::string::const_iterator iterator;

enum token_type {
	TK_OPERATOR = 0,
	TK_STRING = 1,
	TK_CONSTANT_NAME = 2,
	TK_NAME = 3,
	TK_INTEGER = 4,
	TK_DECIMAL = 5,
	TK_OPEN_PAREN = 6,
	TK_CLOSE_PAREN = 7,
	TK_OPEN_SQUARE = 8,
	TK_CLOSE_SQUARE = 9,
	TK_OPEN_BRACE = 10,
	TK_CLOSE_BRACE = 11,
	TK_COMMA = 12,
	TK_SEMICOLON = 13,
	TK_COLON = 14,
	TK_WHITESPACE = 15,
	TK_KEYWORD = 16,
	TK_COMMENT = 17,
	TK_ARROW = 18,
	TK_OTHER = 19
};

struct token {
	token_type type;
	iterator begin, end;
	std::string str() const { return std::string(begin, end); }
};

// Raised after the reason has been written to standard error.
struct token_error {
};

// Reads the token starting at i1 (which must be before i2) and moves i1 past it.
token get_token(iterator& i1, iterator i2);

} // namespace formula_tokenizer
