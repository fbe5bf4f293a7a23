// The PNG encoder over libpng, and the atomic file writer built on it.
#include "graphics/png_writer.hpp"

#include "graphics/pixel_layout.hpp"

#include "core/filesystem.hpp"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// What the write callback needs: the stream, and whether every byte reached it.
struct png_output {
	SDL_RWops* dst;
	// Set in the write callback and read after libpng jumps back to the writer.
	volatile bool short_write;
	// What the system said of the refused write (a full disk, a file-size limit), or 0.
	volatile int write_errno;
};

void png_write_to_rwops(png_structp png, png_bytep data, png_size_t length)
{
	png_output* out = static_cast<png_output*>(png_get_io_ptr(png));
	// A stream that takes fewer bytes than it was given (a full disk, a full
	// memory buffer) must fail the whole write, not be reported as a success.
	errno = 0;
	if (SDL_RWwrite(out->dst, data, 1, int(length)) != int(length)) {
		out->short_write = true;
		out->write_errno = errno;
		png_error(png, "short write");
	}
}

bool in_row_layout(const SDL_PixelFormat* f, bool alpha)
{
	if (alpha) {
		return f->BytesPerPixel == 4 && f->Rmask == graphics::engine_rmask &&
		       f->Gmask == graphics::engine_gmask && f->Bmask == graphics::engine_bmask &&
		       f->Amask == graphics::engine_amask;
	}
	return f->BytesPerPixel == 3 && f->Amask == 0 && f->Rmask == graphics::rgb24_rmask &&
	       f->Gmask == graphics::rgb24_gmask && f->Bmask == graphics::rgb24_bmask;
}

} // namespace

int write_png(SDL_RWops* dst, SDL_Surface* surface, int compression)
{
	if (!dst || !surface) {
		return -1;
	}

	png_output out = {dst, false, 0};
	png_structp png = nullptr;
	png_infop info = nullptr;
	const SDL_PixelFormat* fmt = surface->format;
	const bool paletted = fmt->BitsPerPixel == 8;
	const bool alpha = fmt->Amask != 0;
	const int ncolors = paletted && fmt->palette ? fmt->palette->ncolors : 0;
	// An index above 255 names no palette entry, so it needs no transparency table.
	const bool keyed = paletted && (surface->flags & SDL_SRCCOLORKEY) && fmt->colorkey < 256;

	// Owned by vectors so that every path out, the libpng error path included,
	// frees them. They are all sized here, before the jump point, because a
	// local object changed between setjmp and longjmp is not to be trusted
	// afterwards; later only their elements are written. The two pointers that
	// do change are volatile for the same reason.
	std::vector<png_bytep> row_vector;
	std::vector<png_color> palette_vector;
	std::vector<png_byte> trans_vector;
	SDL_Surface* volatile temp = nullptr;
	const char* volatile error = nullptr;

	try {
		row_vector.resize(surface->h > 0 ? surface->h : 0);
	} catch (const std::bad_alloc&) {
		SDL_SetError("Couldn't allocate memory for rowpointers");
		return -1;
	}
	try {
		palette_vector.resize(ncolors);
	} catch (const std::bad_alloc&) {
		SDL_SetError("Couldn't create memory for palette");
		return -1;
	}
	try {
		if (keyed) {
			trans_vector.assign(fmt->colorkey + 1, 255);
		}
	} catch (const std::bad_alloc&) {
		SDL_SetError("Couldn't create memory for palette transparency");
		return -1;
	}

	png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	if (!png) {
		SDL_SetError("Couldn't allocate memory for PNG file");
		return -1;
	}
	info = png_create_info_struct(png);
	if (!info) {
		png_destroy_write_struct(&png, nullptr);
		SDL_SetError("Couldn't allocate image information for PNG file");
		return -1;
	}
	png_set_write_fn(png, &out, png_write_to_rwops, nullptr);

	if (setjmp(png_jmpbuf(png))) {
		if (temp) {
			SDL_FreeSurface(temp);
		}
		png_destroy_write_struct(&png, &info);
		if (out.short_write && out.write_errno != 0) {
			SDL_SetError("%s", std::strerror(out.write_errno));
		} else {
			SDL_SetError(out.short_write ? "Couldn't write PNG data: short write"
			                             : "Unknown error writing PNG");
		}
		return -1;
	}

	if (compression > 9) {
		png_set_compression_level(png, 9);
	} else if (compression == 0) {
		png_set_filter(png, 0, PNG_FILTER_NONE);
		png_set_compression_level(png, 0);
	} else if (compression < 0) {
		png_set_compression_level(png, -1);
	} else {
		png_set_compression_level(png, compression);
	}

	if (paletted) {
		png_set_IHDR(png, info, surface->w, surface->h, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
		             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
		for (int i = 0; i < ncolors; ++i) {
			palette_vector[i].red = fmt->palette->colors[i].r;
			palette_vector[i].green = fmt->palette->colors[i].g;
			palette_vector[i].blue = fmt->palette->colors[i].b;
		}
		png_set_PLTE(png, info, palette_vector.data(), ncolors);
		if (keyed) {
			const Uint32 key = fmt->colorkey;
			trans_vector[key] = 0;
			png_set_tRNS(png, info, trans_vector.data(), int(key + 1), nullptr);
		}
	} else {
		png_set_IHDR(png, info, surface->w, surface->h, 8,
		             alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
		             PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	}
	png_write_info(png, info);

	SDL_Surface* rows_from = surface;
	if (!paletted && !in_row_layout(fmt, alpha)) {
		temp = alpha ? SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, 32, graphics::engine_rmask,
		                                    graphics::engine_gmask, graphics::engine_bmask,
		                                    graphics::engine_amask)
		             : SDL_CreateRGBSurface(SDL_SWSURFACE, surface->w, surface->h, 24, graphics::rgb24_rmask,
		                                    graphics::rgb24_gmask, graphics::rgb24_bmask, 0);
		if (!temp) {
			error = "Couldn't allocate temp surface";
		} else {
			const bool had_alpha = (surface->flags & SDL_SRCALPHA) != 0;
			const Uint8 old_alpha = fmt->alpha;
			if (had_alpha) {
				SDL_SetAlpha(surface, 0, 255);
			}
			const int blit = SDL_BlitSurface(surface, nullptr, temp, nullptr);
			if (had_alpha) {
				SDL_SetAlpha(surface, SDL_SRCALPHA, old_alpha);
			}
			if (blit < 0) {
				SDL_FreeSurface(temp);
				temp = nullptr;
				error = "Couldn't blit surface to temp surface";
			} else {
				rows_from = temp;
			}
		}
	}

	if (!error) {
		for (int i = 0; i < surface->h; ++i) {
			row_vector[i] = static_cast<png_bytep>(rows_from->pixels) + i * rows_from->pitch;
		}
		const bool locked = SDL_MUSTLOCK(rows_from) && SDL_LockSurface(rows_from) == 0;
		png_write_image(png, row_vector.data());
		if (locked) {
			SDL_UnlockSurface(rows_from);
		}
		if (temp) {
			SDL_FreeSurface(temp);
			temp = nullptr;
		}
		png_write_end(png, nullptr);
	}

	png_destroy_write_struct(&png, &info);
	if (error) {
		SDL_SetError("%s", error);
		return -1;
	}
	return 0;
}

namespace
{

int append_to_string(SDL_RWops* context, const void* data, int size, int count)
{
	// No exception may cross libpng's frames: memory running out is a short write, which fails the PNG.
	try {
		static_cast<std::string*>(context->hidden.unknown.data1)
		    ->append(static_cast<const char*>(data), std::size_t(size) * std::size_t(count));
	} catch (const std::bad_alloc&) {
		errno = ENOMEM;
		return 0;
	}
	return count;
}

int no_seek(SDL_RWops*, int, int)
{
	return -1;
}

int no_read(SDL_RWops*, void*, int, int)
{
	return -1;
}

int close_string(SDL_RWops* context)
{
	SDL_FreeRW(context);
	return 0;
}

} // namespace

int encode_png(SDL_Surface* surface, int compression, std::string& out)
{
	out.clear();
	SDL_RWops* rw = SDL_AllocRW();
	if (!rw) {
		return -1;
	}
	rw->seek = no_seek;
	rw->read = no_read;
	rw->write = append_to_string;
	rw->close = close_string;
	rw->hidden.unknown.data1 = &out;
	const int result = write_png(rw, surface, compression);
	SDL_RWclose(rw);
	return result;
}

int save_png(const char* path, SDL_Surface* surface, int compression)
{
	if (!path) {
		return -1;
	}
	// The PNG is made whole before any file is touched, then replaces the target as every file the
	// program writes does (synced, renamed, its folder synced), so a failure never leaves a half-written
	// file in place of a good one, nor a power cut an empty one.
	std::string bytes;
	if (encode_png(surface, compression, bytes) != 0) {
		const std::string why = SDL_GetError();
		SDL_SetError("Couldn't write %s: %s", path, why.c_str());
		return -1;
	}
	std::string reason;
	if (!replace_file(path, bytes, &reason)) {
		SDL_SetError("Couldn't write %s: %s", path, reason.c_str());
		return -1;
	}
	return 0;
}
