/*
 * Builds and serves the rows of the glyph review table. reset takes a repair plan's review glyphs,
 * adds a row for each lying code when a verification is given, sizes every row's image extent,
 * sorts the rows and rebuilds order_, the indices of the rows the filter lets through. The views
 * address rows through order_: rowCount, data, flags, setData and _refuse all map a view row to
 * rows_ by it, so it has to be rebuilt whenever rows_ or filter_ change. An edit to the text
 * column is checked first by refusal_text, then by the apply_ callback; when either refuses, the
 * typed text and the reason stay on the row.
 */
#include "ui/glyph_model.h"

#include "ui/misread_text.h"
#include "ui/repair_text.h"

#include "misread_plan.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace orvessa {

namespace {

// Where a row's glyph is drawn from, with the paper around it.
std::optional<PageArea> glyph_area(const RepairPlan &plan, const ReviewGlyph &g)
{
    // A space or a glyph that prints nothing has no image; neither does a printing glyph with no
    // occurrence unless it is guessed.
    if (g.use != GlyphUse::prints || (g.occurrences.empty() && !g.guessed))
        return std::nullopt;
    return glyph_crop(plan, g).area;
}

// One row for each code of the plan's fonts whose text lies.
void add_misread(const RepairPlan &plan, const Verification &v, const FirstPlaces *places, std::vector<GlyphRow> &rows)
{
    for (const MisreadRow &m : misread_rows(plan, v)) {
        // m.font is an index into plan.fonts, as each glyph's font is in reset.
        const FontRepair &font = plan.fonts[static_cast<std::size_t>(m.font)];
        GlyphRow r;
        r.font_object = font.object;
        r.font_name = QString::fromStdString(font.name);
        r.misread = true;
        r.glyph.font = m.font;
        r.glyph.code = m.code;
        r.glyph.pages = m.pages;
        r.glyph.use = GlyphUse::prints;
        // What the copy writes: the printed text, U+FFFD when it is not known.
        r.glyph.text = m.text;
        if (m.typed)
            r.glyph.source = RepairSource::user;
        r.reads = QStringLiteral("«%1»").arg(visible_text(m.reads));
        r.printed = m.printed ? printed_text(*m.printed) : QStringLiteral("sin saber");
        // Without first places, a lying row has no area and its glyph cell shows a dash.
        if (places)
            if (const auto at = places->find({font.object, m.code}); at != places->end())
                r.area = glyph_crop(GlyphPlace{at->second.page, at->second.box, std::nullopt}).area;
        rows.push_back(std::move(r));
    }
}

double median(std::vector<double> v)
{
    // For an even count this takes the upper middle: {1, 2, 3, 4} gives 3. The vector must not be
    // empty, which fit_extents ensures, since it calls this only on vectors it has pushed into.
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Each font's typical glyph height: the median of its areas; for a font of
// a few glyphs (a symbol font's bullet), the document's, which its
// neighbours in the text set.
void fit_extents(std::vector<GlyphRow> &rows)
{
    constexpr std::size_t kFewGlyphs = 5;
    std::map<int, std::vector<double>> heights;
    std::vector<double> all;
    for (const GlyphRow &r : rows)
        if (r.area) {
            heights[r.font_object].push_back(r.area->y1 - r.area->y0);
            all.push_back(r.area->y1 - r.area->y0);
        }
    if (all.empty())
        return;
    const double document = median(all);
    std::map<int, double> typical;
    for (const auto &[font, h] : heights)
        typical[font] = h.size() < kFewGlyphs ? document : median(h);
    for (GlyphRow &r : rows)
        if (r.area)
            r.extent = std::max({r.area->x1 - r.area->x0, r.area->y1 - r.area->y0, typical[r.font_object]});
}

// A lying code whose printed text is not known, which the copy writes as unread.
bool unread(const GlyphRow &r)
{
    return r.misread && r.glyph.text == U"\uFFFD";
}

// Guessed and lying rows are kept out of every filter but their own.
bool apart(const GlyphRow &r)
{
    return r.glyph.guessed || r.misread;
}

// Sort key: 0 a glyph that prints with no text, 1 one that prints nothing and has no text, 2 one
// with text, 3 a guessed code, 4 a lying code.
int group_of(const GlyphRow &r)
{
    if (r.misread)
        return 4;
    if (r.glyph.guessed)
        return 3;
    if (!r.glyph.text.empty())
        return 2;
    return r.glyph.use == GlyphUse::nothing ? 1 : 0;
}

} // namespace

void GlyphModel::reset(const RepairPlan &plan, const Verification *verification, const FirstPlaces *places)
{
    beginResetModel();
    rows_.clear();
    for (ReviewGlyph &g : review_glyphs(plan, {.guessed = true})) {
        GlyphRow r;
        const FontRepair &font = plan.fonts[static_cast<std::size_t>(g.font)];
        // A guessed code found lying is a row of the lying codes.
        if (g.guessed && verification && font.verified.contains(g.code))
            continue;
        r.font_object = font.object;
        r.font_name = QString::fromStdString(font.name);
        r.planned = g.source;
        // A guessed code has no occurrences, so its reading comes from guessed_code; any other
        // glyph is read by its first occurrence's code point, which needs at least one occurrence.
        r.reads = g.guessed ? QStringLiteral("«%1»").arg(visible_text(std::u32string(1, guessed_code(plan, g).read)))
                            : QString::fromStdString(code_label(plan.findings[g.occurrences.front()].finding.codepoint));
        // Taken before g is moved into the row, since glyph_area reads it.
        r.area = glyph_area(plan, g);
        r.glyph = std::move(g);
        rows_.push_back(std::move(r));
    }
    if (verification)
        add_misread(plan, *verification, places, rows_);
    fit_extents(rows_);
    // Within a group, more findings come first; the stable sort keeps the plan's order among equal
    // counts.
    std::stable_sort(rows_.begin(), rows_.end(), [](const GlyphRow &a, const GlyphRow &b) {
        return std::tuple(group_of(a), -a.glyph.findings) < std::tuple(group_of(b), -b.glyph.findings);
    });
    order_.clear();
    // Built after the sort, so order_ follows the sorted rows.
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (passes(rows_[i]))
            order_.push_back(i);
    endResetModel();
}

bool GlyphModel::passes(const GlyphRow &r) const
{
    switch (filter_) {
    case Filter::all:
        // The all filter still hides guessed and lying rows; each has a filter of its own.
        return !apart(r);
    case Filter::without_text:
        return !apart(r) && r.glyph.text.empty();
    case Filter::recognised:
        return !apart(r) && r.planned == RepairSource::recognised;
    case Filter::guessed:
        return r.glyph.guessed;
    case Filter::misread:
        return r.misread;
    }
    // Reached only by a value outside the enum's listed cases, which then passes.
    return true;
}

void GlyphModel::set_filter(Filter filter)
{
    // A reset, since the filter changes how many rows the view has.
    beginResetModel();
    filter_ = filter;
    order_.clear();
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (passes(rows_[i]))
            order_.push_back(i);
    endResetModel();
}

void GlyphModel::set_editable(bool editable)
{
    if (editable_ == editable)
        return;
    editable_ = editable;
    // Only the text column's flags change; an empty model is skipped because index(0, kText) would
    // be invalid.
    if (!order_.empty())
        Q_EMIT dataChanged(index(0, kText), index(rowCount() - 1, kText));
}

int GlyphModel::glyphs() const
{
    // Counted over every row in rows_, whatever the filter.
    return static_cast<int>(rows_.size()) - guessed() - misread();
}

int GlyphModel::glyphs_without_text() const
{
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const GlyphRow &r) {
        return !apart(r) && r.glyph.text.empty();
    }));
}

