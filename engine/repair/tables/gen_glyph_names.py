#!/usr/bin/env python3
"""Writes glyph_name_table.cpp: glyph names to text.

Sources, all read from Debian 12 packages:
- The Adobe Glyph List 2.0 (glyphlist.txt) and the ITC Zapf Dingbats glyph
  list (zapfdingbats.txt), from Adobe's agl-aglfn, BSD-3-Clause, as carried
  by python3-fonttools in fontTools/agl.py (fontTools itself is MIT).
- TeX's names that the AGL lacks: texglyphlist.txt of lcdf-typetools
  (Eddie Kohler, GPL-2; texlive-base ships it under fonts/map/glyphlist/),
  and the cmex section of glyphtounicode-cmr.tex from the pdfx package
  (Han The Thanh, Peter Selinger, Ross Moore, LPPL 1.2 or later;
  texlive-latex-extra ships it under tex/latex/pdfx/).

Only name-to-character facts are taken. The texmf files need not be
installed: `apt-get download texlive-base texlive-latex-extra`, unpack both
with `dpkg-deb -x` into one folder and pass its texmf-dist with --texmf.

Usage: gen_glyph_names.py [--texmf DIR] [OUT]
"""
import argparse
import os
import re
import sys
import unicodedata

from fontTools import agl


def is_garbage(cp):
    # The same test as is_garbage_char in engine/reading/findings.h.
    return (cp in (0xFFFD, 0xFFFE, 0xFFFF) or 0xE000 <= cp <= 0xF8FF
            or (cp < 0x20 and cp not in (0x09, 0x0A, 0x0D)))


def usable(cps):
    return bool(cps) and all(
        cp <= 0x10FFFF and not 0xD800 <= cp <= 0xDFFF and not is_garbage(cp) for cp in cps)


def parse_agl():
    table = {}
    for line in agl._aglText.splitlines():
        if not line or line.startswith('#'):
            continue
        name, value = line.split(';')
        assert name not in table, name
        table[name] = [int(h, 16) for h in value.split()]
    assert len(table) == 4281, len(table)  # AGL 2.0
    return table


def parse_zapf():
    # fontTools keeps the list as one string indexed by the number of aN.
    table = {}
    for number, char in enumerate(agl._AGL_ZAPF_DINGBATS):
        if char != ' ':
            table['a%d' % number] = ord(char)
    assert len(table) == 201, len(table)
    return table


def parse_texglyphlist(path):
    # name;ALT[,ALT...], each ALT a space-separated sequence; the first is
    # the meaning, the others fall-backs for finding a glyph in a font.
    table = {}
    for line in open(path, encoding='ascii'):
        line = line.strip()
        if not line or line.startswith('#'):
            continue
        name, value = line.split(';')
        first = value.split(',')[0]
        table[name] = [int(h, 16) for h in first.split()]
    return table


def parse_cmex(path):
    # \pdfglyphtounicode{name}{HEX HEX...}, cmex section only: the later
    # sections give a1.., d0.. to other fonts' glyphs, names that mean
    # something else in each font.
    table = {}
    text = open(path, encoding='ascii').read()
    section = text.split('%% Glyphs from the cmex fonts:')[1].split('%% Glyphs from')[0]
    for name, value in re.findall(r'\\pdfglyphtounicode\{([^}]*)\}\{([^}]*)\}', section):
        table[name] = [int(h, 16) for h in value.split()]
    return table


def tex_single(cps):
    """The one character a TeX entry safely stands for, or None."""
    # pdfx marks sizes with variation selectors; the size is not text.
    cps = [cp for cp in cps if not 0xFE00 <= cp <= 0xFE0F]
    if len(cps) != 1 or not usable(cps):
        return None
    # A combining mark alone (an extension piece mapped to an overlay) would
    # join the character before it.
    if unicodedata.category(chr(cps[0])) in ('Mn', 'Me'):
        return None
    return cps[0]


def merge(agl_table, tex_tables):
    names = {name: cps for name, cps in agl_table.items() if usable(cps)}
    tex = {}
    for table in tex_tables:
        for name, cps in table.items():
            single = tex_single(cps)
            if name in tex and tex[name] != single:
                tex[name] = None  # the two lists disagree: not safe
            else:
                tex[name] = single
    for name, single in tex.items():
        # The AGL decides for its own names, unless it only gives them a
        # private-use value (dotlessj), which carries nothing.
        if single is not None and name not in names:
            names[name] = [single]
    uni = re.compile(r'uni([0-9A-F]{4})+|u[0-9A-F]{4,6}')
    assert not any(uni.fullmatch(n) or '_' in n or '.' in n for n in names)
    return names


def literal(cps):
    return 'U"' + ''.join('\\x%X' % cp for cp in cps) + '"'


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--texmf', default='/usr/share/texlive/texmf-dist')
    parser.add_argument('out', nargs='?', default=os.path.join(
        os.path.dirname(os.path.abspath(__file__)), 'glyph_name_table.cpp'))
    args = parser.parse_args()

    texglyphlist = parse_texglyphlist(
        os.path.join(args.texmf, 'fonts/map/glyphlist/texglyphlist.txt'))
    cmex = parse_cmex(os.path.join(args.texmf, 'tex/latex/pdfx/glyphtounicode-cmr.tex'))
    names = merge(parse_agl(), [texglyphlist, cmex])
    zapf = {n: cp for n, cp in parse_zapf().items() if usable([cp])}

    out = []
    out.append('// Generated by engine/repair/tables/gen_glyph_names.py: edit that, not this.')
    out.append('// Glyph names to text: the Adobe Glyph List 2.0 and the ITC Zapf Dingbats')
    out.append('// glyph list (Adobe, agl-aglfn, BSD-3-Clause), and TeX names the AGL')
    out.append('// lacks from lcdf-typetools\' texglyphlist.txt (GPL-2) and pdfx\'s')
    out.append('// glyphtounicode-cmr.tex (LPPL 1.2+). Entries whose text is private use,')
    out.append('// a control or a surrogate are left out.')
    out.append('#include "tables/glyph_name_table.h"')
    out.append('')
    out.append('namespace orvessa::tables {')
    out.append('namespace {')
    out.append('')
    out.append('constexpr NameText kNames[] = {')
    for name in sorted(names, key=lambda n: n.encode('ascii')):
        out.append('    {"%s", %s},' % (name, literal(names[name])))
    out.append('};')
    out.append('')
    out.append('constexpr NameText kZapfDingbats[] = {')
    for name in sorted(zapf, key=lambda n: n.encode('ascii')):
        out.append('    {"%s", %s},' % (name, literal([zapf[name]])))
    out.append('};')
    out.append('')
    out.append('} // namespace')
    out.append('')
    out.append('std::span<const NameText> glyph_list() { return kNames; }')
    out.append('std::span<const NameText> zapf_dingbats_list() { return kZapfDingbats; }')
    out.append('')
    out.append('} // namespace orvessa::tables')
    with open(args.out, 'w', encoding='ascii') as f:
        f.write('\n'.join(out) + '\n')
    print('%s: %d names, %d Zapf Dingbats names' % (args.out, len(names), len(zapf)),
          file=sys.stderr)


if __name__ == '__main__':
    main()
