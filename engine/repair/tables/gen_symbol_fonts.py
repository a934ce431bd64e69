#!/usr/bin/env python3
"""Writes symbol_font_table.cpp: byte codes of symbol fonts to Unicode.

Sources:
- Symbol and ZapfDingbats: Adobe's symbol.txt and zdingbat.txt, the vendor
  mappings that Unicode publishes (free to use under Unicode's terms), as
  compiled into Perl's Encode::Symbol (encodings AdobeSymbol and
  AdobeZdingbat; Debian's libperl5.36, Perl's terms). zdingbat.txt predates
  the ornamental brackets of Unicode 3.2 and sends 0x80-0x8D to private
  use; Adobe's later zapfdingbats.txt (agl-aglfn, BSD-3-Clause, via
  python3-fonttools) names those glyphs' characters, and the font's own
  encoding (the AFM of fonts-urw-base35's D050000L, its clone) says which
  glyph each of those codes draws.
- Wingdings, Wingdings 2, Wingdings 3 and Webdings: the data of the npm
  package dingbat-to-unicode 1.0.2 (Michael Williamson, BSD-2-Clause),
  read as text from dist/dingbats.js of `npm pack dingbat-to-unicode`.
  Checked against Unicode 7.0, which completed those fonts' coverage:
  every target must exist by 7.0 (DerivedAge.txt of Debian's unicode-data).

Codes whose character is private use, a control or a replacement are left
out. Usage: gen_symbol_fonts.py --dingbats DINGBATS_JS [--ucd DIR] [OUT]
"""
import argparse
import os
import re
import subprocess
import sys
import unicodedata

from fontTools import agl

FONTS = ['symbol', 'zapf_dingbats', 'wingdings', 'wingdings2', 'wingdings3', 'webdings']
NPM_NAMES = {'wingdings': 'WINGDINGS', 'wingdings2': 'WINGDINGS 2',
             'wingdings3': 'WINGDINGS 3', 'webdings': 'WEBDINGS'}


def is_garbage(cp):
    # The same test as is_garbage_char in engine/reading/findings.h.
    return (cp in (0xFFFD, 0xFFFE, 0xFFFF) or 0xE000 <= cp <= 0xF8FF
            or (cp < 0x20 and cp not in (0x09, 0x0A, 0x0D)))


PERL = r'''
use Encode;
my $enc = $ARGV[0];
my %all;
for my $u (0x20 .. 0xFFFD) {
    next if $u >= 0xD800 && $u <= 0xDFFF;
    my $b = encode($enc, chr($u), sub { "" });
    push @{$all{ord $b}}, $u if length($b) == 1;
}
for my $c (0x20 .. 0xFF) {
    my $s = decode($enc, chr($c), sub { "" });
    next if length($s) != 1;
    printf "%X %X %s\n", $c, ord($s), join(",", map { sprintf "%X", $_ } @{$all{$c} || []});
}
'''


def perl_table(encoding):
    """code -> (the decoded character, every character that encodes to it)"""
    out = subprocess.run(['perl', '-e', PERL, encoding], check=True,
                         capture_output=True, text=True).stdout
    table = {}
    for line in out.splitlines():
        code, cp, alts = line.split(' ')
        table[int(code, 16)] = (int(cp, 16), [int(a, 16) for a in alts.split(',') if a])
    return table


def symbol_table():
    table = {}
    for code, (cp, alts) in perl_table('AdobeSymbol').items():
        # symbol.txt gives some codes two characters (0x6D: U+00B5 MICRO SIGN
        # and U+03BC); the font draws Greek letters.
        greek = [a for a in alts if 0x370 <= a <= 0x3FF]
        table[code] = greek[0] if greek else cp
    assert table[0x44] == 0x394 and table[0x57] == 0x3A9 and table[0x6D] == 0x3BC
    return table


def afm_encoding(path):
    codes = {}
    for line in open(path, encoding='latin-1'):
        m = re.match(r'C (\d+) ; WX \S+ ; N (\S+)', line)
        if m:
            codes[int(m.group(1))] = m.group(2)
    return codes


