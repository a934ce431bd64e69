#pragma once

#include "repair.h"
#include "misread_places.h"
#include "verify.h"

#include <QSize>
#include <QString>
#include <QWidget>

class QComboBox;
class QLabel;
class QTableView;

namespace orvessa {

class GlyphDelegate;
class GlyphImages;
class GlyphModel;

// "Glifos del documento": the plan glyph by glyph, each with its image, its
// font, its findings and the text the repair gives it, which the person may
// type, change or take away. A window of its own above the main window,
// which owns it and reuses it for a load.
class GlyphWindow : public QWidget {
    Q_OBJECT
public:
    // Small enough to share a small screen with the preview.
    static constexpr QSize kMinimum{420, 220};

    explicit GlyphWindow(QWidget *main_window);

    // The glyphs of plan, of the document at path. The rows are made once a
    // load, so that the person's texts and the order stay as they were when
    // the window opens again.
    void show_review(const QString &path, quint64 load, const RepairPlan &plan,
                     const Verification *verification = nullptr, const FirstPlaces *places = nullptr);
    // Forgets the document and closes.
    void clear();
    // Whether texts can be typed: not while a copy is written, nor after
    // the repair was made.
    void set_editable(bool editable);
    void set_dark(bool dark);

    quint64 load() const { return load_; }
    GlyphModel *model() const { return model_; }
    GlyphImages *images() const { return images_; }

    QLabel *title_lbl = nullptr;
    QLabel *count_lbl = nullptr;
    QComboBox *filter_menu = nullptr;
    QTableView *glyph_table = nullptr;
    QLabel *hint_lbl = nullptr;

Q_SIGNALS:
    // A click on a row's findings: row is a row of the view.
    void occurrences_clicked(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _build();
    void _update_count();
    bool _in_sight(quint64 key) const;

    quint64 load_ = 0;
    bool placed_ = false;
    GlyphModel *model_ = nullptr;
    GlyphImages *images_ = nullptr;
    GlyphDelegate *delegate_ = nullptr;
};

} // namespace orvessa
