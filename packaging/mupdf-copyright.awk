# Debian's copyright file of MuPDF without its header paragraph, and with
# mupdf/ before each pattern of a Files field, for the copyright file of
# Orvessa's package.
function prefixed(text,   n, i, words, out) {
    n = split(text, words, /[ \t]+/)
    out = ""
    for (i = 1; i <= n; i++)
        if (words[i] != "")
            out = out (out == "" ? "" : " ") "mupdf/" words[i]
    return out
}
header == 0 { if ($0 == "") header = 1; next }
/^Files:/ { in_files = 1; sub(/^Files:/, ""); print "Files: " prefixed($0); next }
in_files && /^[ \t]/ { print "       " prefixed($0); next }
{ in_files = 0; print }
