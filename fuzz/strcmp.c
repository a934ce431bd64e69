/* strcmp for the targets of documents. MuPDF and FreeType compare names by
 * the thousand in each run (FreeType finds a glyph name in a CFF font by
 * trying every glyph), and through the sanitizer's strcmp each of those
 * calls also feeds libFuzzer's comparison hook, which cost 40 % of a run.
 * The sanitizer's strcmp is a weak symbol, so this one takes its place
 * everywhere; built with the sanitizer but without coverage, its reads are
 * still checked. The pdf dictionary gives the mutator the names the hook
 * would have. */

int strcmp(const char *a, const char *b)
{
    const unsigned char *p = (const unsigned char *)a;
    const unsigned char *q = (const unsigned char *)b;
    while (*p && *p == *q) {
        ++p;
        ++q;
    }
    return *p - *q;
}
