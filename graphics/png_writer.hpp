// PNG output of SDL surfaces (tile sheets, sprite sheets) and screenshots of the frame buffer.
#pragma once

#include <SDL.h>

#include <string>

// Writes the surface as an 8-bit-per-sample PNG (palette, RGB or RGBA) to dst.
// 0 on success, -1 on failure (reason through SDL_SetError), including any short
// write to the stream. dst is not closed. Compression above 9 means 9, 0 means
// uncompressed and unfiltered, negative means zlib's default.
int write_png(SDL_RWops* dst, SDL_Surface* surface, int compression);

// The PNG's bytes, for a writer that stores them itself (the compilers' sets of files). 0 on
// success, -1 on failure (reason through SDL_SetError).
int encode_png(SDL_Surface* surface, int compression, std::string& out);

// Writes the PNG to path through a temporary file beside it that replaces path
// only once everything was written and synced to the disk, as replace_file does;
// on failure path is untouched.
int save_png(const char* path, SDL_Surface* surface, int compression);

// Saves the OpenGL frame buffer (window size) to path; main thread only.
int take_screenshot(const char* path, int compression);
