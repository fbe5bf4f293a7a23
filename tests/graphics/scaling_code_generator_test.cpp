// Tests of the scaler code generator: pattern reading, variants and the generated text.
#include "graphics/scaling_code_generator.hpp"

#include "core/unit_test.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"

#include "tests/graphics/support/graphics_test_support.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Tests a generator that turns 5 by 5 pixel patterns into C++ source text for a scaler. A pattern
// is a string of 25 cells plus rules, and each rule joins 4 output characters and 25 input
// characters into one string of 29. read_patterns takes these from a parsed document and expands
// each pattern into four mirrored variants, which generate then turns into text. The early tests
// build patterns by hand to check the text and the variants separately. The later ones go through
// the parser and the command-line utility, including input that ends the process.
const std::string all_free(25, '*');

// Joins five rows of five into the flat cell string, so that row r, column c is at index r * 5 +
// c.
std::string rows(const char* r0, const char* r1, const char* r2, const char* r3, const char* r4)
{
	return std::string(r0) + r1 + r2 + r3 + r4;
}

zml::const_node_ptr parse(const std::string& text)
{
	return zml::parse_zml(text);
}

} // namespace

TEST(scaling_code, free_pattern_without_rules)
{
	scaling_code::pattern p;
	p.cells = all_free;
	// The condition closes with a literal true. Every comparison can therefore end in &&, and a
	// pattern with no comparisons still gives valid code.
	EXPECT_EQ(scaling_code::generate({p}), "if(true) {\n\t}\n");
}

TEST(scaling_code, equal_cells_are_chained_from_their_first_cell)
{
	scaling_code::pattern p;
	p.cells = all_free;
	p.cells[0] = 'a';
	p.cells[7] = 'a';
	p.cells[12] = 'a';
	p.cells[3] = 'b';
	p.cells[24] = 'b';
	// A letter that occurs once has nothing to be compared with, so c adds no condition. Repeated
	// letters are compared with their first cell, not with the previous one: 0 with 7, then 0 with
	// 12.
	p.cells[5] = 'c';
	EXPECT_EQ(scaling_code::generate({p}), "if(matrix[0] == matrix[7] &&\n"
	                                       "matrix[0] == matrix[12] &&\n"
	                                       "matrix[3] == matrix[24] &&\n"
	                                       "true) {\n\t}\n");
}

TEST(scaling_code, rule_text)
{
	scaling_code::pattern p;
	p.cells = all_free;
	std::string input(25, '0');
	input[12] = '2';
	// The x at cell 13 is not a weight and must add nothing to the output, just like the zeros.
	input[13] = 'x';
	input[17] = '1';
	// The first four characters choose the outputs. Only position 1 is not 0, so the code writes
	// out1 alone.
	p.rules.push_back("0a00" + input);
	// The generated code averages colours by weight times alpha. For opaque pixels with red 90 at
	// weight 2 and red 30 at weight 1, it gives (180 + 30) / 3 = 70. If all the weighted pixels
	// are fully transparent, count stays 0, which skips both the division and the write to out1.
	EXPECT_EQ(scaling_code::generate({p}), "if(true) {\n"
	                                       "\t{\n\tPixelUnion pu;\n\tint red = 0, green = 0, blue = 0, count = 0;\n"
	                                       "\tpu.value = matrix[12];\n"
	                                       "\tred += pu.rgba[0]*2*pu.rgba[3];\n"
	                                       "\tgreen += pu.rgba[1]*2*pu.rgba[3];\n"
	                                       "\tblue += pu.rgba[2]*2*pu.rgba[3];\n"
	                                       "\tcount += pu.rgba[3]* 2;\n"
	                                       "\tpu.value = matrix[17];\n"
	                                       "\tred += pu.rgba[0]*1*pu.rgba[3];\n"
	                                       "\tgreen += pu.rgba[1]*1*pu.rgba[3];\n"
	                                       "\tblue += pu.rgba[2]*1*pu.rgba[3];\n"
	                                       "\tcount += pu.rgba[3]* 1;\n"
	                                       "\tif(count > 0) {\n"
	                                       "\t\tred /= count;\n"
	                                       "\t\tgreen /= count;\n"
	                                       "\t\tblue /= count;\n"
	                                       "\t\tpu.rgba[0] = red; pu.rgba[1] = green; pu.rgba[2] = blue; pu.rgba[3] = 255;\n"
	                                       "\t\tout1 = pu.value;\n"
	                                       "\t}\n}\n"
	                                       "\t}\n");
}

TEST(scaling_code, variants_mirror_and_flip_pattern_inputs_and_outputs)
{
	scaling_code::pattern p;
	p.cells = rows("ab***", "*****", "**c**", "*****", "****d");
	// The outputs form a 2 by 2 block, 12 over 34, which must turn with the inputs. Mirroring
	// gives 2143, mirroring and flipping gives 4321, and flipping alone gives 3412. The input at
	// row 3, column 1 follows the same moves, to (3, 3), (1, 3) and (1, 1).
	p.rules.push_back("1234" + rows("5....", ".....", ".....", ".6...", "....."));
	const std::vector<scaling_code::pattern> v = scaling_code::variants(p);
	ASSERT_EQ(v.size(), 4u);
	EXPECT_EQ(v[0].cells, p.cells);
	EXPECT_EQ(v[1].cells, rows("***ba", "*****", "**c**", "*****", "d****"));
	EXPECT_EQ(v[2].cells, rows("d****", "*****", "**c**", "*****", "***ba"));
	EXPECT_EQ(v[3].cells, rows("****d", "*****", "**c**", "*****", "ab***"));
	EXPECT_EQ(v[1].rules[0], "2143" + rows("....5", ".....", ".....", "...6.", "....."));
	EXPECT_EQ(v[2].rules[0], "4321" + rows(".....", "...6.", ".....", ".....", "....5"));
	EXPECT_EQ(v[3].rules[0], "3412" + rows(".....", ".6...", ".....", ".....", "5...."));
}

