// Surface formulas: the "rgba" function, the pixel callable, the run and its cache, two benchmarks.
#include "graphics/surface_formula.hpp"

#include "core/asserts.hpp"
#include "core/thread.hpp"
#include "core/unit_test.hpp"
#include "formula/formula.hpp"
#include "formula/formula_function.hpp"
#include "graphics/surface_cache.hpp"
#include "zml/zml_value.hpp"

#include <cstdint>
#include <map>
#include <utility>

namespace {

// The channels of one colour, as a formula reads them. Only the first letter of
// a name counts, so "red" reads as "r".
class pixel_callable : public game_logic::formula_callable
{
public:
	pixel_callable(const SDL_PixelFormat* format, Uint32 pixel) : formula_callable(true)
	{
		// SDL_GetRGBA only reads the format, so casting away const is harmless. Each channel
		// arrives scaled to 0..255, and alpha reads as 255 when the format has no alpha bits.
		SDL_GetRGBA(pixel, const_cast<SDL_PixelFormat*>(format), &r_, &g_, &b_, &a_);
	}
	~pixel_callable() override {}

	variant get_value(const std::string& key) const override
	{
		if (key.empty()) {
			return variant();
		}
		switch (key[0]) {
		case 'r': return variant(int(r_));
		case 'g': return variant(int(g_));
		case 'b': return variant(int(b_));
		case 'a': return variant(int(a_));
		default: return variant();
		}
	}

private:
	Uint8 r_, g_, b_, a_;
};

// rgba(r, g, b, a): the four low bytes packed into a pixel of the surface's own format.
class rgba_function : public game_logic::function_expression
{
public:
	rgba_function(const surface& s, const args_list& args) : function_expression("rgba", args, 4, -1), surf_(s) {}
	~rgba_function() override {}

	variant execute(const game_logic::formula_callable& variables) const override
	{
		Uint8 channel[4];
		for (int i = 0; i < 4; ++i) {
			// The cast wraps instead of clamping: 256 becomes 0, 300 becomes 44 and -1 becomes
			// 255.
			channel[i] = Uint8(args()[i]->evaluate(variables).as_int());
		}
		const Uint32 pixel = SDL_MapRGBA(surf_->format, channel[0], channel[1], channel[2], channel[3]);
		// A pixel with its top bit set turns into a negative int here; run_formula_in_place casts
		// it back to Uint32, which restores the same bits.
		return variant(int(pixel));
	}

private:
	surface surf_;
};

class surface_formula_symbol_table : public game_logic::function_symbol_table
{
public:
	explicit surface_formula_symbol_table(const surface& s) : surf_(s) {}
	~surface_formula_symbol_table() override {}

	game_logic::expression_ptr create_function(const std::string& fn,
	                                           const std::vector<game_logic::expression_ptr>& args,
	                                           const game_logic::formula_callable_definition* def) const override
	{
		if (fn == "rgba") {
			return game_logic::expression_ptr(new rgba_function(surf_, args));
		}
		return function_symbol_table::create_function(fn, args, def);
	}

private:
	surface surf_;
};

// Every run lasts at least this long, counted from its start to its end, on
// every way out.
class minimum_duration
{
public:
	explicit minimum_duration(Uint32 millis) : start_(SDL_GetTicks()), millis_(millis) {}
	~minimum_duration()
	{
		// Unsigned subtraction stays right when the tick counter wraps: a start of 0xFFFFFFFE and
		// a current tick of 3 give 5, so a minimum of 6 waits 1 ms more.
		const Uint32 elapsed = SDL_GetTicks() - start_;
		if (elapsed < millis_) {
			SDL_Delay(millis_ - elapsed);
		}
	}

private:
	Uint32 start_;
	Uint32 millis_;
};

struct formula_cache
{
	threading::mutex mutex;
	// The key holds the input surface itself, so the input stays alive with its entry and its
	// address cannot be reused by another image that would then match.
	std::map<std::pair<surface, std::string>, surface> entries;
};

// Formula evaluations of the latest run on this thread.
thread_local int last_run_evaluations = 0;

formula_cache& the_formula_cache()
{
	static formula_cache* c = new formula_cache;
	return *c;
}

} // namespace

