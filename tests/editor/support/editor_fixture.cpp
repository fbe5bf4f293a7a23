// The editor tests' set-up: a window, a scratch copy of the sample game and emptied caches.
#include "tests/editor/support/editor_fixture.hpp"

#include <algorithm>
#include <filesystem>

#include "editor/editor_script.hpp"
#include "game/load_level.hpp"
#include "gui/grid_widget.hpp"
#include "game/load_level_internal.hpp"
#include "game/preferences.hpp"
#include "game/scene_overlays.hpp"
#include "gui/framed_gui_element.hpp"
#include "gui/graphical_font.hpp"
#include "gui/gui_section.hpp"
#include "level/tile_map.hpp"
#include "objects/custom_object_functions.hpp"
#include "objects/custom_object_type.hpp"
#include "tests/graphics/support/gl_window.hpp"
#include "zml/zml_parser.hpp"
#include "zml/zml_schema.hpp"

namespace editor_test
{

namespace
{

void reset_caches()
{
	custom_object_type::clear_cache();
	// A neighbour still being preloaded would read the next test's folder, or one already removed.
	load_level_internal::join_level_zml_loaders();
	clear_level_zml_cache();
	load_level_internal::reset_level_directory();
	preferences::set_load_compiled(false);
	editor::forget_palettes();
	editor_script::forget_scripts();
	editor::cache().clear();
	editor::requested_level().clear();
	scene_overlays::reset();
}

} // namespace

std::string small_level(const std::string& attributes)
{
	return "[level]\n" + attributes +
	       "\ndimensions=\"0,0,127,95\"\n[tile_map]\nx=\"0\"\ny=\"0\"\nzorder=\"0\"\ntiles=\"\n,,,\n,,,\ng,g,"
	       "g,g\"\n"
	       "[/tile_map]\n[/level]\n";
}

std::string ground_rows(int rows, int first_ground_row)
{
	std::string out;
	for (int row = 0; row < rows; ++row) {
		for (int col = 0; col < 32; ++col) {
			out += std::string(col ? "," : "") + (row >= first_ground_row ? "g" : "");
		}
		out += "\n";
	}
	return out;
}

point answer_button_centre(const gui::dialog& prompt, int answer)
{
	const gui::grid* g = dynamic_cast<const gui::grid*>(prompt.widgets().back().get());
	if (!g || int(g->visible_cells().size()) <= answer) {
		ADD_FAILURE() << "the prompt has no button " << answer;
		return point(0, 0);
	}
	const gui::widget_ptr& b = g->visible_cells()[std::size_t(answer)];
	return point(prompt.x() + g->x() + b->x() + b->width() / 2,
	             prompt.y() + g->y() + b->y() + b->height() / 2);
}

bool shown(const std::string& text)
{
	const std::vector<std::string>& messages = scene_overlays::debug_message_texts();
	return std::any_of(messages.begin(), messages.end(),
	                   [&text](const std::string& m) { return m.find(text) != std::string::npos; });
}

std::map<int, std::vector<std::string>> all_tiles(const level& lvl, int x1, int y1, int x2, int y2)
{
	std::map<int, std::vector<std::string>> out;
	for (const auto& layer : lvl.tile_maps()) {
		lvl.get_tile_rect(layer.first, x1, y1, x2, y2, out[layer.first]);
	}
	return out;
}

const std::string& fixture::open_window()
{
	// The editor's side panels draw buttons and labels in the sample's GUI art.
	static const std::string failure = [] {
		const std::string opened = graphics_test::open_window();
		if (opened.empty()) {
			const zml::node_ptr gui = zml::parse_zml_from_file("data/gui.cfg");
			gui_section::init(gui);
			framed_gui_element::init(gui);
			graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
		}
		return opened;
	}();
	return failure;
}

void fixture::SetUp()
{
	const std::string& failure = open_window();
	if (!failure.empty()) {
		FAIL() << failure;
	}
	const std::filesystem::path sample = std::filesystem::current_path();
	dir_.reset(new test_support::scratch_cwd("quillby-editor-"));
	for (const char* part : {"data", "images"}) {
		std::filesystem::copy(sample / part, path() + "/" + part, std::filesystem::copy_options::recursive);
	}
	reset_caches();
	// The menu bar's buttons draw the sample's GUI art.
	static const bool art_loaded = [] {
		const zml::node_ptr gui = zml::parse_zml_from_file("data/gui.cfg");
		gui_section::init(gui);
		framed_gui_element::init(gui);
		return true;
	}();
	(void)art_loaded;
	saved_prompt_ = editor::prompt_to_save();
	saved_overwrite_prompt_ = editor::prompt_to_overwrite();
	// The real question would wait for ever for an answer no test gives.
	editor::prompt_to_overwrite() = [](const std::string& path) {
		ADD_FAILURE() << "asked whether to overwrite " << path;
		return false;
	};
	zml::schema::init(zml::parse_zml_from_file("data/schema.cfg"));
	tile_map::init(zml::parse_zml_from_file("data/tiles.cfg"));
	init_custom_object_functions(zml::parse_zml_from_file("data/functions.cfg"));
	// The editor's dialogs and its tool palette draw with the GUI art and the bitmap fonts.
	const zml::node_ptr gui = zml::parse_zml_from_file("data/gui.cfg");
	gui_section::init(gui);
	framed_gui_element::init(gui);
	graphical_font::init(zml::parse_zml_from_file("data/fonts.cfg"));
	dir_->make_dir("userdata/stats");
	preferences::set_config_path(path() + "/userdata");
	// The editor's reports show among the debug messages, kept only in debug mode.
	preferences::parse_arg("--debug");
}

void fixture::TearDown()
{
	editor_.reset();
	// A neighbour still being preloaded would find its file gone with the scratch copy.
	load_level_internal::join_level_zml_loaders();
	{
		level idle;
		idle.set_as_current_level();
	}
	reset_caches();
	editor::prompt_to_save() = saved_prompt_;
	editor::prompt_to_overwrite() = saved_overwrite_prompt_;
	preferences::set_config_path("userdata");
	preferences::parse_arg("--no-debug");
	dir_.reset();
}

editor& fixture::open(const std::string& level_cfg)
{
	editor_.reset(new editor(level_cfg));
	return *editor_;
}

bool quit_asks_to_save(editor& e)
{
	bool asked = false;
	editor::prompt_to_save() = [&](bool* cancelled) {
		asked = true;
		*cancelled = false;
		return 2;
	};
	EXPECT_FALSE(e.confirm_quit());
	return asked;
}

} // namespace editor_test
