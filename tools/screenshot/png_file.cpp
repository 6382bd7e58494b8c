// SPDX-License-Identifier: MIT
#include "tools/screenshot/png_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <cerrno>

namespace PngFile {

// True comes back only once libpng has finished the image and the stream has closed without error;
// the caller owns neither on return.
bool write(const char* path, const TextScreen::Image& image) {
    FILE* file = std::fopen(path, "wb");
    if (!file) {
        std::fprintf(stderr, "cannot create %s: %s\n", path, std::strerror(errno));
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // A null png leaves info null too, so this one test covers both failed allocations.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::fclose(file);
        return false;
    }
    // With no error handler given, libpng reports a failure in the calls below by jumping back
    // here. png, info and file keep their values because none is reassigned after this point.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(path);
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    png_init_io(png, file);
    // Sixteen colours fit four bits a pixel; the palette keeps the file small.
    png_set_IHDR(png, info, image.width, image.height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = {TextScreen::palette[i].r, TextScreen::palette[i].g, TextScreen::palette[i].b};
    png_set_PLTE(png, info, colours, 16);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    // Pixels 3 and 10 side by side go out as the single byte 0x3A.
    png_set_packing(png);   // rows below hold one index a byte
    for (int y = 0; y < image.height; ++y)
        png_write_row(png, &image.pixels[std::size_t(y) * image.width]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only now, so a full disk can first show here.
    if (std::fclose(file) != 0) {
        std::remove(path);
        std::fprintf(stderr, "cannot write %s: %s\n", path, std::strerror(errno));
        return false;
    }
    return true;
}

}  // namespace PngFile