TEST(scaling_code, reads_four_blocks_per_pattern_ignoring_white_space)
{
	const auto root = parse("[patterns]\n"
	                        "[pattern]\npattern=\"a**** ***** **a** ***** *****\"\n"
	                        "[output]\ninput=\"00000 00000 00100 00000 00000\"\noutput=\"0 1 0 0\"\n[/output]\n"
	                        "[/pattern]\n"
	                        "[pattern]\npattern=\"" + all_free + "\"\n[/pattern]\n"
	                        "[/patterns]\n");
	const std::vector<scaling_code::pattern> patterns = scaling_code::read_patterns(root);
	// Two patterns with four variants each. The variants of one pattern stay together, so the
	// second pattern starts at index 4.
	ASSERT_EQ(patterns.size(), 8u);
	EXPECT_EQ(patterns[0].cells, rows("a****", "*****", "**a**", "*****", "*****"));
	ASSERT_EQ(patterns[0].rules.size(), 1u);
	// The output characters come before the input ones in the stored rule, although the document
	// gives the input first.
	EXPECT_EQ(patterns[0].rules[0], "0100" + rows("00000", "00000", "00100", "00000", "00000"));
	EXPECT_EQ(patterns[1].cells, rows("****a", "*****", "**a**", "*****", "*****"));
	EXPECT_EQ(patterns[4].cells, all_free);
	EXPECT_TRUE(patterns[7].rules.empty());
	const std::string text = scaling_code::generate(patterns);
	// rfind with position 0 tests whether the text starts with this string, so the rest of the
	// output is not checked here.
	EXPECT_EQ(text.rfind("if(matrix[0] == matrix[12] &&\ntrue) {\n", 0), 0u);
}

TEST(scaling_code, wrong_lengths_end_the_run_with_their_message)
{
	// Each row has just one string of the wrong length, one character off except for the empty
	// output, so the message can only come from that string.
	const struct {
		const char* pattern;
		const char* input;
		const char* output;
		const char* message;
	} cases[] = {
	    {"************************", "0000000000000000000000000", "0000", "SURFACE SCALING_PATTERN HAS TOO FEW CHARACTERS: "},
	    {"**************************", "0000000000000000000000000", "0000", "SURFACE SCALING PATTERN HAS TOO MANY CHARACTERS: "},
	    {"*************************", "000000000000000000000000", "0000", "SURFACE SCALING INPUT HAS TOO FEW CHARACTERS: "},
	    {"*************************", "00000000000000000000000000", "0000", "SURFACE SCALING INPUT HAS TOO MANY CHARACTERS: "},
	    {"*************************", "0000000000000000000000000", "000", "SURFACE SCALING OUTPUT HAS TOO FEW CHARACTERS: "},
	    {"*************************", "0000000000000000000000000", "00000", "SURFACE SCALING OUTPUT HAS TOO MANY CHARACTERS: "},
	    {"*************************", "0000000000000000000000000", "", "SURFACE SCALING OUTPUT HAS TOO FEW CHARACTERS: "},
	};
	for (const auto& c : cases) {
		const auto root = parse(std::string("[p]\n[pattern]\npattern=\"") + c.pattern + "\"\n[output]\ninput=\"" +
		                        c.input + "\"\noutput=\"" + c.output + "\"\n[/output]\n[/pattern]\n[/p]\n");
		// read_patterns ends the process on a bad length, so it runs in a child process. Exit code
		// 1 and the message on stderr are both checked.
		EXPECT_EXIT(scaling_code::read_patterns(root), ::testing::ExitedWithCode(1), c.message) << c.message;
	}
}

TEST(scaling_code, utility_writes_nothing_before_a_bad_pattern)
{
	graphics_test::scratch_dir dir;
	{
		// The inner block closes the stream, so the file is complete on disk before the utility
		// reads it. The valid pattern comes before the bad one, so a utility that wrote code while
		// still reading would leave output behind.
		std::ofstream f("surface_scaling.cfg");
		f << "[patterns]\n[pattern]\npattern=\"" << all_free << "\"\n[/pattern]\n"
		  << "[pattern]\npattern=\"***\"\n[/pattern]\n[/patterns]\n";
	}
	const std::vector<std::string> args;
	EXPECT_EXIT(
	    {
		    if (!std::freopen("stdout.txt", "w", stdout)) {
			    // Code 2 keeps a failed redirection apart from the expected exit with 1. Likewise,
			    // the exit with 0 below marks a utility that returned normally.
			    std::exit(2);
		    }
		    test::run_utility("generate_scaling_code", args);
		    std::exit(0);
	    },
	    ::testing::ExitedWithCode(1), "SURFACE SCALING_PATTERN HAS TOO FEW CHARACTERS: \\*\\*\\*");
	std::ifstream written("stdout.txt");
	// Checked before peeking, because a file that could not be opened would also give end of file
	// and pass as empty.
	ASSERT_TRUE(written.good());
	EXPECT_EQ(written.peek(), std::ifstream::traits_type::eof());

	{
		std::ofstream f("surface_scaling.cfg");
		f << "[patterns]\n[pattern]\npattern=\"" << all_free << "\"\n[/pattern]\n[/patterns]\n";
	}
	::testing::internal::CaptureStdout();
	test::run_utility("generate_scaling_code", args);
	std::cout.flush();
	const std::string block = "if(true) {\n\t}\n";
	// A pattern of free cells looks the same in all four variants. The repeated blocks are kept,
	// not merged.
	EXPECT_EQ(::testing::internal::GetCapturedStdout(), block + block + block + block);
}
