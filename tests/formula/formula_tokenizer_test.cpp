// The tokenizer: token texts and kinds over a table of texts, and its three errors.
#include <gtest/gtest.h>

#include "formula/formula_tokenizer.hpp"

using namespace formula_tokenizer;

namespace
{

// "text:kind" for every token of the text, joined by spaces.
std::string tokens_of(const std::string& text)
{
	std::string out;
	iterator i = text.begin();
	while (i != text.end()) {
		// get_token moves i past the token it returns, and nothing else advances the loop. A
		// token_error thrown on bad text leaves through here, and the pieces gathered so far are
		// dropped.
		const token t = get_token(i, text.end());
		if (!out.empty()) {
			out += " ";
		}
		// The kind is printed as the number behind its enum value, so renumbering the token kinds
		// changes the expected texts below. Whitespace is a token too: in "x - > y" the first
		// space prints as " :15" after the joining space, hence the double blanks.
		out += std::string(t.begin, t.end) + ":" + std::to_string(static_cast<int>(t.type));
	}
	return out;
}

TEST(formula_tokenizer, cuts_texts_into_typed_tokens)
{
	const struct {
		const char* text;
		const char* tokens;
	} cases[] = {
	    {"(abc + 0x4 * (5+3))*2 in [4,5]", "(:6 abc:3  :15 +:0  :15 0x4:4  :15 *:0  :15 (:6 5:4 +:0 3:4 ):7 "
	                                       "):7 *:0 2:4  :15 in:0  :15 [:8 4:4 ,:12 "
	                                       "5:4 ]:9"},
	    {"x->y", "x:3 ->:18 y:3"},
	    {"x - > y", "x:3  :15 -:0  :15 >:0  :15 y:3"},
	    {"3d6", "3:4 d:0 6:4"},
	    {"d6", "d:0 6:4"},
	    {"dice", "dice:3"},
	    {"d", "d:3"},
	    {"SCREEN_WIDTH _ Screen x1", "SCREEN_WIDTH:2  :15 _:2  :15 Screen:3  :15 x1:3"},
	    {"notify not Def def functions", "notify:3  :15 not:0  :15 Def:3  :15 def:16  :15 functions:16"},
	    {"# note # 1", "# note #:17  :15 1:4"},
	    {"'it''s'", "'it':1 's':1"},
	    {"~Hello~", "~Hello~:1"},
	    {"a != b <= c >= e < f > g",
	     "a:3  :15 !=:0  :15 b:3  :15 <=:0  :15 c:3  :15 >=:0  :15 e:3  :15 <:0  :15 f:3  :15 >:0  :15 g:3"},
	    // a "d" before anything but a letter is the dice operator, even as a name would be
	    {"d < e", "d:0  :15 <:0  :15 e:3"},
	    {"1.5.2 1.", "1.5:5 .:0 2:4  :15 1.:5"},
	    {"0x", "0x:4"},
	    {"{a:b;c}", "{:10 a:3 ::14 b:3 ;:13 c:3 }:11"},
	    {"^%/=", "^:0 %:0 /:0 =:0"},
	};
	for (const auto& c : cases) {
		EXPECT_EQ(tokens_of(c.text), c.tokens) << c.text;
	}
}

TEST(formula_tokenizer, reports_bad_text_and_throws)
{
	const struct {
		const char* text;
		const char* message;
	} cases[] = {
	    {"# note", "Unterminated string or comment\n"},   {"'abc", "Unterminated string or comment\n"},
	    {"!a", "Unexpected character in formula: '!'\n"}, {"x $ y", "Unrecognized token: '$ y'\n"},
	    {"\xc3\xa9", "Unrecognized token: '\xc3\xa9'\n"},
	};
	for (const auto& c : cases) {
		// Capturing starts afresh for each case, so a message is compared with its own text alone.
		// For "x $ y" the tokens "x" and " " are read first without output, and the message then
		// quotes the rest from the bad character on, '$ y'; for "!a" it quotes just the '!'.
		testing::internal::CaptureStderr();
		EXPECT_THROW(tokens_of(c.text), token_error) << c.text;
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.text;
	}
}

} // namespace