int GlyphModel::misread() const
{
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(), [](const GlyphRow &r) { return r.misread; }));
}

int GlyphModel::guessed() const
{
    return static_cast<int>(
        std::count_if(rows_.begin(), rows_.end(), [](const GlyphRow &r) { return r.glyph.guessed; }));
}

int GlyphModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: no row has children.
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int GlyphModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant GlyphModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const GlyphRow &r = row_at(index.row());
    const ReviewGlyph &g = r.glyph;
    if (role == Qt::EditRole && index.column() == kText)
        return QString::fromStdU32String(r.refused.value_or(unread(r) ? std::u32string() : g.text));
    if (role == Qt::ToolTipRole) {
        switch (index.column()) {
        case kGlyph:
        case kFont:
            return QStringLiteral("Fuente %1 (objeto %2), código %3")
                .arg(r.font_name.isEmpty() ? QStringLiteral("sin nombre") : r.font_name)
                .arg(r.font_object)
                .arg(g.code);
        case kFindings:
        case kPages:
            if (r.misread)
                return QStringLiteral("Un código sin hallazgos cuya capa de texto no dice lo que imprime");
            return g.guessed ? QStringLiteral("Un código sin hallazgos, que MuPDF lee como adivina")
                             : QStringLiteral("Ver sus apariciones en la página");
        case kReads:
            return QStringLiteral("Lo que lee hoy la capa de texto");
        case kWhy:
            return r.refusal.isEmpty() ? QVariant() : QVariant(r.refusal);
        }
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return index.column() == kFindings || index.column() == kPages ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                                      : int(Qt::AlignLeft | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case kFont:
        // A Type 3 font often has no /BaseFont.
        return r.font_name.isEmpty() ? QStringLiteral("sin nombre (objeto %1)").arg(r.font_object) : r.font_name;
    case kFindings:
        return g.findings;
    case kPages:
        return g.pages;
    case kReads:
        return r.reads;
    case kText:
        return visible_text(r.refused.value_or(unread(r) ? std::u32string() : g.text));
    case kWhy:
        // A lying row explains what it prints; any other row explains where its text came from.
        if (!r.refused && r.misread)
            return misread_reason_text(r.printed, g, r.by_hand);
        if (!r.refused)
            return glyph_reason_text(g, r.by_hand);
        // The plan keeps the glyph's text as it was: said, as the field shows another.
        return r.refusal + (g.text.empty() ? QStringLiteral("; sigue sin texto")
                                           : QStringLiteral("; sigue «%1»").arg(visible_text(g.text)));
    }
    return {};
}

