// The stored settings with their defaults, the double-scale flag word, the editor's screen-size scope and the paths.
#include "game/preferences.hpp"

#include <atomic>
#include <cstdlib>
#include <ctime>

#include "core/filesystem.hpp"
#include "formula/constant_sources.hpp"
#include "formula/game_registry.hpp"
#include "game/preferences_internal.hpp"

namespace preferences {

namespace internal {

settings::settings()
    : no_sound(false), no_music(false), level_path("data/level/"), user_data_path("userdata/"),
      save_file_path("userdata/save.cfg"), auto_save_file_path("userdata/autosave.cfg"), show_hitboxes(false),
      show_control_areas(false), use_pixel_scaling(false), fullscreen(false), resizable(false), reverse_ab(false),
      control_scheme("iphone_2d"), load_compiled(false), force_no_npot_textures(false), debug(false),
      show_fps(false), use_16bpp_textures(false), iphone_system(false), compiling_tiles(false), relay(false), run_failing_tests(false),
      view_width(800), view_height(600), window_width(800), window_height(600), frame_time_millis(20),
      use_joystick(true), send_stats(true), double_scale_flag(-1), editor_scope_count(0)
{
	// Replaces the -1 from the initialiser list with the value the default widths give: 800 >=
	// 800, so it stays -1.
	recompute_double_scale_flag();
}

// Must be called after either width changes, since the word is stored and not worked out on
// reading. A window 640 wide with a view 1280 wide gives -2; equal widths give -1.
void settings::recompute_double_scale_flag() { double_scale_flag = window_width >= view_width ? -1 : -2; }

settings& store()
{
	// Built on first use so that other units' static initialisers may read it.
	static settings s;
	return s;
}

} // namespace internal

namespace {

using internal::store;

// 0 means "not made yet". Atomic because the statistics writer may be the first to ask.
std::atomic<int>& user_id_word()
{
	static std::atomic<int> id(0);
	return id;
}

} // namespace

bool no_sound() { return store().no_sound; }
bool no_music() { return store().no_music; }

const std::string& level_path() { return store().level_path; }
// This pointer and the two below point into the stored strings, so they hold only until a path is
// changed by set_config_path, expand_data_paths or reset_to_defaults. Copy the text to keep it
// longer.
const char* user_data_path() { return store().user_data_path.c_str(); }
const char* save_file_path() { return store().save_file_path.c_str(); }
const char* auto_save_file_path() { return store().auto_save_file_path.c_str(); }

bool show_hitboxes() { return store().show_hitboxes; }
bool show_control_areas() { return store().show_control_areas; }
bool debug() { return store().debug; }
bool show_fps() { return store().show_fps; }
bool run_failing_tests() { return store().run_failing_tests; }
void set_run_failing_tests(bool value) { store().run_failing_tests = value; }

bool use_pixel_scaling() { return store().use_pixel_scaling; }
void set_use_pixel_scaling(bool value) { store().use_pixel_scaling = value; }
bool fullscreen() { return store().fullscreen; }
void set_fullscreen(bool value) { store().fullscreen = value; }
bool resizable() { return store().resizable; }
bool screen_rotated() { return false; }

bool reverse_ab() { return store().reverse_ab; }
void set_reverse_ab(bool value) { store().reverse_ab = value; }
const std::string& control_scheme() { return store().control_scheme; }
void set_control_scheme(const std::string& scheme) { store().control_scheme = scheme; }
bool use_joystick() { return store().use_joystick; }

bool load_compiled() { return store().load_compiled; }
void set_load_compiled(bool value) { store().load_compiled = value; }
bool force_no_npot_textures() { return store().force_no_npot_textures; }
bool use_16bpp_textures() { return store().use_16bpp_textures; }
bool iphone_system() { return store().iphone_system; }
bool compiling_tiles() { return store().compiling_tiles; }
void set_compiling_tiles(bool value) { store().compiling_tiles = value; }

bool relay() { return store().relay; }
void set_relay(bool value) { store().relay = value; }
bool send_stats() { return store().send_stats; }

int user_id()
{
	std::atomic<int>& word = user_id_word();
	int id = word.load();
	if (id != 0) {
		return id;
	}
	// The XOR is 0 when both numbers are equal, hence the check that follows.
	int made = static_cast<int>(std::time(nullptr)) ^ std::rand();
	if (made == 0) {
		// Zero would read back as "not made" in the next run.
		made = 1;
	}
	// Whoever stores first wins; a loser returns the winner's id.
	if (word.compare_exchange_strong(id, made)) {
		return made;
	}
	// The failed exchange has loaded the stored value into id, so this is the winner's id and not
	// the 0 read earlier. The strong form matters: a weak one may fail without a winner and leave
	// id at 0.
	return id;
}

void set_user_id(int id) { user_id_word().store(id); }

const std::string& version()
{
	static const std::string v = "1.2.2";
	return v;
}

void prepare_shared_values()
{
	// Both results are dropped on purpose; the calls matter because the first fills the atomic
	// word and the second constructs the static string.
	user_id();
	version();
}

int view_width() { return store().view_width; }
int view_height() { return store().view_height; }
int window_width() { return store().window_width; }
int window_height() { return store().window_height; }

void set_view_width(int w)
{
	store().view_width = w;
	store().recompute_double_scale_flag();
}

void set_view_height(int h) { store().view_height = h; }

void set_window_width(int w)
{
	internal::settings& s = store();
	s.window_width = w;
	// With an editor scope alive the view has to keep matching the window, so the width is copied.
	// The two are then equal, which is the -1 case of the flag word.
	if (s.editor_scope_count > 0) {
		s.view_width = w;
		s.double_scale_flag = -1;
	} else {
		s.recompute_double_scale_flag();
	}
}

void set_window_height(int h)
{
	internal::settings& s = store();
	s.window_height = h;
	if (s.editor_scope_count > 0) {
		s.view_height = h;
	}
}

void set_widescreen()
{
	internal::settings& s = store();
	// Multiplying before dividing keeps the ratio in whole numbers: 600 * 16 / 9 is 9600 / 9 =
	// 1066, with the fraction dropped, whereas 16 / 9 on its own would be 1.
	s.window_width = s.window_height * 16 / 9;
	s.view_width = s.view_height * 16 / 9;
	s.recompute_double_scale_flag();
}

int frame_time_millis() { return store().frame_time_millis; }

int double_scale_flag() { return store().double_scale_flag; }
// -1 has bit 0 set and gives true; -2 has it clear and gives false.
bool double_scale() { return (store().double_scale_flag & 1) != 0; }

// The old view size is saved before the body overwrites it. A nested scope saves the size its
// outer scope set, which is why the scopes must end in reverse order.
editor_screen_size_scope::editor_screen_size_scope() : width_(store().view_width), height_(store().view_height)
{
	internal::settings& s = store();
	++s.editor_scope_count;
	s.view_width = s.window_width;
	s.view_height = s.window_height;
}

// Puts back the saved view size, dropping whatever the view became meanwhile; changes to the
// window size stay.
editor_screen_size_scope::~editor_screen_size_scope()
{
	internal::settings& s = store();
	s.view_width = width_;
	s.view_height = height_;
	--s.editor_scope_count;
}

namespace {

int double_scale_constant() { return double_scale() ? 1 : 0; }

} // namespace

void install_formula_constant_sources()
{
	// Starts from the current sources and changes two of them, so the rest survive the write back.
	// Functions are stored, not their present values, so settings changed later are still seen.
	game_logic::constant_sources sources = game_logic::get_constant_sources();
	sources.double_scale = double_scale_constant;
	sources.iphone_system = iphone_system;
	game_logic::set_constant_sources(sources);
}

namespace {
// Installed while the program loads, like the key bindings, so that no formula
// is ever parsed against the defaults.
[[maybe_unused]] const int formula_sources_installed = (install_formula_constant_sources(), 0);
} // namespace

game_logic::formula_callable* registry() { return &game_registry::instance(); }

void set_config_path(const std::string& path)
{
	internal::settings& s = store();
	s.user_data_path = path;
	// The empty test comes first because back() must not be called on an empty string. "saves"
	// becomes "saves/", and an empty path becomes "/".
	if (s.user_data_path.empty() || s.user_data_path.back() != '/') {
		s.user_data_path += "/";
	}
	// Built after the slash is in place, giving "saves/save.cfg" for "saves".
	s.save_file_path = s.user_data_path + "save.cfg";
	s.auto_save_file_path = s.user_data_path + "autosave.cfg";
}

void expand_path(std::string& path)
{
	// Only the first character is replaced, so "~/data/" becomes "PROGDIR:/data/". A second call
	// changes nothing, as the path no longer starts with "~".
	if (!path.empty() && path[0] == '~') {
		path.replace(0, 1, "PROGDIR:");
	}
}

void expand_data_paths()
{
	// The save paths are strings of their own, built from the user data path as it was then, so
	// each needs its own expansion. A path configured after this call stays unexpanded until the
	// next one.
	internal::settings& s = store();
	expand_path(s.level_path);
	expand_path(s.save_file_path);
	expand_path(s.auto_save_file_path);
	expand_path(s.user_data_path);
}

bool create_user_data_dir() { return !get_dir(store().user_data_path).empty(); }

void reset_to_defaults()
{
	// This also sets the editor scope count to 0, so no editor_screen_size_scope may be alive
	// here: its destructor would take the count to -1 and bring back the old view size.
	store() = internal::settings();
	// The id is kept outside the settings record and needs its own reset; the next user_id() then
	// makes a new one.
	set_user_id(0);
}

} // namespace preferences
