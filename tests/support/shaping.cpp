/*
 * Shapes UTF-32 text with HarfBuzz over a font built once from a copy of the program's bytes, and
 * turns the glyph infos and positions into ShapedGlyph values, giving each cluster's characters to
 * the first glyph emitted for it.
 */
#include "shaping.h"

#include <hb.h>

#include <algorithm>
#include <set>

namespace orvessa::testing {

void Shaper::FontDeleter::operator()(hb_font_t *f) const { hb_font_destroy(f); }

Shaper::Shaper(const std::string &program)
{
    // Duplicate mode copies the bytes, so the font does not depend on program outliving the
    // Shaper.
    hb_blob_t *blob = hb_blob_create(program.data(), static_cast<unsigned>(program.size()), HB_MEMORY_MODE_DUPLICATE,
                                     nullptr, nullptr);
    hb_face_t *face = hb_face_create(blob, 0);
    // HarfBuzz reference-counts blob and face, and each object created here keeps the one below
    // it, so the local references can be dropped at once.
    hb_blob_destroy(blob);
    font_.reset(hb_font_create(face));
    hb_face_destroy(face);
}

Shaper::~Shaper() = default;

std::vector<ShapedGlyph> Shaper::shape(const std::u32string &text) const
{
    hb_buffer_t *buffer = hb_buffer_create();
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t *>(text.data()), static_cast<int>(text.size()), 0,
                        static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    // Each glyph keeps the characters it came from, rather than a reordered
    // syllable being one cluster.
    hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_CHARACTERS);
    hb_shape(font_.get(), buffer, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buffer, &n);
    const hb_glyph_position_t *pos = hb_buffer_get_glyph_positions(buffer, &n);

    // A glyph's characters run from its cluster to the next one that any glyph starts.
    std::set<unsigned> starts;
    for (unsigned i = 0; i < n; ++i)
        starts.insert(info[i].cluster);
    std::set<unsigned> given;
    std::vector<ShapedGlyph> out;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned from = info[i].cluster;
        const auto next = starts.upper_bound(from);
        // With clusters 0, 0, 2 over three characters, both glyphs of cluster 0 span [0, 2) and
        // the last spans [2, 3).
        const unsigned to = next == starts.end() ? static_cast<unsigned>(text.size()) : *next;
        ShapedGlyph g{static_cast<int>(info[i].codepoint), pos[i].x_advance, pos[i].x_offset, pos[i].y_offset, {}};
        // Only the first glyph emitted for a cluster takes its text; the others of that cluster
        // get none.
        if (given.insert(from).second)
            g.text = text.substr(from, to - from);
        out.push_back(std::move(g));
    }
    hb_buffer_destroy(buffer);
    return out;
}

} // namespace orvessa::testing
