#pragma once

#include <QFrame>

namespace orvessa {

// The one drop target of the window. A drop arrives as one text: the first
// dropped file's local path, or the dropped text as it comes.
class DropZone : public QFrame {
    Q_OBJECT
public:
    explicit DropZone(bool accept_drops, QWidget *parent = nullptr);

signals:
    void dropped(const QString &text);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

} // namespace orvessa
