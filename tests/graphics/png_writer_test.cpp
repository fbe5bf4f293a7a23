// Tests of the PNG writer against memory streams and files: layouts, chunks, compression, failures.
#include "graphics/png_writer.hpp"

#include "graphics/pixel_layout.hpp"

#include "tests/graphics/support/graphics_test_support.hpp"

#include <SDL_image.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using graphics_test::make_surface;
using graphics_test::pixel_at;
using graphics_test::scratch_dir;

namespace {

// The PNG written to a large memory buffer.
std::string encode(SDL_Surface* s, int compression)
{
	// One megabyte is the limit for an encoded picture here; a larger one would make write_png
	// fail.
	std::vector<char> buf(1 << 20);
	SDL_RWops* rw = SDL_RWFromMem(buf.data(), int(buf.size()));
	const int result = write_png(rw, s, compression);
	// The stream's position after writing is the file's length, so it is read before the stream is
	// closed.
	const int size = SDL_RWtell(rw);
	SDL_RWclose(rw);
	EXPECT_EQ(result, 0) << SDL_GetError();
	return result == 0 ? std::string(buf.data(), size) : std::string();
}

// Reads a big-endian number, as PNG stores them. The casts to Uint8 keep a byte such as 0x89 from
// being sign-extended where char is signed. The caller must make sure that four bytes are there.
std::uint32_t be32(const std::string& png, std::size_t at)
{
	return (std::uint32_t(Uint8(png[at])) << 24) | (std::uint32_t(Uint8(png[at + 1])) << 16) |
	       (std::uint32_t(Uint8(png[at + 2])) << 8) | Uint8(png[at + 3]);
}

// One PNG chunk without its length and checksum.
struct chunk
{
	std::string type;
	std::string data;
};

// Starts after the 8-byte signature. Each chunk has a 4-byte length, a 4-byte type, the data and a
// 4-byte checksum, hence the step of 12 + len. Checksums are not verified, and an empty string
// gives no chunks.
std::vector<chunk> chunks(const std::string& png)
{
	std::vector<chunk> result;
	std::size_t at = 8;
	while (at + 8 <= png.size()) {
		const std::uint32_t len = be32(png, at);
		result.push_back({png.substr(at + 4, 4), png.substr(at + 8, len)});
		at += 12 + len;
	}
	return result;
}

// Each type is followed by a space, the last one too, so expected strings end in a space.
std::string chunk_types(const std::string& png)
{
	std::string types;
	for (const chunk& c : chunks(png)) {
		types += c.type + " ";
	}
	return types;
}

// The result points into cs, so it is valid only while that vector lives unchanged; a temporary
// must not be passed.
const chunk* find_chunk(const std::vector<chunk>& cs, const std::string& type)
{
	for (const chunk& c : cs) {
		if (c.type == type) {
			return &c;
		}
	}
	return nullptr;
}

// Byte 25 follows the signature (8), the chunk header (8), width and height (4 each) and bit depth
// (1). Values are 2 for RGB, 3 for palette and 6 for RGBA.
int color_type(const std::string& png)
{
	return Uint8(png[25]);
}

// The compressed stream may be split over several IDAT chunks, so their data is joined before it
// is read.
std::string image_data(const std::string& png)
{
	std::string idat;
	for (const chunk& c : chunks(png)) {
		if (c.type == "IDAT") {
			idat += c.data;
		}
	}
	return idat;
}

// The raw rows (filter byte, then samples) of an uncompressed zlib stream: a
// two-byte header, then stored blocks (a header byte, LEN, NLEN, the bytes).
std::string stored_rows(const std::string& z)
{
	std::string out;
	std::size_t at = 2;
	for (;;) {
		if (at + 5 > z.size()) {
			ADD_FAILURE() << "truncated stored block";
			return out;
		}
		const int header = Uint8(z[at]);
		EXPECT_EQ((header >> 1) & 3, 0) << "not a stored block";
		// Lengths in stored blocks are little-endian, unlike those of PNG chunks, and NLEN is LEN
		// with its bits inverted.
		const std::size_t len = Uint8(z[at + 1]) | (std::size_t(Uint8(z[at + 2])) << 8);
		const std::size_t nlen = Uint8(z[at + 3]) | (std::size_t(Uint8(z[at + 4])) << 8);
		EXPECT_EQ(len ^ 0xFFFF, nlen);
		out += z.substr(at + 5, len);
		at += 5 + len;
		// The lowest header bit marks the last block; the zlib checksum after it is left unread.
		if (header & 1) {
			return out;
		}
	}
}

surface decode(const std::string& png)
{
	SDL_RWops* rw = SDL_RWFromConstMem(png.data(), int(png.size()));
	// The 1 has the loader close the stream; a picture that can't be read gives a null surface.
	return surface(IMG_Load_RW(rw, 1));
}

// The image data libpng itself writes for the RGBA rows of an engine-layout
// surface at a zlib level, with its default filters: what the writer must
// give for that level.
std::string reference_image_data(const surface& s, int level)
{
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	std::string out;
	png_set_write_fn(
	    png, &out,
	    [](png_structp p, png_bytep data, png_size_t n) {
		    static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<const char*>(data), n);
	    },
	    nullptr);
	png_set_compression_level(png, level);
	png_set_IHDR(png, info, s->w, s->h, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
	             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int y = 0; y < s->h; ++y) {
		// Steps by pitch, since a surface's rows may be padded beyond their pixels.
		png_write_row(png, static_cast<png_bytep>(s->pixels) + y * s->pitch);
	}
	png_write_end(png, info);
	png_destroy_write_struct(&png, &info);
	return image_data(out);
}

