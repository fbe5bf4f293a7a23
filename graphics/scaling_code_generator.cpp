// The "generate_scaling_code" utility: pattern file in, scaler source text out.
#include "graphics/scaling_code_generator.hpp"

#include "core/asserts.hpp"
#include "core/unit_test.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"

#include <cctype>
#include <iostream>
#include <sstream>

namespace scaling_code {

namespace {

// The text without white space, which must hold exactly count characters.
std::string read_cells(const std::string& text, std::size_t count, const char* too_many, const char* too_few)
{
	std::string cells;
	for (char c : text) {
		// The cast matters because isspace is undefined for negative char values.
		if (std::isspace(static_cast<unsigned char>(c))) {
			continue;
		}
		// Checked before the push, so it fails on the first character beyond count; the check
		// after the loop catches text that is too short.
		DATA_ASSERT_LOG(cells.size() < count, too_many << text);
		cells.push_back(c);
	}
	DATA_ASSERT_LOG(cells.size() == count, too_few << text);
	return cells;
}

// Swaps two cells of a 5x5 grid stored from offset.
void swap_cells(std::string& s, std::size_t offset, int a, int b)
{
	std::swap(s[offset + a], s[offset + b]);
}

void mirror_grid(std::string& s, std::size_t offset)
{
	// Columns 0 and 4, then 1 and 3, change places in each row; column 2 stays. The offset is 0
	// for a pattern's cells and 4 for a rule, whose first four characters are outputs.
	for (int row = 0; row < 5; ++row) {
		swap_cells(s, offset, row * 5 + 0, row * 5 + 4);
		swap_cells(s, offset, row * 5 + 1, row * 5 + 3);
	}
}

void flip_grid(std::string& s, std::size_t offset)
{
	// Rows 0 and 4, then 1 and 3, change places; row 2 stays.
	for (int col = 0; col < 5; ++col) {
		swap_cells(s, offset, 0 * 5 + col, 4 * 5 + col);
		swap_cells(s, offset, 1 * 5 + col, 3 * 5 + col);
	}
}

pattern mirrored(pattern p)
{
	mirror_grid(p.cells, 0);
	for (rule& r : p.rules) {
		mirror_grid(r, 4);
		// The outputs must follow the grid: left and right trade within the top pair (0, 1) and
		// within the bottom pair (2, 3).
		std::swap(r[0], r[1]);
		std::swap(r[2], r[3]);
	}
	return p;
}

pattern flipped(pattern p)
{
	flip_grid(p.cells, 0);
	for (rule& r : p.rules) {
		flip_grid(r, 4);
		// Top and bottom trade here: 0 with 2, and 1 with 3.
		std::swap(r[0], r[2]);
		std::swap(r[1], r[3]);
	}
	return p;
}

} // namespace

std::vector<pattern> variants(const pattern& p)
{
	// A symmetric pattern yields equal variants, which are kept as duplicates.
	return {p, mirrored(p), flipped(mirrored(p)), flipped(p)};
}

std::vector<pattern> read_patterns(const zml::const_node_ptr& root)
{
	std::vector<pattern> result;
	for (zml::const_child_range pr = zml::get_child_range(root, "pattern"); !zml::child_range_empty(pr);
	     zml::child_range_advance(pr)) {
		const zml::const_node_ptr& el = pr.first->second;
		pattern p;
		p.cells = read_cells(el->attr("pattern").str(), 25, "SURFACE SCALING PATTERN HAS TOO MANY CHARACTERS: ",
		                     "SURFACE SCALING_PATTERN HAS TOO FEW CHARACTERS: ");
		for (zml::const_child_range out = zml::get_child_range(el, "output"); !zml::child_range_empty(out);
		     zml::child_range_advance(out)) {
			const zml::const_node_ptr& o = out.first->second;
			const std::string input = read_cells(o->attr("input").str(), 25, "SURFACE SCALING INPUT HAS TOO MANY CHARACTERS: ",
			                                     "SURFACE SCALING INPUT HAS TOO FEW CHARACTERS: ");
			const std::string output = read_cells(o->attr("output").str(), 4,
			                                      "SURFACE SCALING OUTPUT HAS TOO MANY CHARACTERS: ",
			                                      "SURFACE SCALING OUTPUT HAS TOO FEW CHARACTERS: ");
			// Output goes first: the mirroring code and generate both expect weights to start at
			// index 4.
			p.rules.push_back(output + input);
		}
		for (const pattern& v : variants(p)) {
			result.push_back(v);
		}
	}
	return result;
}

// Writes one independent if block per pattern, so when several match, later blocks can overwrite
// the outputs of earlier ones. The text uses matrix, PixelUnion and out0 to out3 without declaring
// them, so the code it is placed in has to supply them.
std::string generate(const std::vector<pattern>& patterns)
{
	std::ostringstream s;
	for (const pattern& p : patterns) {
		// A working copy, because cells already compared are starred out below.
		std::string cells = p.cells;
		s << "if(";
		for (int a = 0; a < 25; ++a) {
			if (cells[a] == '*') {
				continue;
			}
			// Cells sharing a character must hold equal pixels. If 0, 3 and 7 share one, this
			// emits 0 == 3 and 0 == 7, then stars 3 and 7 so that 3 == 7 is not repeated.
			// Different characters are not required to differ.
			for (int b = a + 1; b < 25; ++b) {
				if (cells[b] == cells[a]) {
					s << "matrix[" << a << "] == matrix[" << b << "] &&\n";
					cells[b] = '*';
				}
			}
		}
		// Ends the chain of trailing && and leaves a valid condition when no cells had to match.
		s << "true) {\n";
		for (const rule& r : p.rules) {
			s << "\t{\n\tPixelUnion pu;\n\tint red = 0, green = 0, blue = 0, count = 0;\n";
			for (int k = 0; k < 25; ++k) {
				const char w = r[4 + k];
				// Anything but 1 to 9 adds no sample, so both "0" and "*" mean no weight.
				if (w < '1' || w > '9') {
					continue;
				}
				const int weight = w - '0';
				s << "\tpu.value = matrix[" << k << "];\n";
				// Colours are weighted by alpha as well, so transparent pixels add nothing. Two
				// opaque pixels with red 100 at weight 1 and 200 at weight 3 give (100 + 600) / 4
				// = 175.
				s << "\tred += pu.rgba[0]*" << weight << "*pu.rgba[3];\n";
				s << "\tgreen += pu.rgba[1]*" << weight << "*pu.rgba[3];\n";
				s << "\tblue += pu.rgba[2]*" << weight << "*pu.rgba[3];\n";
				s << "\tcount += pu.rgba[3]* " << weight << ";\n";
			}
			// The count is 0 when the rule has no weights or its sampled pixels are fully
			// transparent; the test then avoids dividing by zero and leaves the outputs as they
			// were.
			s << "\tif(count > 0) {\n";
			s << "\t\tred /= count;\n";
			s << "\t\tgreen /= count;\n";
			s << "\t\tblue /= count;\n";
			s << "\t\tpu.rgba[0] = red; pu.rgba[1] = green; pu.rgba[2] = blue; pu.rgba[3] = 255;\n";
			for (int i = 0; i < 4; ++i) {
				if (r[i] != '0') {
					s << "\t\tout" << i << " = pu.value;\n";
				}
			}
			s << "\t}\n}\n";
		}
		s << "\t}\n";
	}
	return s.str();
}

} // namespace scaling_code

UTILITY_TAKING(generate_scaling_code, test::ignored_arguments)
{
	(void)args;
	zml::const_node_ptr root;
	try {
		// The path is relative to the working directory.
		root = zml::parse_zml_from_file("./surface_scaling.cfg");
	} catch (const zml::parse_error& e) {
		zml::report_parse_error_and_exit(e);
	}
	// Everything is read, and every length checked, before anything is written.
	std::cout << scaling_code::generate(scaling_code::read_patterns(root));
}
