/*
 * Draws the review's glyph crops from their PDF pages on a worker and keeps them by key. image()
 * returns a kept image or queues the request; _schedule posts one zero-delay call so that every
 * request of one paint joins a single batch; _start_batch takes up to kBatch waiting keys that are
 * still wanted and renders them; _done_batch keeps the results, emits drawn and schedules whatever
 * waits. At most one batch runs at a time, marked by cancel_, and generation_ discards the outcome
 * of a batch started before set_document.
 */
#include "ui/glyph_images.h"

#include "ui/page_image.h"
#include "ui/workflow_util.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace orvessa {

namespace {

using Batch = std::vector<std::pair<quint64, GlyphImages::Request>>;

double zoom_of(const GlyphImages::Request &r)
{
    // Pixels per point that fit the area's extent into the longer side of the box: a 72-pixel box
    // and an extent of 12 give 6. The extent is floored at 0.1 so that a zero extent cannot divide
    // by zero.
    return std::max(r.box.width(), r.box.height()) / std::max(r.extent, 0.1);
}

// Areas of alike zoom are drawn together, at the power of two above it,
// each page read once for them; each image is then brought to its size.
template <class Drawn>
std::vector<Drawn> draw(const std::string &path, const Batch &batch, const std::atomic<bool> *cancel)
{
    std::map<double, std::vector<std::size_t>> by_zoom;
    for (std::size_t i = 0; i < batch.size(); ++i)
        by_zoom[std::clamp(std::exp2(std::ceil(std::log2(zoom_of(batch[i].second)))), 0.125, 64.0)].push_back(i);
    std::vector<Drawn> out(batch.size());
    for (const auto &[zoom, members] : by_zoom) {
        std::vector<PageArea> areas;
        for (std::size_t i : members)
            areas.push_back(batch[i].second.area);
        const std::vector<PageImage> pages = render_areas(path, areas, zoom, flow::limits_with(cancel));
        for (std::size_t k = 0; k < members.size(); ++k) {
            const auto &[key, request] = batch[members[k]];
            out[members[k]].key = key;
            // An empty page leaves the key with a null image, which _done_batch keeps so it is not
            // asked for again.
            if (pages[k].width == 0 || pages[k].height == 0)
                continue;
            const double z = zoom_of(request);
            // The exact zoom sets the final size, at least one pixel each way: an area 10 pt wide
            // at zoom 6 renders 80 pixels at zoom 8 and is scaled down to 60.
            const QSize size(std::max(1, static_cast<int>(std::lround((request.area.x1 - request.area.x0) * z))),
                             std::max(1, static_cast<int>(std::lround((request.area.y1 - request.area.y0) * z))));
            out[members[k]].image = to_qimage(pages[k])
                                        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                        .convertToFormat(QImage::Format_RGB32);
        }
    }
    return out;
}

} // namespace

GlyphImages::~GlyphImages()
{
    // Tells the running worker to stop; its outcome has nowhere to go.
    if (cancel_)
        cancel_->store(true);
}

void GlyphImages::set_document(const QString &path)
{
    path_ = path;
    // Any batch still in flight carries the old generation, so _done_batch will drop it.
    ++generation_;
    kept_.clear();
    waiting_.clear();
    in_batch_.clear();
    if (cancel_)
        cancel_->store(true);
    cancel_.reset();
    batches_ = 0;
}

QImage GlyphImages::image(quint64 key, const Request &request)
{
    // Also returns the null image kept for a key that failed, so that key is not queued again.
    if (const auto it = kept_.constFind(key); it != kept_.constEnd())
        return *it;
    // A key in the running batch is not queued twice; a key already waiting has its request
    // replaced by the newest one.
    if (!in_batch_.count(key)) {
        waiting_[key] = request;
        _schedule();
    }
    return {};
}

void GlyphImages::_schedule()
{
    // After the paint that asked, so that one batch takes all the rows in sight.
    if (scheduled_ || cancel_)
        return;
    scheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        _start_batch();
    });
}

void GlyphImages::_start_batch()
{
    if (cancel_ || path_.isEmpty())
        return;
    Batch batch;
    // waiting_ is ordered by key, so the lowest keys go first; keys no longer wanted leave the
    // queue as well and come back only when painted again.
    for (auto it = waiting_.begin(); it != waiting_.end() && batch.size() < static_cast<std::size_t>(kBatch);) {
        if (!wanted_ || wanted_(it->first))
            batch.emplace_back(*it);
        it = waiting_.erase(it);
    }
    if (batch.empty())
        return;
    std::vector<quint64> keys;
    for (const auto &[key, request] : batch) {
        keys.push_back(key);
        in_batch_.insert(key);
    }
    cancel_ = std::make_shared<std::atomic<bool>>(false);
    ++batches_;
    worker::start(
        this, cancel_,
        [path = flow::native(path_), batch = std::move(batch)](const std::atomic<bool> *cancel) {
            return worker::guarded<std::vector<Drawn>>([&] { return draw<Drawn>(path, batch, cancel); });
        },
        [generation = generation_, keys](GlyphImages &images, const Outcome<std::vector<Drawn>> &outcome) {
            images._done_batch(generation, outcome, keys);
        });
}

void GlyphImages::_done_batch(quint64 generation, const Outcome<std::vector<Drawn>> &outcome,
                              const std::vector<quint64> &keys)
{
    // Drawn for a document the review has left.
    if (generation != generation_)
        return;
    cancel_.reset();
    // Cleared whole, since only one batch runs at a time.
    in_batch_.clear();
    if (const auto *drawn = std::get_if<std::vector<Drawn>>(&outcome)) {
        for (const Drawn &d : *drawn)
            kept_.insert(d.key, d.image);
    } else {
        // The page cannot be drawn (the file is gone, say): the row shows
        // no image rather than asking again at every paint.
        for (quint64 key : keys)
            kept_.insert(key, QImage());
    }
    Q_EMIT drawn(QList<quint64>(keys.begin(), keys.end()));
    // Keys that arrived while the batch ran get their own batch.
    if (!waiting_.empty())
        _schedule();
}

} // namespace orvessa
