#pragma once

// What a page draws, as a reader's device receives it: every path, glyph,
// image, shading, clip and group, in drawing order, in page space. Plain
// data, so that the readings of two documents, made in different MuPDF
// contexts, can be compared.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvessa {

using Digest = std::array<std::uint8_t, 16>;

struct DrawOp {
    enum class Kind : std::uint8_t {
        fill_path, stroke_path, clip_path, clip_stroke_path,
        glyph,
        fill_shade, fill_image, fill_image_mask, clip_image_mask,
        pop_clip, begin_mask, end_mask, begin_group, end_group, begin_tile, end_tile,
    };
    // How a glyph is shown: the device call it came with.
    enum class TextMode : std::uint8_t { fill, stroke, clip, clip_stroke, invisible };

    Kind kind = Kind::fill_path;
    TextMode mode = TextMode::fill;
    std::uint8_t flags = 0;             // paths: even-odd; groups: isolated/knockout; masks: luminosity
    std::uint8_t ncolor = 0;
    int blend = 0;
    float alpha = 1;
    std::array<float, 6> m{};           // the transform on the page (a glyph's: its text matrix)
    std::array<float, 4> color{};
    std::array<float, 4> area{};        // groups, masks and tiles: their rectangle
    Digest what{};                      // geometry, image, shading or stroke, as a digest
    // Glyphs only.
    int font = -1;                      // index into DrawRecord::fonts
    int gid = -1, cid = -1, ucs = -1;
    std::array<float, 4> ink{};         // where it puts ink on the page: see record_page
    float advance = 0;                  // how far it moves the pen on the page, as the extraction does
    // Paths only: where their commands and coordinates lie in DrawRecord.
    std::uint32_t first_command = 0, command_count = 0;
    std::uint32_t first_point = 0, point_count = 0;
};

struct DrawnFont {
    Digest digest{};
    std::string name;
    const void *handle = nullptr;  // MuPDF's font, valid only while its document is open
};

struct DrawRecord {
    // Syntax errors that MuPDF's interpreter skipped on the page: content
    // that readers may read otherwise than MuPDF does.
    int content_errors = 0;
    std::vector<DrawOp> ops;
    std::vector<std::uint8_t> commands;  // of paths: move, line, curve, close
    std::vector<float> points;           // their coordinates, on the page
    std::vector<DrawnFont> fonts;
};

// Whether two ops draw the same thing: the same kind, colour and digest, and
// matrices and points that agree within tolerance (the content filter writes
// numbers anew). Glyphs also need the same font program, glyph and text.
bool same_op(const DrawRecord &a, const DrawOp &x, const DrawRecord &b, const DrawOp &y);

// Page space is MuPDF's: points, y down, rotation applied.
inline constexpr float kPlaceTolerance = 0.05f;

} // namespace orvessa
