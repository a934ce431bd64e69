#pragma once

// The document's distinct glyphs as a table for the review: one row per
// glyph, never a widget per row, since a Chinese document can hold
// thousands of them.

#include "glyph_review.h"
#include "render.h"
#include "misread_places.h"
#include "verify.h"

#include <QAbstractTableModel>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

struct GlyphRow {
    ReviewGlyph glyph;  // as the repair will write it, the person's texts included
    int font_object = 0;
    QString font_name;
    RepairSource planned = RepairSource::none;  // the plan's own source, before any edit
    bool by_hand = false;                       // the person gave or took away its text
    // What the text layer reads for it now: a finding's code ("U+FFFD"),
    // or for a guessed code MuPDF's guess.
    QString reads;
    // A code whose text lies (FontRepair::verified): no findings, what it
    // prints and where that is known from, or "sin saber".
    bool misread = false;
    QString printed;
    // The last text typed when it was refused, which the field keeps, and why.
    std::optional<std::u32string> refused;
    QString refusal;
    // The part of the page that shows the glyph, from one of its
    // occurrences; none for a glyph that shows no ink.
    std::optional<PageArea> area;
    // The side, in points, of the square the image is fitted into: as much
    // as the font's glyphs are tall, so that a dot stays small beside a letter.
    double extent = 0;

    quint64 key() const { return (static_cast<quint64>(static_cast<unsigned>(font_object)) << 32) | glyph.code; }
};

class GlyphModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kGlyph, kFont, kFindings, kPages, kReads, kText, kWhy, kColumns };
    // The guessed codes (review_glyphs' option) and the lying ones are rows
    // of their own filters alone: every other lists the glyphs with findings.
    enum class Filter { all, without_text, recognised, guessed, misread };
    // Gives the document's plan a person's text; the reason when it cannot.
    using Apply = std::function<std::optional<QString>(const GlyphEdit &)>;

    using QAbstractTableModel::QAbstractTableModel;

    // Rows without a text come first, those that print before those that do
    // not, each by its number of findings. The order holds until the next
    // reset, edits and filters do not move a row.
    // The lying codes of the plan's fonts are rows too, described by
    // verification, their images from places.
    void reset(const RepairPlan &plan, const Verification *verification = nullptr,
               const FirstPlaces *places = nullptr);
    // Applied to the rows as they are when it is set.
    void set_filter(Filter filter);
    Filter filter() const { return filter_; }
    void set_editable(bool editable);
    void set_apply(Apply apply) { apply_ = std::move(apply); }

    // row is a row of the view, under the filter.
    const GlyphRow &row_at(int row) const { return rows_[order_[static_cast<std::size_t>(row)]]; }
    // Of the glyphs with findings; the guessed codes are counted apart.
    int glyphs() const;
    int glyphs_without_text() const;
    int guessed() const;
    int misread() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    bool passes(const GlyphRow &row) const;
    void _refuse(int row, const std::u32string &text, const QString &why);

    std::vector<GlyphRow> rows_;
    std::vector<std::size_t> order_;  // the rows shown, into rows_
    Filter filter_ = Filter::all;
    bool editable_ = true;
    Apply apply_;
};

} // namespace orvessa
