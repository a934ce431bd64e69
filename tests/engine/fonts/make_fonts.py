#!/usr/bin/env python3
"""Writes the tiny fonts that font_program_test reads, beside this script.

Needs Debian's python3-fonttools. Each font holds just what a test checks:

  names.ttf     TrueType, post format 2; an outline, a composite, an empty
                glyph and degenerate ones; cmap subtables (3,1), (3,10),
                (0,3), and (3,0) and (1,0), which must not count.
  nonames.ttf   TrueType, post format 3, a (3,0) symbol cmap only.
  names.cff     a bare name-keyed CFF (FontFile3 /Type1C).
  cid.cff       a bare CID-keyed CFF whose glyphs sit at CIDs 0, 5 and 9.
  unicode.otf   OpenType CFF with a (3,1) cmap.
  symbol.otf    OpenType CFF with a (3,0) cmap only: FreeType makes up a
                Unicode map from its glyph names, which must not count.
  names.pfa     Type 1 with its eexec part in hex,
  names.t1      and in binary, as a PDF's FontFile mostly holds it.
  pieces.t1     Type 1 with A, B, a glyph named parenlefttp (MuPDF reads the
                name as private use, TeX's list as U+239B) and one named dot
                (no list knows it), for the tests that read repaired copies
                with other readers.
"""
import os

from fontTools.cffLib import FDArrayIndex, FDSelect, FontDict
from fontTools.fontBuilder import FontBuilder
from fontTools.misc import eexec
from fontTools.misc.psCharStrings import T1CharString
from fontTools.pens.t2CharStringPen import T2CharStringPen
from fontTools.pens.ttGlyphPen import TTGlyphPen
from fontTools.ttLib.tables._c_m_a_p import CmapSubtable

HERE = os.path.dirname(os.path.abspath(__file__))


