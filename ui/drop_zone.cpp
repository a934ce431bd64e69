/*
 * Turns drags onto the frame into one text. Enter and move accept any drag that carries URLs or
 * text, and a drop emits dropped with the first URL's local path, the URL as text when it is not a
 * local file, or else the plain text. No drop arrives unless the constructor enabled drops.
 */
#include "ui/drop_zone.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace orvessa {

namespace {

bool carries_drop(const QMimeData *mime)
{
    return mime && (mime->hasUrls() || mime->hasText());
}

} // namespace

DropZone::DropZone(bool accept_drops, QWidget *parent) : QFrame(parent)
{
    setAcceptDrops(accept_drops);
}

void DropZone::dragEnterEvent(QDragEnterEvent *event)
{
    if (carries_drop(event->mimeData()))
        event->acceptProposedAction();
}

void DropZone::dragMoveEvent(QDragMoveEvent *event)
{
    if (carries_drop(event->mimeData()))
        event->acceptProposedAction();
}

void DropZone::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    if (!carries_drop(mime))
        return;
    QString text;
    if (mime->hasUrls()) {
        // Only the first URL is used; any further dropped files are ignored.
        const QUrl url = mime->urls().constFirst();
        text = url.isLocalFile() ? url.toLocalFile() : url.toString();
    } else {
        text = mime->text();
    }
    event->acceptProposedAction();
    emit dropped(text);
}

} // namespace orvessa
