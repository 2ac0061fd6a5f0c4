/*
 * Composes one tutorial page in memory and returns it as PNG bytes. The background and frame come
 * first, then the subjects from left to right in equal columns, and last the hand, so that it lies
 * over them. Each subject is encoded to PNG and read back as a cairo surface, which is scaled into
 * its box. The loop remembers where the first subject went, because the hand is placed from that.
 */
#include "tools/content/TutorialArt.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace Tarvel::Content {
namespace {

struct Reader {
    const Bytes* bytes;
    std::size_t at = 0;
};

// Running out of bytes is reported as a read error, which the caller sees as a failed surface
// status.
cairo_status_t ReadPng(void* closure, unsigned char* data, unsigned int length) {
    auto* r = static_cast<Reader*>(closure);
    if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
    return CAIRO_STATUS_SUCCESS;
}

cairo_status_t WritePng(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<Bytes*>(closure)->insert(static_cast<Bytes*>(closure)->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A pointing hand: a round palm with a finger pointing up-left at (x, y).
void Hand(cairo_t* cr, double x, double y, double size) {
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // The hand is built downwards from the fingertip at the origin. Turning it by -0.6 radians
    // swings the palm to the lower right while the tip stays at (x, y).
    cairo_rotate(cr, -0.6);
    cairo_set_line_width(cr, size * 0.06);
    auto shape = [&] {
        cairo_new_path(cr);
        cairo_rectangle(cr, -size * 0.12, 0, size * 0.24, size * 0.55);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, size * 0.75, size * 0.3, 0, 2 * M_PI);
    };
    shape();
    cairo_set_source_rgb(cr, 1.0, 0.93, 0.85);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.35, 0.25, 0.2);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace

Bytes DrawTutorialPicture(int width, int height, const std::vector<Picture>& subjects) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(s);
    // Sky and meadow.
    cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, height);
    cairo_pattern_add_color_stop_rgb(sky, 0, 0.62, 0.82, 0.97);
    cairo_pattern_add_color_stop_rgb(sky, 1, 0.88, 0.95, 1.0);
    cairo_set_source(cr, sky);
    cairo_paint(cr);
    cairo_pattern_destroy(sky);
    cairo_set_source_rgb(cr, 0.55, 0.78, 0.42);
    cairo_new_path(cr);
    cairo_save(cr);
    cairo_translate(cr, width / 2.0, height * 1.05);
    // The ellipse is centred just below the picture, so only its top shows: the horizon is at half
    // the height in the middle and falls to about 0.64 of it at the sides.
    cairo_scale(cr, width * 0.75, height * 0.55);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_fill(cr);
    // A frame around the scene.
    cairo_set_source_rgb(cr, 0.45, 0.35, 0.25);
    cairo_set_line_width(cr, 4);
    // A 4 pixel line centred 2 pixels in covers exactly the outer 4 pixels, with nothing cut off.
    cairo_rectangle(cr, 2, 2, width - 4, height - 4);
    cairo_stroke(cr);

    const int n = static_cast<int>(subjects.size());
    double firstX = width / 2.0, firstY = height / 2.0, firstSize = 0;
    for (int i = 0; i < n; ++i) {
        const Bytes png = DrawPng(subjects[static_cast<std::size_t>(i)]);
        Reader r{&png};
        cairo_surface_t* pic = cairo_image_surface_create_from_png_stream(ReadPng, &r);
        if (cairo_surface_status(pic) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(pic);
            // A skipped subject leaves its column empty, since the columns are counted from n. If
            // it was the first, the hand falls back to the middle of the picture.
            continue;
        }
        const double pw = cairo_image_surface_get_width(pic);
        const double ph = cairo_image_surface_get_height(pic);
        // The first subject is the largest; the others stand beside it.
        const double box =
            (i == 0 ? 0.62 : 0.42) * std::min(width / std::max(1.0, n * 0.8), height * 1.0);
        const double scale = box / std::max(pw, ph);
        const double cx = width * (i + 0.5) / n;
        const double cy = height * (i == 0 ? 0.52 : 0.62);
        cairo_save(cr);
        cairo_translate(cr, cx - pw * scale / 2, cy - ph * scale / 2);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, pic, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(pic);
        if (i == 0) {
            firstX = cx;
            firstY = cy;
            firstSize = box;
        }
    }
    // With no subjects there is nothing to point at, so no hand is drawn.
    if (n > 0) Hand(cr, firstX + firstSize * 0.3, firstY + firstSize * 0.25, height * 0.3);

    cairo_destroy(cr);
    Bytes out;
    if (cairo_surface_write_to_png_stream(s, WritePng, &out) != CAIRO_STATUS_SUCCESS) {
        // The surface is released before the throw, as nothing else would free it.
        cairo_surface_destroy(s);
        throw std::runtime_error("tutorial picture: PNG encoding failed");
    }
    cairo_surface_destroy(s);
    return out;
}

}  // namespace Tarvel::Content
