// The "object_compiler" utility: packs the animations of the GUI files and object types into shared
// sprite sheets and writes the compiled documents that "--compiled" plays from.
#include "tools/utility_object_compiler.hpp"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>
#include <system_error>

#include <SDL.h>

#include "core/asserts.hpp"
#include "core/compile_stop.hpp"
#include "core/file_set.hpp"
#include "core/filesystem.hpp"
#include "core/string_utils.hpp"
#include "core/unit_test.hpp"
#include "game/preferences.hpp"
#include "graphics/pixel_layout.hpp"
#include "graphics/png_writer.hpp"
#include "graphics/surface.hpp"
#include "graphics/surface_cache.hpp"
#include "graphics/texture.hpp"
#include "objects/custom_object_type.hpp"
#include "objects/frame.hpp"
#include "zml/zml_node.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_utils.hpp"
#include "zml/zml_writer.hpp"

namespace object_compiler
{

bool compare_animation_areas(const animation_area_ptr& a, const animation_area_ptr& b)
{
	if (a->from_particle_system != b->from_particle_system) {
		return a->from_particle_system;
	}
	return a->height > b->height;
}

namespace
{

// Takes the free rectangle input for an area of width x height and gives back what is left of it.
rect split_free_area(const sheet_area& input, int width, int height, std::vector<sheet_area>& free_list)
{
	ASSERT_LE(width, input.area.w());
	ASSERT_LE(height, input.area.h());
	const rect placed(input.area.x(), input.area.y(), width, height);
	if (height < input.area.h()) {
		sheet_area below;
		below.sheet = input.sheet;
		below.area = rect(input.area.x(), input.area.y() + height, input.area.w(), input.area.h() - height);
		free_list.push_back(below);
	}
	if (width < input.area.w()) {
		sheet_area right;
		right.sheet = input.sheet;
		right.area = rect(input.area.x() + width, input.area.y(), input.area.w() - width, height);
		free_list.push_back(right);
	}
	return placed;
}

} // namespace

void place_area(animation_area& area, std::vector<sheet_area>& free_list, int& sheet_count)
{
	const animation_area* const anim = &area;
	ASSERT_LE(anim->width, 1024);
	ASSERT_LE(anim->height, 1024);

	// Best fit: the least waste, the earlier rectangle on a tie.
	int best = -1;
	int best_waste = 0;
	for (std::size_t n = 0; n != free_list.size(); ++n) {
		const rect& r = free_list[n].area;
		if (anim->width > r.w() || anim->height > r.h()) {
			continue;
		}
		const int waste = r.w() * r.h() - anim->height * anim->width;
		if (best == -1 || waste < best_waste) {
			best = static_cast<int>(n);
			best_waste = waste;
		}
	}
	if (best == -1) {
		sheet_area fresh;
		fresh.sheet = sheet_count++;
		free_list.push_back(fresh);
		best = static_cast<int>(free_list.size()) - 1;
	}
	const sheet_area input = free_list[best];
	free_list.erase(free_list.begin() + best);
	area.dst_area = split_free_area(input, anim->width, anim->height, free_list);
	area.dst_image = input.sheet;
}

int frames_per_row(const frame& anim)
{
	const int per = anim.num_frames_per_row();
	return per >= 1 && per < anim.num_frames() ? per : anim.num_frames();
}

namespace
{

// The pieces of a "no_compile_image" list.
void add_no_compile_images(const zml::const_node_ptr& root, std::vector<std::string>& no_compile)
{
	if (root->has_attr("no_compile_image")) {
		for (const std::string& image :
		     split(root->attr("no_compile_image").str(), ',', DROP_EMPTY_PIECES | STRIP_PIECES)) {
			no_compile.push_back(image);
		}
	}
}

bool is_collected_element(const std::string& name)
{
	return name == "animation" || name == "framed_gui_element" || name == "section";
}

// Whether the element's picture goes onto a compiled sheet, and so must load.
bool compiles_sheet(const zml::node& element, const std::vector<std::string>& no_compile)
{
	const std::string src_image = element.attr("image").str();
	return !src_image.empty() && !element.has_attr("palettes") &&
	       std::find(no_compile.begin(), no_compile.end(), src_image) == no_compile.end();
}

// GUI sections and framed elements are drawn from their "rect" stretched to any size (a section's
// margins scale with the width alone, a framed element ignores "frame_info"): trimmed, they would
// draw their neighbours on the sheet or shift out of place, so they are compiled whole.
zml::const_node_ptr whole_unless_animation(const zml::node_ptr& element)
{
	if (element->name() == "animation") {
		return element;
	}
	const zml::node_ptr whole = zml::deep_copy(element);
	whole->set_attr("no_remove_alpha_borders", zml::value("yes"));
	return whole;
}

bool same_layout(const animation_area& a, const animation_area& b)
{
	return a.src_image == b.src_image && a.anim->area() == b.anim->area() && a.anim->pad() == b.anim->pad() &&
	       a.anim->num_frames() == b.anim->num_frames() && frames_per_row(*a.anim) == frames_per_row(*b.anim);
}

} // namespace

void collect(const std::vector<zml::node_ptr>& scan, const std::vector<std::string>& no_compile,
             collection& out)
{
	for (const zml::node_ptr& parent : scan) {
		for (const zml::node_ptr& element : parent->children()) {
			if (!is_collected_element(element->name())) {
				continue;
			}
			const animation_area_ptr area(new animation_area);
			const std::string src_image = element->attr("image").str();
			const bool compiled = compiles_sheet(*element, no_compile);
			// A sheet that does not load is the data's fault, told where the image is named, before the
			// animation read from it would tell it too; nothing has been written yet.
			DATA_ASSERT_LOG(!compiled || surface_cache::get(src_image),
			                zml::value_place(element->attr("image"), "object_compiler")
			                    << ": could not load image images/" << src_image << " of the "
			                    << element->name() << " '" << element->attr("id").str() << "'");
			try {
				area->anim.reset(new frame(whole_unless_animation(element)));
			} catch (const frame::error&) {
				// The frame has said what is wrong with it; nothing has been written yet.
				DATA_ASSERT_LOG(false, "object_compiler: the "
				                           << element->name() << " '" << element->attr("id").str() << "' of '"
				                           << element->attr("image").str() << "' cannot be read");
			}
			for (const frame::frame_info& f : area->anim->frames()) {
				area->width += f.area.w();
				area->height = std::max(area->height, f.area.h());
			}
			area->src_image = src_image;
			if (!compiled) {
				continue;
			}
			if (area->anim->num_frames() > max_compiled_frames) {
				std::cerr << "WARNING: " << element->name() << " '" << element->attr("id").str() << "' of '"
				          << area->src_image << "' has " << area->anim->num_frames()
				          << " frames, more than the " << max_compiled_frames
				          << " a compiled animation can hold: left uncompiled\n";
				continue;
			}
			animation_area_ptr match = area;
			for (const animation_area_ptr& earlier : out.areas) {
				if (same_layout(*earlier, *area)) {
					match = earlier;
					break;
				}
			}
			if (match == area) {
				out.areas.push_back(area);
			}
			if (parent->name() == "particle_system") {
				match->from_particle_system = true;
			}
			out.elements[element] = match;
		}
	}
}

namespace
{

// Every source document, read as it is in "data/": the GUI files and every object type with its
// prototypes merged in, except those under an "experimental" path.
struct documents {
	zml::node_ptr gui;
	std::map<std::string, zml::node_ptr> gui_files;
	std::map<zml::node_ptr, std::string> objects;
	// Each compiled file with the source it is made from.
	std::vector<std::pair<std::string, std::string>> sources;
	std::vector<zml::node_ptr> scan;
	std::vector<std::string> no_compile;
};

void read_documents(documents& docs)
{
	docs.gui = zml::parse_zml_from_file("data/gui.cfg", nullptr, true);
	docs.scan.push_back(docs.gui);

	std::vector<std::string> files;
	get_files_in_dir("data/gui", &files, nullptr, true);
	for (const std::string& name : files) {
		const zml::node_ptr root = zml::parse_zml_from_file("data/gui/" + name, nullptr, true);
		docs.gui_files[name] = root;
		docs.sources.emplace_back("data/compiled/gui/" + name, "data/gui/" + name);
		docs.scan.push_back(root);
		add_no_compile_images(root, docs.no_compile);
	}

	// A picture that does not load is told once, not by each reading of it.
	std::vector<frame::missing_pictures_scope::missing> missing;
	std::vector<const_custom_object_type_ptr> types;
	{
		const frame::missing_pictures_scope noting(missing);
		types = custom_object_type::get_all();
	}
	for (const const_custom_object_type_ptr& type : types) {
		const std::string* path = custom_object_type::get_object_path(type->id() + ".cfg");
		ASSERT_LOG(path != nullptr, "NO OBJECT FILE FOUND: " << type->id());
		if (path->find("experimental") != std::string::npos) {
			continue;
		}
		std::cerr << "OBJECT: " << type->id() << " -> " << *path << "\n";
		if (type->drawn_nowhere()) {
			// Compiled all the same, so that the compiled game has every type the loose one has.
			std::cerr << "WARNING: " << *path << ": the object " << type->id()
			          << " has no animation with a picture (a new object whose frames were never picked)\n";
		}
		zml::node_ptr root =
		    custom_object_type::merge_prototype(zml::parse_zml_from_file(*path, nullptr, true));
		root->erase_attr("prototype");
		docs.objects.insert(std::make_pair(root, "data/compiled/objects/" + type->id() + ".cfg"));
		docs.sources.emplace_back("data/compiled/objects/" + type->id() + ".cfg", *path);
		add_no_compile_images(root, docs.no_compile);
		docs.scan.push_back(root);
		for (const zml::node_ptr& child : root->children()) {
			if (child->name() == "particle_system") {
				docs.scan.push_back(child);
			}
		}
	}
	// The areas collected next read the pictures of these elements again and tell what is missing,
	// as a data error where it goes onto a sheet: the types' notes are told only for the others.
	std::set<std::string> collected;
	for (const zml::node_ptr& parent : docs.scan) {
		for (const zml::node_ptr& element : parent->children()) {
			if (is_collected_element(element->name())) {
				collected.insert(element->attr("image").str());
			}
		}
	}
	for (const frame::missing_pictures_scope::missing& m : missing) {
		if (collected.count(m.image) == 0) {
			std::cerr << m.line + "\n";
		}
	}
}

// Copies every frame of every area, trimmed, onto its sheet.
void blit_areas(const std::vector<animation_area_ptr>& areas, std::vector<surface>& surfaces)
{
	for (const animation_area_ptr& anim : areas) {
		for (const animation_area_ptr& other : areas) {
			if (other != anim && other->dst_image == anim->dst_image &&
			    rects_intersect(anim->dst_area, other->dst_area)) {
				ASSERT_LOG(false, "RECTANGLES CLASH: " << anim->dst_image << " " << anim->dst_area << " vs "
				                                       << other->dst_area);
			}
		}
		ASSERT_INDEX_INTO_VECTOR(anim->dst_image, surfaces);
		const surface src = surface_cache::get(anim->src_image);
		ASSERT_LOG(src, "COULD NOT LOAD IMAGE: '" << anim->src_image << "'");
		const rect& img = anim->anim->area();
		const int pad = anim->anim->pad();
		const int per = frames_per_row(*anim->anim);
		int offset = 0;
		for (int n = 0; n < anim->anim->num_frames(); ++n) {
			const frame::frame_info& f = anim->anim->frames()[n];
			const int cell_x = img.x() + (img.w() + pad) * (n % per);
			const int cell_y = img.y() + (img.h() + pad) * (n / per);
			SDL_Rect src_rect = {Sint16(cell_x + f.x_adjust), Sint16(cell_y + f.y_adjust), Uint16(f.area.w()),
			                     Uint16(f.area.h())};
			SDL_Rect blit_dst = {Sint16(anim->dst_area.x() + offset), Sint16(anim->dst_area.y()),
			                     Uint16(f.area.w()), Uint16(f.area.h())};
			offset += f.area.w();
			ASSERT_GE(blit_dst.x, anim->dst_area.x());
			ASSERT_GE(blit_dst.y, anim->dst_area.y());
			ASSERT_LE(blit_dst.x + blit_dst.w, anim->dst_area.x() + anim->dst_area.w());
			ASSERT_LE(blit_dst.y + blit_dst.h, anim->dst_area.y() + anim->dst_area.h());
			// A straight copy of colour and alpha, not a blend over the transparent sheet.
			SDL_SetAlpha(src.get(), 0, 255);
			SDL_UpperBlit(src.get(), &src_rect, surfaces[anim->dst_image].get(), &blit_dst);
		}
	}
}

// Points every compiled element at its area's place on the sheets.
void rewrite_elements(const std::map<zml::node_ptr, animation_area_ptr>& elements)
{
	for (const auto& entry : elements) {
		const zml::node_ptr& element = entry.first;
		const animation_area* const anim = entry.second.get();
		element->set_attr("image", zml::value("compiled-" + std::to_string(anim->dst_image) + ".png"));
		for (const char* key : {"x", "y", "w", "h", "pad"}) {
			element->erase_attr(key);
		}
		const frame::frame_info& f0 = anim->anim->frames().front();
		element->set_attr("rect",
		                  zml::value(rect(anim->dst_area.x() - f0.x_adjust, anim->dst_area.y() - f0.y_adjust,
		                                  anim->anim->area().w(), anim->anim->area().h())
		                                 .to_string()));
		std::vector<std::string> info;
		int x = anim->dst_area.x();
		for (const frame::frame_info& f : anim->anim->frames()) {
			ASSERT_EQ(f.area.w() + f.x_adjust + f.x2_adjust, anim->anim->area().w());
			ASSERT_EQ(f.area.h() + f.y_adjust + f.y2_adjust, anim->anim->area().h());
			for (int v : {f.x_adjust, f.y_adjust, f.x2_adjust, f.y2_adjust, x, anim->dst_area.y(), f.area.w(),
			              f.area.h()}) {
				info.push_back(std::to_string(v));
			}
			x += f.area.w();
		}
		element->set_attr("frame_info", zml::value(join(info, ',')));
	}
}

// The directories the outputs go to; false, with the reason, when one cannot be made.
bool make_output_directories()
{
	for (const char* dir : {"images", "data/compiled/objects", "data/compiled/gui"}) {
		std::error_code ec;
		std::filesystem::create_directories(dir, ec);
		if (ec || !std::filesystem::is_directory(dir)) {
			std::cerr << "ERROR: could not make the directory " << dir << ": " << ec.message() << "\n";
			return false;
		}
	}
	return true;
}

bool is_sheet_name(const std::string& name)
{
	return is_numbered_file_name(name, "compiled-", ".png");
}

// The folders of the object compiler's outputs, and which names there are its own.
const std::vector<file_set::output_folder>& output_folders()
{
	const auto any = [](const std::string&) { return true; };
	static const std::vector<file_set::output_folder> folders = {
	    {"images", is_sheet_name},
	    {"data/compiled/objects", any},
	    {"data/compiled/gui", any},
	};
	return folders;
}

// The files the last object compile wrote, so that the next removes only what a compile made.
const char* const list_of_outputs = "data/compiled/object_compiler-outputs.txt";

// What killed compiles left: their temporaries of the files a compile writes.
void remove_stale_temporaries_of_outputs()
{
	remove_stale_temporaries_in(output_folders());
	remove_stale_temporaries_in("data/compiled", [](const std::string& name) {
		return name == "gui.cfg" || "data/compiled/" + name == list_of_outputs;
	});
}

// Every file is written to its temporary first; only when all of them are there do they replace the old
// compiled data, all together (file_set): a compile that fails or is stopped leaves the old data whole.
int write_outputs(const documents& docs, const std::vector<surface>& surfaces, std::string* outcome)
{
	file_set outputs("data/compiled");
	int failures = 0;
	// A source whose compiled file no journal could name is refused before anything is staged: a stopped
	// commit of it could never be put back.
	for (const auto& source : docs.sources) {
		failures += !journal_may_name(source.first, source.second);
	}
	if (failures != 0) {
		return failures;
	}
	// A stopped compile encodes no further sheet: each takes a while, and none of them will be used.
	for (std::size_t n = 0; n != surfaces.size() && compile_stop_signal() == 0; ++n) {
		graphics::apply_transparent_key_colors(surfaces[n]);
		const std::string path = "images/compiled-" + std::to_string(n) + ".png";
		std::string bytes;
		if (encode_png(surfaces[n].get(), -1, bytes) != 0) {
			std::cerr << "ERROR: could not write file: " << path << ": " << SDL_GetError() << "\n";
			++failures;
			continue;
		}
		// stage reports its own failures with "ERROR: ", the path and the reason.
		failures += !outputs.stage(path, bytes);
	}
	for (const auto& object : docs.objects) {
		object.first->strip();
		failures += !outputs.stage(object.second, zml::output(object.first));
	}
	failures += !outputs.stage("data/compiled/gui.cfg", zml::output(docs.gui));
	for (const auto& file : docs.gui_files) {
		failures += !outputs.stage("data/compiled/gui/" + file.first, zml::output(file.second));
	}
	if (failures != 0) {
		outputs.abandon();
		if (compile_stop_signal() != 0) {
			end_stopped_compile(outputs.failed_commit_outcome());
		}
		return failures;
	}
	// What an earlier compile wrote that this one does not (a sheet past the last one, an object or GUI
	// file whose source is gone) goes with the commit; a file no compile wrote stays.
	std::vector<std::string> removed;
	if (!outputs.replace_list_of_outputs(list_of_outputs, output_folders(), &removed) || !outputs.commit()) {
		if (compile_stop_signal() != 0) {
			// Stopped before its commit, the list of outputs not staged: what it had staged goes.
			outputs.abandon();
			end_stopped_compile(outputs.failed_commit_outcome());
		}
		*outcome = std::string("1 FILE(S) COULD NOT BE WRITTEN; ") + outputs.failed_commit_outcome();
		return 1;
	}
	remove_stale_temporaries_of_outputs();
	tell_removed("object_compiler", removed);
	std::cerr << "object_compiler: wrote " << counted(docs.objects.size(), "object")
	          << " in data/compiled/objects/, " << counted(docs.gui_files.size(), "GUI file")
	          << " in data/compiled/gui/ with data/compiled/gui.cfg and " << counted(surfaces.size(), "sheet")
	          << listed_sheets("images/compiled-", int(surfaces.size())) << "\n";
	return 0;
}

} // namespace

int compile(std::string* outcome)
{
	// A source that is there but cannot be read (a FIFO, a device, a link that leads nowhere) is refused, not
	// left out: its compiled file would go as one whose source is gone. So is a source folder that cannot be
	// opened; every game has its GUI scripts and object types, while a folder below data/objects that is
	// not there at all is gone with its types.
	const bool gui_files = sources_in_dir_can_be_read("data/gui", false);
	if (!sources_in_dir_can_be_read("data/objects", true) || !gui_files) {
		if (outcome != nullptr) {
			*outcome = "NOTHING WAS COMPILED; THE COMPILED DATA IS AS IT WAS";
		}
		return 1;
	}
	// The compile reads "data/objects/" whatever "--compiled" chose.
	const custom_object_type::source_files_scope source_files;
	documents docs;
	read_documents(docs);

	collection found;
	collect(docs.scan, docs.no_compile, found);
	// Equal keys keep the order of collection, so that a compile of the same data gives the same sheets.
	std::stable_sort(found.areas.begin(), found.areas.end(), compare_animation_areas);

	std::vector<sheet_area> free_list(1);
	int sheet_count = 1;
	for (const animation_area_ptr& area : found.areas) {
		place_area(*area, free_list, sheet_count);
	}

	std::vector<surface> surfaces;
	for (int n = 0; n < sheet_count; ++n) {
		surfaces.push_back(surface(SDL_CreateRGBSurface(SDL_SWSURFACE, sheet_size, sheet_size, 32,
		                                                graphics::engine_rmask, graphics::engine_gmask,
		                                                graphics::engine_bmask, graphics::engine_amask)));
		ASSERT_LOG(surfaces.back(), "COULD NOT MAKE SHEET " << n << ": " << SDL_GetError());
		SDL_FillRect(surfaces.back().get(), nullptr, 0);
	}
	blit_areas(found.areas, surfaces);
	// Every check has passed before the first file is touched: a run that stops leaves the old
	// compiled data whole.
	rewrite_elements(found.elements);
	// Another compile into the compiled data is waited for, none goes on while a game plays from it, and
	// one stopped half-way through replacing it is undone first.
	const compile_session session("data/compiled", "object_compiler", output_folders());
	if (!session.ready()) {
		if (outcome != nullptr) {
			*outcome = session.outcome();
		}
		return 1;
	}
	if (!make_output_directories()) {
		return 1;
	}
	std::string failed;
	const int failures = write_outputs(docs, surfaces, &failed);
	if (outcome != nullptr) {
		*outcome = failed;
	}
	return failures;
}

} // namespace object_compiler

WINDOWLESS_UTILITY(object_compiler, test::ignored_arguments)
{
	static_cast<void>(args);
	// Ctrl+C and SIGTERM end the compile within moments, leaving the compiled data as it was.
	const compile_stopper stopper("object_compiler");
	std::string outcome;
	const int failures = object_compiler::compile(&outcome);
	if (!outcome.empty()) {
		end_compile_not_begun("object_compiler", outcome);
	}
	DATA_ASSERT_LOG(failures == 0,
	                "object_compiler: " << failures
	                                    << " FILE(S) COULD NOT BE WRITTEN; THE COMPILED DATA IS AS IT WAS");
}
