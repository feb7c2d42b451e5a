// Reads colours off the screen for the end-to-end tests: one image of the
// smallest rectangle that holds every point, so all of them come from the
// same moment, and one line per point in the order given: "x y r g b" (0-255).
// Usage: e2e_pixels <x> <y> [<x> <y> ...]
// Exits 1 when the display cannot be read, 2 on a bad argument or a point off
// the screen. It is a plain xcb client, so that it starts in a few milliseconds:
// the tests run it in their polls.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

struct Point {
    int x, y;
};

bool parse(const char *text, int &value) {
    char *end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < 0 || v > 65535)
        return false;
    value = int(v);
    return true;
}

// The bits of a channel in a pixel, scaled to 0-255.
unsigned channel(uint32_t pixel, uint32_t mask) {
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!(mask & (1u << shift)))
        ++shift;
    const uint32_t max = mask >> shift;
    return unsigned(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc % 2 != 1) {
        std::fprintf(stderr, "usage: %s <x> <y> [<x> <y> ...]\n", argv[0]);
        return 2;
    }
    // Plain C allocation: without the C++ library the program starts faster.
    const int count = (argc - 1) / 2;
    Point *points = static_cast<Point *>(std::calloc(size_t(count), sizeof(Point)));
    if (!points)
        return 1;
    for (int i = 1; i < argc; i += 2) {
        Point &p = points[i / 2];
        if (!parse(argv[i], p.x) || !parse(argv[i + 1], p.y)) {
            std::fprintf(stderr, "e2e_pixels: bad point '%s %s'\n", argv[i], argv[i + 1]);
            return 2;
        }
    }

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "e2e_pixels: cannot open the display\n");
        return 1;
    }
    const xcb_setup_t *setup = xcb_get_setup(c);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(setup).data;

    int left = 65535, top = 65535, right = 0, bottom = 0;
    for (int i = 0; i < count; ++i) {
        const Point &p = points[i];
        if (p.x >= screen->width_in_pixels || p.y >= screen->height_in_pixels) {
            std::fprintf(stderr, "e2e_pixels: (%d, %d) is off the %dx%d screen\n", p.x, p.y,
                         screen->width_in_pixels, screen->height_in_pixels);
            return 2;
        }
        left = std::min(left, p.x);
        top = std::min(top, p.y);
        right = std::max(right, p.x);
        bottom = std::max(bottom, p.y);
    }
    const int width = right - left + 1, height = bottom - top + 1;

    // The root visual says where red, green and blue sit in a pixel; the
    // server's pixmap formats say how many bits a pixel of that depth takes.
    const xcb_visualtype_t *visual = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !visual; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual) {
                visual = v.data;
                break;
            }
    int bitsPerPixel = 0;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth)
            bitsPerPixel = f.data->bits_per_pixel;
    if (!visual || (bitsPerPixel != 32 && bitsPerPixel != 24 && bitsPerPixel != 16)) {
        std::fprintf(stderr, "e2e_pixels: unsupported screen format (depth %d, %d bits per pixel)\n",
                     screen->root_depth, bitsPerPixel);
        return 1;
    }

    xcb_generic_error_t *error = nullptr;
    xcb_get_image_reply_t *image = xcb_get_image_reply(
        c,
        xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, int16_t(left), int16_t(top), uint16_t(width),
                      uint16_t(height), ~0u),
        &error);
    if (!image) {
        std::fprintf(stderr, "e2e_pixels: the server refused the image (error %d)\n", error ? error->error_code : 0);
        std::free(error);
        return 1;
    }
    const uint8_t *data = xcb_get_image_data(image);
    const int length = xcb_get_image_data_length(image);
    // Rows are padded to the format's scanline unit.
    int pad = 32;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth)
            pad = f.data->scanline_pad;
    const int bytesPerPixel = bitsPerPixel / 8;
    const int stride = (width * bitsPerPixel + pad - 1) / pad * (pad / 8);
    const bool msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;

    for (int i = 0; i < count; ++i) {
        const Point &p = points[i];
        const int at = (p.y - top) * stride + (p.x - left) * bytesPerPixel;
        if (at + bytesPerPixel > length) {
            std::fprintf(stderr, "e2e_pixels: the image is shorter than expected\n");
            return 1;
        }
        uint32_t pixel = 0;
        for (int b = 0; b < bytesPerPixel; ++b) {
            const uint32_t byte = data[at + b];
            pixel |= msbFirst ? byte << (8 * (bytesPerPixel - 1 - b)) : byte << (8 * b);
        }
        std::printf("%d %d %u %u %u\n", p.x, p.y, channel(pixel, visual->red_mask), channel(pixel, visual->green_mask),
                    channel(pixel, visual->blue_mask));
    }
    std::free(image);
    xcb_disconnect(c);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
