#pragma once

#include <QDBusConnection>
#include <QObject>

#include <optional>

class QDBusPendingCallWatcher;
class QDBusVariant;

namespace orvessa {

// Whether the desktop asks for a dark appearance: the freedesktop settings
// portal's org.freedesktop.appearance color-scheme, followed live; where no
// portal answers (or it has no preference), the lightness of the platform
// palette.
class SystemScheme : public QObject {
    Q_OBJECT
public:
    explicit SystemScheme(QObject *parent = nullptr);
    SystemScheme(const QDBusConnection &bus, QObject *parent = nullptr);

    bool dark() const;

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private slots:
    void on_setting_changed(const QString &ns, const QString &key, const QDBusVariant &value);

private:
    void ask(const QString &method);
    void on_reply(QDBusPendingCallWatcher *watcher, const QString &method);
    void set_portal_value(std::optional<uint> value);

    QDBusConnection bus_;
    // 0 no preference, 1 dark, 2 light; absent while no portal has answered.
    std::optional<uint> portal_;
    bool heard_change_ = false;
    bool palette_dark_ = false;
};

} // namespace orvessa