// Mixes opaque, half and fully transparent pixels. The third is green with alpha 0, which shows
// whether colour is kept where nothing is visible.
surface picture()
{
	return make_surface(3, 2, {0xFF000080, 0x00FF00FF, 0x0000FF00, 0x11223344, 0x556677FF, 0x8899AAFF});
}

} // namespace

TEST(png_writer, engine_layout_is_written_as_rgba_from_its_own_bytes)
{
	surface s = picture();
	const std::string png = encode(s.get(), 6);
	EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
	EXPECT_EQ(chunk_types(png), "IHDR IDAT IEND ");
	// Width is at 16, after the 8-byte signature and the 8-byte chunk header; height follows at 20
	// and bit depth at 24.
	EXPECT_EQ(be32(png, 16), 3u);
	EXPECT_EQ(be32(png, 20), 2u);
	EXPECT_EQ(Uint8(png[24]), 8);
	EXPECT_EQ(color_type(png), 6);
	surface back = graphics::convert_to_engine_format(decode(png));
	ASSERT_TRUE(back);
	for (int y = 0; y < 2; ++y) {
		for (int x = 0; x < 3; ++x) {
			EXPECT_EQ(pixel_at(back, x, y), pixel_at(s, x, y)) << x << "," << y;
		}
	}
}

TEST(png_writer, other_alpha_layout_gives_the_same_file)
{
	surface engine = picture();
	surface other = graphics::create_surface(3, 2);
	// With alpha blending off, the blit copies all four channels; otherwise it would blend the
	// colours and leave the target's alpha at 0.
	SDL_SetAlpha(engine.get(), 0, 255);
	SDL_BlitSurface(engine.get(), nullptr, other.get(), nullptr);
	EXPECT_EQ(encode(other.get(), 6), encode(engine.get(), 6));
}