def zapf_table(afm):
    names = afm_encoding(afm)
    glyphs = agl._AGL_ZAPF_DINGBATS  # indexed by the number of aN
    by_name = {'a%d' % i: ord(c) for i, c in enumerate(glyphs) if c != ' '}
    table = {}
    for code, (cp, _) in perl_table('AdobeZdingbat').items():
        listed = by_name.get(names.get(code), 0x20 if names.get(code) == 'space' else None)
        if 0xE000 <= cp <= 0xF8FF:
            assert 0x80 <= code <= 0x8D, hex(code)
            cp = listed
        else:
            assert cp == listed, (hex(code), hex(cp), listed)  # the two Adobe lists agree
        table[code] = cp
    return table


def npm_tables(path):
    text = open(path, encoding='utf-8').read()
    fonts = {}
    for m in re.finditer(r'"([A-Z0-9 ]+)": \{([^}]*)\}', text):
        fonts[m.group(1)] = {int(a): int(b) for a, b in re.findall(r'(\d+): (\d+)', m.group(2))}
    return {ours: fonts[theirs] for ours, theirs in NPM_NAMES.items()}


def check_age(tables, ucd):
    path = os.path.join(ucd, 'DerivedAge.txt')
    if not os.path.exists(path):
        print('no %s: Unicode 7.0 not checked' % path, file=sys.stderr)
        return
    age = {}
    for line in open(path, encoding='utf-8'):
        line = line.split('#')[0].strip()
        if line:
            span, version = [f.strip() for f in line.split(';')]
            lo, _, hi = span.partition('..')
            for cp in range(int(lo, 16), int(hi or lo, 16) + 1):
                age[cp] = tuple(int(x) for x in version.split('.'))
    for font in NPM_NAMES:
        late = {c: hex(cp) for c, cp in tables[font].items() if age.get(cp, (99,)) > (7, 0)}
        assert not late, (font, late)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--dingbats', required=True, help='dist/dingbats.js of dingbat-to-unicode')
    parser.add_argument('--afm', default='/usr/share/fonts/type1/urw-base35/D050000L.afm')
    parser.add_argument('--ucd', default='/usr/share/unicode')
    parser.add_argument('out', nargs='?', default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), 'symbol_font_table.cpp'))
    args = parser.parse_args()

    tables = {'symbol': symbol_table(), 'zapf_dingbats': zapf_table(args.afm)}
    tables.update(npm_tables(args.dingbats))
    check_age(tables, args.ucd)

    out = ['// Generated by engine/repair/tables/gen_symbol_fonts.py: edit that, not this.',
           '// Byte codes of symbol fonts to Unicode, 0 for none. Symbol and',
           '// ZapfDingbats: Adobe\'s symbol.txt and zdingbat.txt (Unicode\'s vendor',
           '// mappings; ZapfDingbats 0x80-0x8D from Adobe\'s zapfdingbats.txt,',
           '// BSD-3-Clause). Wingdings 1-3 and Webdings: dingbat-to-unicode 1.0.2',
           '// (Michael Williamson, BSD-2-Clause). Private use and controls left out.',
           '#include "tables/symbol_font_table.h"',
           '',
           'namespace orvessa::tables {',
           'namespace {',
           '']
    for font in FONTS:
        row = [0] * 256
        for code, cp in tables[font].items():
            if cp is not None and 0 <= code <= 255 and not is_garbage(cp):
                assert unicodedata.name(chr(cp), None) or cp == 0x20, hex(cp)
                row[code] = cp
        out.append('constexpr char32_t k_%s[256] = {' % font)
        for i in range(0, 256, 8):
            out.append('    ' + ' '.join('0x%04X,' % cp for cp in row[i:i + 8]))
        out.append('};')
        out.append('')
    out.append('} // namespace')
    out.append('')
    out.append('std::span<const char32_t, 256> symbol_font_codes(int font)')
    out.append('{')
    out.append('    static constexpr const char32_t *kFonts[] = {')
    out.append('        ' + ', '.join('k_%s' % f for f in FONTS) + ',')
    out.append('    };')
    out.append('    return std::span<const char32_t, 256>(kFonts[font], 256);')
    out.append('}')
    out.append('')
    out.append('} // namespace orvessa::tables')
    with open(args.out, 'w', encoding='ascii') as f:
        f.write('\n'.join(out) + '\n')
    print('%s: %s' % (args.out, ', '.join(
        '%s %d' % (f, sum(1 for cp in tables[f].values() if cp and not is_garbage(cp)))
        for f in FONTS)), file=sys.stderr)


if __name__ == '__main__':
    main()
