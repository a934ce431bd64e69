/*
 * Loads a font file into memory with FreeType and answers in unscaled font units. Face-wide values
 * come straight from the face record; per-glyph metrics and outlines come after loading the glyph
 * into the face's single slot. Each metrics or path call reloads its glyph, so results are copied
 * out before the next load.
 */
#include "outline_face.h"

#include "pdf_objects.h"
#include "pdf_writer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <stdexcept>

namespace orvessa::testing {

void OutlineFace::LibraryDeleter::operator()(FT_LibraryRec_ *l) const { FT_Done_FreeType(l); }
void OutlineFace::FaceDeleter::operator()(FT_FaceRec_ *f) const { FT_Done_Face(f); }

// program_ is a member because a memory face reads from that buffer for its whole life; the
// members are declared so face_ is freed before lib_, and both before program_.
OutlineFace::OutlineFace(const std::string &path) : program_(read_file(path))
{
    FT_Library lib = nullptr;
    if (FT_Init_FreeType(&lib))
        throw std::runtime_error("FreeType does not start");
    // Owned before the face is tried, so a throw below still frees the library.
    lib_.reset(lib);
    FT_Face face = nullptr;
    // An unreadable path gives an empty program from read_file, and it is refused here before
    // FreeType sees it.
    if (program_.empty() || FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte *>(program_.data()),
                                               static_cast<FT_Long>(program_.size()), 0, &face))
        throw std::runtime_error("cannot load the font " + path);
    face_.reset(face);
}

OutlineFace::~OutlineFace() = default;

std::string OutlineFace::postscript_name() const
{
    const char *name = FT_Get_Postscript_Name(face_.get());
    return name ? name : "Unnamed";
}

int OutlineFace::units() const { return face_->units_per_EM; }
int OutlineFace::gid(char32_t c) const { return static_cast<int>(FT_Get_Char_Index(face_.get(), c)); }
FontBox OutlineFace::bbox() const { return {face_->bbox.xMin, face_->bbox.yMin, face_->bbox.xMax, face_->bbox.yMax}; }
int OutlineFace::ascender() const { return face_->ascender; }
int OutlineFace::descender() const { return face_->descender; }

GlyphMetrics OutlineFace::metrics(int gid) const
{
    load(gid);
    const FT_Glyph_Metrics &m = face_->glyph->metrics;
    return {m.horiAdvance, m.horiBearingX, m.horiBearingY, m.width, m.height};
}

void OutlineFace::load(int gid) const
{
    // FT_LOAD_NO_SCALE keeps the slot's metrics and outline in font units, unhinted.
    if (FT_Load_Glyph(face_.get(), static_cast<FT_UInt>(gid), FT_LOAD_NO_SCALE))
        throw std::runtime_error("cannot load glyph " + std::to_string(gid));
}

namespace {

struct Pen {
    std::string ops;
    FT_Vector at{};
    bool open = false;
};

std::string point(const FT_Vector *v) { return std::to_string(v->x) + " " + std::to_string(v->y); }

} // namespace

std::string OutlineFace::path(int gid) const
{
    load(gid);
    Pen pen;
    FT_Outline_Funcs funcs{};
    funcs.move_to = [](const FT_Vector *to, void *u) {
        auto &p = *static_cast<Pen *>(u);
        // A new contour first closes the one before it with h.
        if (p.open)
            p.ops += "h\n";
        p.ops += point(to) + " m\n";
        p.at = *to;
        p.open = true;
        return 0;
    };
    funcs.line_to = [](const FT_Vector *to, void *u) {
        auto &p = *static_cast<Pen *>(u);
        p.ops += point(to) + " l\n";
        p.at = *to;
        return 0;
    };
    // Captureless lambdas, so they convert to the function pointers FT_Outline_Funcs holds. A
    // conic from (0,0) through control (300,600) to (600,0) becomes a cubic with controls
    // (200,400) and (400,400).
    funcs.conic_to = [](const FT_Vector *c, const FT_Vector *to, void *u) {
        auto &p = *static_cast<Pen *>(u);
        // The quadratic as a cubic: controls two thirds of the way to c.
        const double x1 = p.at.x + 2.0 / 3 * (c->x - p.at.x), y1 = p.at.y + 2.0 / 3 * (c->y - p.at.y);
        const double x2 = to->x + 2.0 / 3 * (c->x - to->x), y2 = to->y + 2.0 / 3 * (c->y - to->y);
        p.ops += pdf::num(x1) + " " + pdf::num(y1) + " " + pdf::num(x2) + " " + pdf::num(y2) + " " + point(to) + " c\n";
        p.at = *to;
        return 0;
    };
    funcs.cubic_to = [](const FT_Vector *c1, const FT_Vector *c2, const FT_Vector *to, void *u) {
        auto &p = *static_cast<Pen *>(u);
        p.ops += point(c1) + " " + point(c2) + " " + point(to) + " c\n";
        p.at = *to;
        return 0;
    };
    FT_Outline_Decompose(&face_->glyph->outline, &funcs, &pen);
    // The last contour has no move_to after it, so it is closed here.
    if (pen.open)
        pen.ops += "h\n";
    return pen.ops;
}

} // namespace orvessa::testing