TEST(png_writer, surface_without_alpha_is_rgb)
{
	// An alpha mask of 0 means the fourth byte is padding, which must not reach the file.
	surface rgbx(SDL_CreateRGBSurface(SDL_SWSURFACE, 2, 1, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0));
	Uint32* p = static_cast<Uint32*>(rgbx->pixels);
	p[0] = SDL_MapRGB(rgbx->format, 10, 20, 30);
	p[1] = SDL_MapRGB(rgbx->format, 40, 50, 60);
	const std::string png = encode(rgbx.get(), 0);
	EXPECT_EQ(color_type(png), 2);
	// One filter byte, then two RGB pixels. The length 7 is given because the text starts with a
	// zero byte.
	EXPECT_EQ(stored_rows(image_data(png)), std::string("\0\x0a\x14\x1e\x28\x32\x3c", 7));

	// The same two pixels packed in three bytes each must give an identical file.
	surface rgb24(SDL_CreateRGBSurface(SDL_SWSURFACE, 2, 1, 24, graphics::rgb24_rmask, graphics::rgb24_gmask,
	                                   graphics::rgb24_bmask, 0));
	Uint8* b = static_cast<Uint8*>(rgb24->pixels);
	const Uint8 bytes[] = {10, 20, 30, 40, 50, 60};
	std::copy(bytes, bytes + 6, b);
	EXPECT_EQ(encode(rgb24.get(), 0), png);
}

TEST(png_writer, compression_levels)
{
	surface s = make_surface(16, 16, std::vector<std::uint32_t>(256, 0x336699FF));
	// FLEVEL, the top two bits of the zlib stream's second byte: 0 for levels
	// 0 and 1, 2 for the default level 6, 3 for levels 7 to 9.
	const struct {
		// Values outside the range are accepted: 12 gives the same FLEVEL as 9, and -3 that of the
		// default.
		int compression;
		int flevel;
	} cases[] = {{12, 3}, {9, 3}, {-3, 2}, {0, 0}, {1, 0}};
	for (const auto& c : cases) {
		const std::string z = image_data(encode(s.get(), c.compression));
		ASSERT_GE(z.size(), 3u);
		EXPECT_EQ(Uint8(z[1]) >> 6, c.flevel) << c.compression;
	}
	// Levels 2 to 8 reach zlib unchanged: the compressed data is what libpng
	// makes at that very level. The picture is varied enough that no two levels
	// compress it alike, so a level changed on the way would show.
	std::vector<std::uint32_t> varied(64 * 64);
	// A fixed seed makes the picture the same in every run.
	std::uint32_t state = 12345;
	for (std::uint32_t& p : varied) {
		state = state * 1103515245u + 12345u;
		// The shift leaves 16 bits, so red and green are 0, blue varies from 0 to 15, and alpha is
		// forced to 255.
		p = ((state >> 16) & 0x0F0F0F0Fu) | 0x000000FFu;
	}
	const surface busy = make_surface(64, 64, varied);
	std::set<std::string> distinct;
	for (int level = 2; level <= 8; ++level) {
		const std::string expected = reference_image_data(busy, level);
		distinct.insert(expected);
		EXPECT_EQ(image_data(encode(busy.get(), level)), expected) << "level " << level;
	}
	// Seven levels, 2 to 8, need seven different streams, or the comparison above could miss a
	// changed level.
	EXPECT_EQ(distinct.size(), 7u) << "the picture does not tell the levels apart";

	// Level 0: stored blocks (type 00) and every row unfiltered.
	const std::string z = image_data(encode(s.get(), 0));
	const std::string rows = stored_rows(z);
	// Each row is a filter byte and 16 pixels of 4 bytes, 65 bytes in all, so 1040 for the
	// picture.
	ASSERT_EQ(rows.size(), 16u * (1 + 16 * 4));
	for (int y = 0; y < 16; ++y) {
		EXPECT_EQ(rows[std::size_t(y) * 65], '\0') << y;
	}
}

TEST(png_writer, paletted_surfaces_and_transparency)
{
	surface s(SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 1, 8, 0, 0, 0, 0));
	SDL_Color colors[6] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}, {13, 14, 15, 0}, {16, 17, 18, 0}};
	SDL_SetColors(s.get(), colors, 0, 6);
	Uint8* p = static_cast<Uint8*>(s->pixels);
	p[0] = 0;
	p[1] = 4;
	p[2] = 5;
	p[3] = 1;
	// Taken from the surface, because the palette can have more entries than the six set here and
	// PLTE is expected to hold them all.
	const int ncolors = s->format->palette->ncolors;

	std::string png = encode(s.get(), 6);
	EXPECT_EQ(color_type(png), 3);
	EXPECT_EQ(chunk_types(png), "IHDR PLTE IDAT IEND ");
	std::vector<chunk> cs = chunks(png);
	const chunk* plte = find_chunk(cs, "PLTE");
	ASSERT_TRUE(plte);
	ASSERT_EQ(plte->data.size(), std::size_t(ncolors) * 3);
	EXPECT_EQ(plte->data.substr(0, 18), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12"));

	SDL_SetColorKey(s.get(), SDL_SRCCOLORKEY, 4);
	png = encode(s.get(), 6);
	EXPECT_EQ(chunk_types(png), "IHDR PLTE tRNS IDAT IEND ");
	// Replaces the vector that plte points into, so plte is not to be used from here on.
	cs = chunks(png);
	const chunk* trns = find_chunk(cs, "tRNS");
	ASSERT_TRUE(trns);
	// One alpha byte per palette index up to the key: 0 to 3 opaque, 4 transparent. PNG treats
	// later indices as opaque, so the list can stop there.
	EXPECT_EQ(trns->data, std::string("\xff\xff\xff\xff\x00", 5));

	// A colour key past the last possible index makes no pixel transparent.
	SDL_SetColorKey(s.get(), SDL_SRCCOLORKEY, 0xFFFFFFFFu);
	// Confirms that SDL kept the key whole; if it had been cut to a byte, the next check would be
	// testing an ordinary index.
	ASSERT_EQ(s->format->colorkey, 0xFFFFFFFFu);
	png = encode(s.get(), 6);
	EXPECT_EQ(chunk_types(png), "IHDR PLTE IDAT IEND ");
}

TEST(png_writer, per_surface_alpha_is_kept_and_restored)
{
	surface s = picture();
	SDL_SetAlpha(s.get(), SDL_SRCALPHA, 77);
	surface other = graphics::create_surface(3, 2);
	{
		surface copy_src = picture();
		// Blending is switched off so that the pixels arrive with their own alpha.
		SDL_SetAlpha(copy_src.get(), 0, 255);
		SDL_BlitSurface(copy_src.get(), nullptr, other.get(), nullptr);
	}
	// Were this alpha applied while writing, it would change the pixels; the file must hold them
	// unscaled.
	SDL_SetAlpha(other.get(), SDL_SRCALPHA, 77);
	const std::string png = encode(other.get(), 6);
	// The writer must hand the surface back with the flag and the value its caller had set.
	EXPECT_TRUE(other->flags & SDL_SRCALPHA);
	EXPECT_EQ(other->format->alpha, 77);
	surface back = graphics::convert_to_engine_format(decode(png));
	EXPECT_EQ(pixel_at(back, 0, 0), 0xFF000080u);
	EXPECT_EQ(pixel_at(back, 2, 0), 0x0000FF00u);
}

TEST(png_writer, null_arguments_and_short_writes_fail)
{
	surface s = picture();
	std::vector<char> buf(4096);
	SDL_RWops* rw = SDL_RWFromMem(buf.data(), int(buf.size()));
	EXPECT_EQ(write_png(rw, nullptr, 6), -1);
	EXPECT_EQ(write_png(nullptr, s.get(), 6), -1);
	SDL_RWclose(rw);

	const std::string whole = encode(s.get(), 6);
	// A stream with room for less than the whole file (a full disk) is a failure.
	for (std::size_t room : {std::size_t(0), std::size_t(8), std::size_t(40), whole.size() - 1}) {
		// The spare byte gives the vector storage even when room is 0; the stream itself is told
		// only of room. A room of 8 holds just the signature, and the largest one lacks a single
		// byte.
		std::vector<char> small(room + 1);
		SDL_RWops* limited = SDL_RWFromMem(small.data(), int(room));
		EXPECT_EQ(write_png(limited, s.get(), 6), -1) << room;
		SDL_RWclose(limited);
	}
	// A stream of exactly the right size succeeds, so the failures above come from the lack of
	// room.
	std::vector<char> exact(whole.size());
	SDL_RWops* fits = SDL_RWFromMem(exact.data(), int(exact.size()));
	EXPECT_EQ(write_png(fits, s.get(), 6), 0);
	SDL_RWclose(fits);
}

namespace {

// A file that can't be opened reads as an empty string.
std::string read_all(const std::string& path)
{
	std::ifstream f(path, std::ios::binary);
	std::ostringstream s;
	s << f.rdbuf();
	return s.str();
}

// Counts directories as well as files, without going into them.
int files_in(const std::string& dir)
{
	int n = 0;
	for (const auto& entry : std::filesystem::directory_iterator(dir)) {
		(void)entry;
		++n;
	}
	return n;
}

} // namespace

TEST(save_png, writes_the_file_and_leaves_no_temporary)
{
	scratch_dir dir;
	surface s = picture();
	// The directory is not created on demand: the save fails until it exists.
	ASSERT_EQ(save_png("out/a.png", s.get(), 6), -1); // no such directory
	EXPECT_FALSE(std::ifstream("out/a.png").good());
	scratch_dir::mkdir_p("out");
	ASSERT_EQ(save_png("out/a.png", s.get(), 6), 0) << SDL_GetError();
	EXPECT_EQ(read_all("out/a.png"), encode(s.get(), 6));
	// A single entry shows that nothing but the picture was left behind.
	EXPECT_EQ(files_in("out"), 1);
}

TEST(save_png, failure_keeps_the_old_file)
{
	scratch_dir dir;
	surface s = picture();
	ASSERT_EQ(save_png("keep.png", s.get(), 6), 0);
	const std::string good = read_all("keep.png");
	// Unlike a null pointer, this is a real surface, so its failure comes from encoding rather
	// than from a null check.
	surface empty(SDL_CreateRGBSurface(SDL_SWSURFACE, 0, 0, 32, graphics::engine_rmask, graphics::engine_gmask,
	                                   graphics::engine_bmask, graphics::engine_amask));
	ASSERT_TRUE(empty) << SDL_GetError();
	EXPECT_EQ(save_png("keep.png", nullptr, 6), -1);
	EXPECT_EQ(save_png("keep.png", empty.get(), 6), -1); // libpng refuses a 0 by 0 image
	EXPECT_EQ(read_all("keep.png"), good);
	EXPECT_EQ(files_in("."), 2); // keep.png and images/
}

TEST(save_png, full_disk_fails_and_keeps_the_old_file)
{
	scratch_dir dir;
	surface small = picture();
	ASSERT_EQ(save_png("full.png", small.get(), 6), 0);
	const std::string good = read_all("full.png");
	// 64 KB of pixels written uncompressed, into a process that may not write
	// files larger than 4 KB: the write runs out of room part way, as on a full disk.
	surface big = make_surface(128, 128, std::vector<std::uint32_t>(128 * 128, 0x12345678));
	// Runs in a child process because a lowered hard limit can't normally be raised again.
	// Ignoring SIGXFSZ turns the oversized write into an error instead of ending the process. The
	// pixels take 128 * 128 * 4 = 65536 bytes against a limit of 4096.
	EXPECT_EXIT(
	    {
		    std::signal(SIGXFSZ, SIG_IGN);
		    rlimit limit;
		    limit.rlim_cur = limit.rlim_max = 4096;
		    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
			    // Exit code 2 means the limit could not be set, 1 that save_png did not report
			    // failure.
			    std::exit(2);
		    }
		    std::exit(save_png("full.png", big.get(), 0) == -1 ? 0 : 1);
	    },
	    ::testing::ExitedWithCode(0), "");
	// The child worked in this same directory, so the parent can check what it left there.
	EXPECT_EQ(read_all("full.png"), good);
	EXPECT_EQ(files_in("."), 2); // full.png and images/: no temporary is left
}