void run_formula_in_place(surface s, const std::string& formula)
{
	// Declared first so that it is destroyed last: the wait also covers a formula that fails to
	// compile.
	minimum_duration duration(6);
	surface_formula_symbol_table table(s);
	// Compiled before the surface is locked or a pixel is written, so a compile error leaves the
	// picture as it was.
	game_logic::formula f(zml::value(formula), &table);

	SDL_Surface* surf = s.get();
	const bool locked = SDL_MUSTLOCK(surf) && SDL_LockSurface(surf) == 0;
	const SDL_PixelFormat* format = surf->format;
	// Mapped with alpha 0 so that it can be compared with pixels whose alpha bits are masked off.
	const Uint32 key = SDL_MapRGBA(surf->format, 111, 109, 81, 0);
	std::map<Uint32, Uint32> colors;
	last_run_evaluations = 0;

	Uint32* pixels = static_cast<Uint32*>(surf->pixels);
	// Pixels are walked as one run of w * h words without looking at the pitch, hence the need for
	// rows without padding.
	const std::size_t count = std::size_t(surf->w) * surf->h;
	for (std::size_t i = 0; i < count; ++i) {
		const Uint32 pixel = pixels[i];
		if ((pixel & ~format->Amask) == key) {
			continue;
		}
		// Results are remembered by original pixel value. With "rgba(b,r,g,a)", the first (10, 20,
		// 30, 255) is evaluated to (30, 10, 20, 255), and later equal pixels take that from the
		// map.
		auto it = colors.find(pixel);
		if (it != colors.end()) {
			pixels[i] = it->second;
			continue;
		}
		pixel_callable p(format, pixel);
		// The callable lives on this frame; the extra reference keeps a formula
		// that hands out "self" from ever deleting it.
		p.add_ref();
		++last_run_evaluations;
		const Uint32 value = Uint32(f.execute(p).as_int());
		colors[pixel] = value;
		pixels[i] = value;
	}

	if (locked) {
		SDL_UnlockSurface(surf);
	}
}

surface run_formula(const surface& input, const std::string& formula)
{
	if (formula.empty() || !input) {
		return input;
	}
	formula_cache& cache = the_formula_cache();
	const std::pair<surface, std::string> key(input, formula);
	{
		// The lock is dropped during the run, so two threads may both compute a missing entry; the
		// later store then replaces the earlier one.
		threading::lock l(cache.mutex);
		auto it = cache.entries.find(key);
		if (it != cache.entries.end()) {
			return it->second;
		}
	}
	surface copy = graphics::convert_to_engine_format(input);
	if (!copy) {
		// A failed conversion is not stored, so the next call tries again. The same holds when the
		// formula throws below.
		return copy;
	}
	run_formula_in_place(copy, formula);
	threading::lock l(cache.mutex);
	cache.entries[key] = copy;
	return copy;
}

namespace surface_formula_internal {

int evaluations_in_last_run()
{
	return last_run_evaluations;
}

} // namespace surface_formula_internal

unsigned get_gl_shader_program(const std::vector<std::string>&, const std::vector<std::string>&)
{
	return 0;
}

BENCHMARK(surface_formula)
{
	surface s = surface_cache::get("characters/quillby-spritesheet1.png");
	ASSERT_LOG(s.get(), "s.get()");
	surface target = graphics::create_engine_surface(s->w, s->h);
	// The cached sheet is shared with other callers, so the in-place runs work on a copy.
	SDL_BlitSurface(s.get(), nullptr, target.get(), nullptr);
	for (int i = 0; i < benchmark_iterations; ++i) {
		run_formula_in_place(target, "rgba(b,r,g,a)");
	}
}

BENCHMARK(pixel_table)
{
	static const std::uint32_t colors[] = {0xFF00FFFF, 0xFFFFFFFF, 0x9772FF13, 0xFF002145, 0x00FFFFFF, 0x94FF28FF};
	std::vector<std::uint32_t> table(1000000);
	for (std::size_t i = 0; i < table.size(); ++i) {
		table[i] = colors[i % 6];
	}
	std::map<std::uint32_t, std::uint32_t> mapping;
	mapping[colors[0]] = 0x00FF0000;
	for (int i = 1; i < 6; ++i) {
		mapping[colors[i]] = colors[i - 1];
	}
	for (int n = 0; n < benchmark_iterations; ++n) {
		for (std::uint32_t& value : table) {
			// Each pass moves a colour one step down the chain: colors[2], colors[1], colors[0],
			// 0x00FF0000. That last value has no entry, so operator[] inserts one holding 0, and 0
			// then maps to itself. From the seventh pass on, the whole table is 0.
			value = mapping[value];
		}
	}
}