QVariant GlyphModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case kGlyph: return QStringLiteral("Glifo");
    case kFont: return QStringLiteral("Fuente");
    case kFindings: return QStringLiteral("Hallazgos");
    case kPages: return QStringLiteral("Págs.");
    case kReads: return QStringLiteral("Se lee hoy");
    case kText: return QStringLiteral("Se leerá como");
    case kWhy: return QStringLiteral("Por qué");
    }
    return {};
}

Qt::ItemFlags GlyphModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // A glyph that prints nothing is the clean's: no text makes it read.
    if (index.column() == kText && editable_ && row_at(index.row()).glyph.use != GlyphUse::nothing)
        f |= Qt::ItemIsEditable;
    return f;
}

void GlyphModel::_refuse(int row, const std::u32string &text, const QString &why)
{
    // row is a view row, mapped to rows_ through order_.
    GlyphRow &r = rows_[order_[static_cast<std::size_t>(row)]];
    // An empty reason clears the refusal: the cell shows the glyph's own text again.
    if (why.isEmpty())
        r.refused.reset();
    else
        r.refused = text;
    r.refusal = why;
    // Repaints columns kText through kWhy, the field and its reason.
    Q_EMIT dataChanged(index(row, kText), index(row, kWhy));
}

bool GlyphModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != kText || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const std::u32string text = value.toString().toStdU32String();
    GlyphRow &r = rows_[order_[static_cast<std::size_t>(index.row())]];
    // Compared with the text as planned, not with a refused one.
    if (text == r.glyph.text) {
        // The same text again takes back a refusal, and is no edit.
        if (r.refused)
            _refuse(index.row(), {}, {});
        return true;
    }
    // refusal_text runs first and apply_ runs only on text it accepts; either returns a reason
    // when it refuses.
    std::optional<QString> why = refusal_text(text, r.glyph.guessed || r.misread);
    if (!why && apply_)
        why = apply_(GlyphEdit{r.font_object, r.glyph.code, text});
    if (why) {
        // The field keeps what was typed, to be put right.
        _refuse(index.row(), text, *why);
        // false tells the view the edit did not take, while the row still shows what was typed and
        // why.
        return false;
    }
    r.glyph.text = text;
    // An emptied text leaves the glyph with no source, not a typed one.
    r.glyph.source = text.empty() ? RepairSource::none : RepairSource::user;
    // Typed by hand, the text no longer rests on any recognition votes.
    r.glyph.votes = 0;
    r.glyph.agreeing = 0;
    r.by_hand = true;
    r.refused.reset();
    r.refusal.clear();
    Q_EMIT dataChanged(this->index(index.row(), kText), this->index(index.row(), kWhy));
    return true;
}

} // namespace orvessa
