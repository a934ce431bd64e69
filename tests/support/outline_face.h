#pragma once

// A real font file read with FreeType in font units, for fixtures that embed
// its program or draw its outlines as Type 3 glyph procedures.

#include <memory>
#include <string>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace orvessa::testing {

struct GlyphMetrics {
    long advance = 0;
    long bearing_x = 0, bearing_y = 0;  // from the origin to the top left of the ink
    long width = 0, height = 0;
};

struct FontBox {
    long x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class OutlineFace {
public:
    explicit OutlineFace(const std::string &path);
    ~OutlineFace();
    OutlineFace(const OutlineFace &) = delete;
    OutlineFace &operator=(const OutlineFace &) = delete;

    const std::string &program() const { return program_; }
    std::string postscript_name() const;
    int units() const;
    int gid(char32_t c) const;  // 0 when the font has no glyph for c
    long advance(int gid) const { return metrics(gid).advance; }
    GlyphMetrics metrics(int gid) const;
    FontBox bbox() const;
    int ascender() const;
    int descender() const;
    // The glyph's outline as PDF path operators in font units.
    std::string path(int gid) const;

private:
    void load(int gid) const;

    std::string program_;
    struct LibraryDeleter {
        void operator()(FT_LibraryRec_ *l) const;
    };
    struct FaceDeleter {
        void operator()(FT_FaceRec_ *f) const;
    };
    std::unique_ptr<FT_LibraryRec_, LibraryDeleter> lib_;
    std::unique_ptr<FT_FaceRec_, FaceDeleter> face_;
};

} // namespace orvessa::testing
