/*
 * Tracks whether the desktop wants a dark appearance, using two sources: the settings portal's
 * color-scheme value over D-Bus, and the lightness of the application palette. The constructor
 * reads the palette, subscribes to SettingChanged and sends an asynchronous ReadOne. If the portal
 * lacks ReadOne, it falls back to Read. Replies, change signals and palette-change events all feed
 * dark(). changed is emitted only when that answer flips, not on every new value.
 */
#include "ui/system_scheme.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace orvessa {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// ReadOne answers a variant holding the value; the older Read wraps that
// in one more variant.
std::optional<uint> scheme_value(QVariant v)
{
    // Unwraps at most four layers of QDBusVariant or raw QDBusArgument. A Read reply nested twice
    // still reaches the number, and deeper nesting stops instead of looping.
    for (int depth = 0; depth < 4; ++depth) {
        if (v.metaType() == QMetaType::fromType<QDBusVariant>()) {
            v = qvariant_cast<QDBusVariant>(v).variant();
        } else if (v.metaType() == QMetaType::fromType<QDBusArgument>()) {
            const auto arg = qvariant_cast<QDBusArgument>(v);
            // A raw argument that is not a variant, such as a struct or an array, carries no
            // scheme value.
            if (arg.currentType() != QDBusArgument::VariantType)
                return std::nullopt;
            QDBusVariant inner;
            arg >> inner;
            v = inner.variant();
        } else {
            break;
        }
    }
    bool ok = false;
    // A value that does not convert to an unsigned number becomes no value, which dark() treats
    // like a missing portal.
    const uint value = v.toUInt(&ok);
    return ok ? std::optional<uint>(value) : std::nullopt;
}

bool palette_is_dark()
{
    // The cut is halfway on the 0–255 lightness scale: a window colour of lightness 127 counts as
    // dark, and 128 counts as light.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

} // namespace

SystemScheme::SystemScheme(QObject *parent) : SystemScheme(QDBusConnection::sessionBus(), parent) {}

SystemScheme::SystemScheme(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), bus_(bus), palette_dark_(palette_is_dark())
{
    // Installed before the bus check, so the palette fallback keeps following theme changes even
    // with no session bus.
    qApp->installEventFilter(this);
    if (!bus_.isConnected())
        return;
    bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(on_setting_changed(QString, QString, QDBusVariant)));
    ask(QStringLiteral("ReadOne"));
}

bool SystemScheme::dark() const
{
    // Only 1 and 2 override the palette. A 0 (no preference), any other number, or no answer at
    // all leaves the palette's verdict.
    if (portal_ == 1u)
        return true;
    if (portal_ == 2u)
        return false;
    return palette_dark_;
}

void SystemScheme::ask(const QString &method)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    msg << kNamespace << kKey;
    auto *watcher = new QDBusPendingCallWatcher(bus_.asyncCall(msg), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher *w) { on_reply(w, method); });
}

void SystemScheme::on_reply(QDBusPendingCallWatcher *watcher, const QString &method)
{
    // deleteLater rather than delete, because the watcher is still the sender of the finished
    // signal being handled.
    watcher->deleteLater();
    const QDBusMessage reply = watcher->reply();
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // A change announced while the question was on its way is newer
        // than the answer.
        if (!heard_change_)
            set_portal_value(scheme_value(reply.arguments().constFirst()));
        return;
    }
    // Portals before version 2 of the interface only know Read.
    if (method == QLatin1String("ReadOne") && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        ask(QStringLiteral("Read"));
}

void SystemScheme::on_setting_changed(const QString &ns, const QString &key, const QDBusVariant &value)
{
    if (ns == kNamespace && key == kKey) {
        heard_change_ = true;
        set_portal_value(scheme_value(value.variant()));
    }
}

void SystemScheme::set_portal_value(std::optional<uint> value)
{
    // Comparing dark() before and after, rather than the raw values, keeps a move between 0 and no
    // answer silent when the palette gives the same verdict.
    const bool was_dark = dark();
    portal_ = value;
    if (dark() != was_dark)
        emit changed();
}

bool SystemScheme::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange) {
        const bool was_dark = dark();
        palette_dark_ = palette_is_dark();
        if (dark() != was_dark)
            emit changed();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvessa
