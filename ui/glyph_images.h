#pragma once

// The review's glyph images: each drawn from its page when its row is first
// painted, on a worker, a batch at a time, and kept.

#include "render.h"
#include "ui/worker.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace orvessa {

class GlyphImages : public QObject {
    Q_OBJECT
public:
    // What a row asks for: the part of its page, and the side in points of
    // the square of box's pixels it is fitted into.
    struct Request {
        PageArea area;
        double extent = 0;
        QSize box;  // device pixels
    };

    using QObject::QObject;
    // A batch under way is of no use any more.
    ~GlyphImages() override;

    // Images of another document from now on: the kept ones go, and a
    // batch under way is cancelled and its outcome dropped.
    void set_document(const QString &path);
    // The image of key when it is drawn: a null one while it is not (it is
    // then asked for) or when it cannot be.
    QImage image(quint64 key, const Request &request);
    // Asked before a batch starts, of each key waiting: whether it is still
    // worth drawing (its row still in sight). Those that are not wait for
    // their row to be painted again.
    void set_wanted(std::function<bool(quint64)> wanted) { wanted_ = std::move(wanted); }

    // Batches started for this document, for tests.
    int batches() const { return batches_; }
    bool drawing() const { return static_cast<bool>(cancel_); }

    // Glyphs whose areas are drawn at most in one batch: about a view of rows.
    static constexpr int kBatch = 32;

Q_SIGNALS:
    void drawn(const QList<quint64> &keys);

private:
    struct Drawn {
        quint64 key;
        QImage image;  // null: could not be drawn
    };
    void _schedule();
    void _start_batch();
    void _done_batch(quint64 generation, const Outcome<std::vector<Drawn>> &outcome, const std::vector<quint64> &keys);

    QString path_;
    quint64 generation_ = 0;
    QHash<quint64, QImage> kept_;
    std::map<quint64, Request> waiting_;
    std::set<quint64> in_batch_;
    std::function<bool(quint64)> wanted_;
    CancelFlag cancel_;
    bool scheduled_ = false;
    int batches_ = 0;
};

} // namespace orvessa
