// A ToUnicode read and written again: the entries it gives as CIDs, which
// PDFBox ignores and the other readers read as characters, stay CIDs.

#include "font_facts.h"
#include "mupdf.h"
#include "to_unicode.h"

#include <gtest/gtest.h>

namespace orvessa {
namespace {

using Cmap = mu::Handle<pdf_cmap, pdf_drop_cmap>;
using Stream = mu::Handle<fz_stream, fz_drop_stream>;

// Wraps the text's bytes in a MuPDF memory stream, loads it as a CMap and converts it with
// read_to_unicode. The context, stream and CMap handles all end with this call, so only the
// returned map outlives it.
UnicodeMap parsed(const std::string &text)
{
    const mu::Context ctx;
    const auto stm = mu::own<Stream>(ctx, fz_open_memory, reinterpret_cast<const unsigned char *>(text.data()),
                                     text.size());
    return read_to_unicode(mu::own<Cmap>(ctx, pdf_load_cmap, stm.get()).get());
}

// Mixes entries given as UTF-16 (bfchar, bfrange) with entries given as CIDs (cidchar, cidrange).
// The cidchar block runs over a line break, and the line starting with % is a PostScript comment
// that must add no code 0x99.
const std::string kMixed = R"(/CIDInit /ProcSet findresource begin
12 dict begin begincmap
/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def
1 begincodespacerange <0000> <FFFF> endcodespacerange
% begincidchar <0099> 7 in a comment is none
2 beginbfchar <0041> <0061> <0042> <00620063> endbfchar
1 beginbfrange <0050> <0052> <0070> endbfrange
2 begincidchar <0021> 2 <0022>
9 endcidchar
1 begincidrange <0030> <0032> 16 endcidrange
endcmap CMapName currentdict /CMap defineresource pop end end
)";

TEST(ToUnicode, EntriesGivenAsCidsAreFoundAndWrittenAsCidsAgain)
{
    // Only cid-form codes count: 0x21 and 0x22 from the cidchar block, and 0x30 to 0x32 from the
    // one cidrange. The bf entries and the commented line add nothing.
    EXPECT_EQ(cid_form_codes(kMixed), (std::set<unsigned>{0x21, 0x22, 0x30, 0x31, 0x32}));
    const UnicodeMap map = parsed(kMixed);
    // The CID 9 given to code 0x22 reads as the character U+0009, while the bfchar value 00620063
    // reads as two characters.
    EXPECT_EQ(map.at(0x22), U"\u0009");
    EXPECT_EQ(map.at(0x42), U"bc");

    FontFacts facts;
    facts.kind = FontFacts::Kind::composite;
    facts.codespaces = {{2, 0, 0xFFFF}};
    // The two-byte codespace over 0x0000 to 0xFFFF matches kMixed's codespacerange. Passing the
    // cid-form codes lets those be written as CIDs again, so the round trip must give back both
    // the same code set and the same map.
    const std::string written = write_to_unicode(map, facts, cid_form_codes(kMixed));
    EXPECT_EQ(cid_form_codes(written), cid_form_codes(kMixed));
    EXPECT_EQ(parsed(written), map);
}

} // namespace
} // namespace orvessa