def triangle(pen, x=100, w=400, h=600):
    pen.moveTo((x, 0))
    pen.lineTo((x + w, 0))
    pen.lineTo((x + w // 2, h))
    pen.closePath()


def point_contour(pen):
    # Three points in one place: a contour of no size.
    pen.moveTo((250, 250))
    pen.lineTo((250, 250))
    pen.lineTo((250, 250))
    pen.closePath()


def hairline(pen, cubic):
    # On a line, curve points included: it encloses nothing.
    pen.moveTo((0, 100))
    if cubic:
        pen.curveTo((200, 100), (400, 100), (600, 100))
    else:
        pen.qCurveTo((300, 100), (600, 100))
    pen.closePath()


def cmap_subtable(fmt, platform, encoding, mapping):
    sub = CmapSubtable.newSubtable(fmt)
    sub.platformID, sub.platEncID, sub.language = platform, encoding, 0
    sub.cmap = mapping
    return sub


def base_names(fb, family):
    fb.setupNameTable({'familyName': family, 'styleName': 'Regular'})
    fb.setupOS2()


def write(font_or_bytes, name):
    path = os.path.join(HERE, name)
    if isinstance(font_or_bytes, bytes):
        with open(path, 'wb') as f:
            f.write(font_or_bytes)
    else:
        # A fixed date, so that writing again changes no byte.
        font_or_bytes['head'].created = font_or_bytes['head'].modified = 0x7C259DC0
        font_or_bytes.recalcTimestamp = False
        font_or_bytes.save(path)


def truetype(post_names):
    order = ['.notdef', 'space', 'A', 'acutecomb', 'Aacute', 'dot', 'rule', 'blank',
             'uni20AC', 'f_f_i']
    glyphs = {}
    for name in order:
        pen = TTGlyphPen(glyphs)  # composites need their components built first
        if name in ('A', 'uni20AC', 'f_f_i'):
            triangle(pen)
        elif name == 'acutecomb':
            triangle(pen, x=200, w=100, h=100)
        elif name == 'Aacute':
            pen.addComponent('A', (1, 0, 0, 1, 0, 0))
            pen.addComponent('acutecomb', (1, 0, 0, 1, 50, 700))
        elif name == 'dot':
            point_contour(pen)
        elif name == 'rule':
            hairline(pen, cubic=False)
        elif name == 'blank':
            pen.addComponent('space', (1, 0, 0, 1, 0, 0))  # a composite of nothing
        glyphs[name] = pen.glyph()
    fb = FontBuilder(2048, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({})
    fb.setupGlyf(glyphs)
    fb.setupHorizontalMetrics({n: (100 * i + 500, 0) for i, n in enumerate(order)})
    fb.setupHorizontalHeader(ascent=1600, descent=-400)
    base_names(fb, 'Names' if post_names else 'NoNames')
    fb.setupPost(keepGlyphNames=post_names)
    font = fb.font
    cmap = font['cmap']
    if post_names:
        cmap.tables = [
            cmap_subtable(4, 3, 1, {0x41: 'A', 0xC1: 'Aacute', 0x20AC: 'uni20AC', 0xF041: 'A',
                                    0x20: 'space'}),
            cmap_subtable(12, 3, 10, {0x41: 'A', 0x1F600: 'f_f_i'}),
            cmap_subtable(4, 0, 3, {0x391: 'A'}),
            cmap_subtable(4, 3, 0, {0xF020: 'dot', 0xF021: 'rule'}),
            cmap_subtable(6, 1, 0, {0x61: 'rule'}),
        ]
    else:
        cmap.tables = [cmap_subtable(4, 3, 0, {0xF041: 'A', 0xF020: 'space'})]
    return font


def cff_font(family, cmap_tables):
    order = ['.notdef', 'space', 'A', 'dot', 'rule', 'Euro']
    charstrings = {}
    for i, name in enumerate(order):
        pen = T2CharStringPen(300 + 50 * i, None)
        if name in ('A', 'Euro'):
            triangle(pen)
        elif name == 'dot':
            point_contour(pen)
        elif name == 'rule':
            hairline(pen, cubic=True)
        charstrings[name] = pen.getCharString()
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({})
    fb.setupCFF(family, {'FullName': family}, charstrings, {})
    fb.setupHorizontalMetrics({n: (300 + 50 * i, 0) for i, n in enumerate(order)})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    base_names(fb, family)
    fb.setupPost()
    fb.font['cmap'].tables = cmap_tables
    return fb.font


def cid_keyed_cff():
    # Glyph ids 0, 1, 2 at CIDs 0, 5 and 9.
    font = cff_font('CidKeyed', [])
    cff = font['CFF '].cff
    top = cff.topDictIndex[0]
    keep = ['.notdef', 'A', 'space']
    top.charset = ['.notdef', 'cid00005', 'cid00009']
    strings = top.CharStrings
    top.CharStrings.charStrings = {new: strings[old] for old, new in zip(keep, top.charset)}
    top.ROS = ('Adobe', 'Identity', 0)
    top.CIDCount = 10
    fd = FontDict()
    fd.setCFF2(False)
    fd.Private = top.Private
    fd.FontName = 'CidKeyed-Regular'
    fd.Private.fontDict = fd
    top.FDArray = FDArrayIndex()
    top.FDArray.append(fd)
    top.FDSelect = FDSelect()
    top.FDSelect.format = 3
    top.FDSelect.gidArray = [0] * len(top.charset)
    top.rawDict.pop('Private', None)
    del top.Private
    font.setGlyphOrder(top.charset)
    return font.getTableData('CFF ')


TINY_NAMES = {
    '.notdef': [0, 250, 'hsbw', 'endchar'],
    'space': [0, 278, 'hsbw', 'endchar'],
    'A': [100, 667, 'hsbw', 0, 0, 'rmoveto', 400, 0, 'rlineto', -200, 600, 'rlineto',
          'closepath', 'endchar'],
    'dot': [0, 300, 'hsbw', 250, 250, 'rmoveto', 0, 0, 'rlineto', 'closepath', 'endchar'],
}

TINY_PIECES = {
    '.notdef': [0, 250, 'hsbw', 'endchar'],
    'space': [0, 278, 'hsbw', 'endchar'],
    'A': [100, 667, 'hsbw', 0, 0, 'rmoveto', 400, 0, 'rlineto', -200, 600, 'rlineto',
          'closepath', 'endchar'],
    'B': [100, 600, 'hsbw', 0, 0, 'rmoveto', 400, 0, 'rlineto', 0, 600, 'rlineto', -400, 0, 'rlineto',
          'closepath', 'endchar'],
    'parenlefttp': [100, 500, 'hsbw', 200, 0, 'rmoveto', 100, 0, 'rlineto', 0, 700, 'rlineto', -100, 0,
                    'rlineto', 'closepath', 'endchar'],
    'dot': [0, 300, 'hsbw', 100, 100, 'rmoveto', 100, 0, 'rlineto', 0, 100, 'rlineto', -100, 0,
            'rlineto', 'closepath', 'endchar'],
}


def type1(hex_eexec, name='Tiny-Names', glyphs=TINY_NAMES, encoding=(' dup 32 /space put dup 65 /A put'
                                                                       ' dup 66 /dot put')):
    def charstring(program):
        code = T1CharString(program=program).getBytecode() if hasattr(
            T1CharString, 'getBytecode') else None
        if code is None:
            t1 = T1CharString(program=program)
            t1.compile()
            code = t1.bytecode
        return eexec.encrypt(b'\0\0\0\0' + code, 4330)[0]

    private = [b'dup /Private 8 dict dup begin', b'/RD{string currentfile exch readstring pop}executeonly def',
               b'/ND{noaccess def}executeonly def', b'/NP{noaccess put}executeonly def',
               b'/lenIV 4 def', b'/BlueValues [] def', b'/MinFeature {16 16} def',
               b'/password 5839 def', b'/Subrs 0 array', b'2 index /CharStrings %d dict dup begin' % len(glyphs)]
    body = b'\n'.join(private) + b'\n'
    for glyph, program in glyphs.items():
        data = charstring(program)
        body += b'/%s %d RD ' % (glyph.encode(), len(data)) + data + b' ND\n'
    body += b'end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\n'
    body += b'mark currentfile closefile\n'
    encrypted = eexec.encrypt(b'\0\0\0\0' + body, 55665)[0]
    clear = ('''%!PS-AdobeFont-1.0: {0} 001.000
12 dict begin
/FontInfo 2 dict dup begin /FullName ({1}) readonly def end readonly def
/FontName /{0} def
/Encoding 256 array 0 1 255 {{1 index exch /.notdef put}} for
{2} readonly def'''.format(name, name.replace('-', ' '), encoding.strip()) + '''
/PaintType 0 def
/FontType 1 def
/FontMatrix [0.001 0 0 0.001 0 0] readonly def
/FontBBox {0 0 600 700} readonly def
currentdict end
currentfile eexec
''').encode()
    if hex_eexec:
        hexed = encrypted.hex()
        encrypted = '\n'.join(hexed[i:i + 64] for i in range(0, len(hexed), 64)).encode()
    trailer = b'\n' + (b'0' * 64 + b'\n') * 8 + b'cleartomark\n'
    return clear + encrypted + trailer


def main():
    write(truetype(True), 'names.ttf')
    write(truetype(False), 'nonames.ttf')
    otf = cff_font('Unicode', [cmap_subtable(4, 3, 1, {0x41: 'A', 0x20AC: 'Euro'})])
    write(otf, 'unicode.otf')
    write(cff_font('Symbol', [cmap_subtable(4, 3, 0, {0xF041: 'A'})]), 'symbol.otf')
    write(otf.getTableData('CFF '), 'names.cff')
    write(cid_keyed_cff(), 'cid.cff')
    write(type1(hex_eexec=True), 'names.pfa')
    write(type1(hex_eexec=False), 'names.t1')
    write(type1(hex_eexec=False, name='Tiny-Pieces', glyphs=TINY_PIECES,
                encoding='dup 32 /space put dup 65 /A put dup 66 /B put'), 'pieces.t1')


if __name__ == '__main__':
    main()
