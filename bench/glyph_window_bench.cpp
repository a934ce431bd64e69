// bench_glyph_window [--runs N] [--glyphs N]
// The glyph review opened for a plan of 5000 distinct glyphs, made, shown
// and painted, against a plain Qt table of as many rows opened the same way.
// Run on QT_QPA_PLATFORM=offscreen.

#include "fixture.h"
#include "harness.h"
#include "pdf_writer.h"
#include "ui/glyph_model.h"
#include "ui/glyph_window.h"
#include "ui/start_up.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

using namespace orvessa;
using namespace orvessa::bench;

namespace {

// As a Chinese document's: a few fonts, thousands of glyphs, most of them
// once or twice, spread over the pages, a third with a text.
RepairPlan plan_of(int glyphs, int pages)
{
    RepairPlan plan;
    constexpr int kFonts = 4;
    for (int f = 0; f < kFonts; ++f)
        plan.fonts.push_back(FontRepair{100 + f, "ABCDEF+SimSun-" + std::to_string(f), {}, {}, {}, {}, {}, {}, {}});
    for (int g = 0; g < glyphs; ++g)
        for (int k = 0; k <= g % 3; ++k) {
            const int n = static_cast<int>(plan.findings.size());
            PlannedFinding p;
            const double x = 72 + (n % 40) * 11.5, y = 80 + (n / 40 % 50) * 13.0;
            p.finding = Finding{1 + n % pages, 0xE000 + g % 6000, {x, y - 9, x + 10, y + 3}};
            p.font = g % kFonts;
            p.code = 0x100 + static_cast<unsigned>(g / kFonts);
            p.ink = Box{x + 0.5, y - 8, x + 9.5, y + 1};
            if (g % 3 == 0) {
                p.text = U"字";
                p.source = RepairSource::recognised;
                p.votes = 9;
                p.agreeing = 7;
            }
            plan.findings.push_back(std::move(p));
        }
    return plan;
}

// The least a window with such a table needs: a text a cell.
class PlainModel : public QAbstractTableModel {
public:
    explicit PlainModel(int rows) : rows_(rows) {}
    int rowCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : rows_; }
    int columnCount(const QModelIndex &parent) const override { return parent.isValid() ? 0 : 6; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(QString::number(index.row() * 6 + index.column())) : QVariant();
    }

private:
    int rows_;
};

void plain_window(QWidget &main, int rows)
{
    auto window = std::make_unique<QWidget>(&main, Qt::Window);
    window->resize(900, 620);
    auto *layout = new QVBoxLayout(window.get());
    auto *view = new QTableView(window.get());
    auto *model = new PlainModel(rows);
    model->setParent(view);
    view->setModel(model);
    layout->addWidget(view);
    window->show();
    QApplication::processEvents();
    window->repaint();
}

void glyph_window(QWidget &main, const QString &path, quint64 load, const RepairPlan &plan)
{
    auto window = std::make_unique<GlyphWindow>(&main);
    window->show_review(path, load, plan);
    QApplication::processEvents();
    window->repaint();
    if (window->model()->rowCount() == 0)
        throw std::runtime_error("the review shows no rows");
}

std::string ms(double seconds)
{
    return fixed(seconds * 1e3, 1) + " ms";
}

} // namespace

int main(int argc, char **argv)
{
    try {
        int runs = 9, glyphs = 5000;
        for (int i = 1; i + 1 < argc; ++i) {
            const std::string a = argv[i];
            if (a == "--runs")
                runs = std::max(1, std::atoi(argv[++i]));
            else if (a == "--glyphs")
                glyphs = std::max(1, std::atoi(argv[++i]));
        }
        QApplication qapp(argc, argv);
        start_up(qapp);
        const testing::TempDir dir;
        const std::string doc = dir.file("glyphs.pdf");
        constexpr int kPages = 20;
        write_document(doc, kPages, 1);
        const RepairPlan plan = plan_of(glyphs, kPages);
        QWidget main;
        main.resize(640, 480);
        main.show();
        QApplication::processEvents();

        quint64 load = 0;
        const QString path = QString::fromStdString(doc);
        // Fonts and styles loaded once, before either is timed.
        plain_window(main, glyphs);
        glyph_window(main, path, ++load, plan);
        const Paired t = interleaved(
            runs, [&] { plain_window(main, glyphs); }, [&] { glyph_window(main, path, ++load, plan); });

        print_header();
        print_row({"glyph review opened for " + std::to_string(glyphs) + " glyphs / a plain Qt table of as many rows",
                   ms(t.ours), ms(t.ref), fixed(t.ratio, 2), "≤ 3", t.ratio <= 3});
        print_row({"glyph review opened for " + std::to_string(glyphs) + " glyphs, median", ms(t.ours), "",
                   ms(t.ours), "< 200 ms", t.ours < 0.200});
        // The images are drawn after, on workers: not in the figure.
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_glyph_window: %s\n", e.what());
        return 1;
    }
}
