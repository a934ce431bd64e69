#pragma once

// What the window's workflows share: the status line's icons and the way a
// path and a cancel flag are handed to the engine.

#include "run_limits.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <string>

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

} // namespace orvessa::flow
