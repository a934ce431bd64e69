#pragma once

// What the window's workflows share: the status line's icons and the way a
// path and a cancel flag are handed to the engine.

#include "run_limits.h"
#include "ui/worker.h"

#include <QFile>
#include <QPointer>
#include <QString>

#include <atomic>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace orvessa::flow {

inline const QString kBusy = QStringLiteral("⌛");
inline const QString kFound = QStringLiteral("🔍");
inline const QString kDone = QStringLiteral("✅");
inline const QString kWarning = QStringLiteral("⚠️");
inline const QString kFailed = QStringLiteral("❌");

inline const QString kCleanLabel = QStringLiteral("✦  Limpiar PDF");
inline const QString kPickAnother = QStringLiteral("✦  Abrir otro PDF");

inline Limits limits_with(const std::atomic<bool> *cancel)
{
    Limits limits;
    limits.cancel = cancel;
    return limits;
}

inline std::string native(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

inline QString from_native(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// A progress callback, called on a worker's thread, that hands on a step to
// show's window only when its text would change (a new stage, or another
// whole percent), so that a long stage does not flood the GUI thread.
template <class Window, class Progress>
std::function<void(const Progress &)> progress_poster(Window *window, quint64 load,
                                                      void (Window::*show)(const Progress &, quint64))
{
    QPointer<Window> guard(window);
    std::optional<std::pair<typename Progress::Stage, int>> last;
    return [guard, load, last, show](const Progress &p) mutable {
        const std::pair step(p.stage, static_cast<int>(std::floor(p.fraction * 100)));
        if (std::exchange(last, step) == step)
            return;
        worker::post(guard, [p, load, show](Window &w) { (w.*show)(p, load); });
    };
}

} // namespace orvessa::flow
