// PortalAccessibilityDisplayOptions: the accessibility options as the desktop's settings portal
// (org.freedesktop.portal.Settings on the session bus) tells them: increase contrast from the appearance namespace's
// `contrast`, reduce motion from its `reduced-motion` or, where the portal offers only that, from GNOME's
// `enable-animations`. The desktop has no setting for differentiating without colour or reducing transparency, so
// those stay off, as everything does when no portal answers. Made on the main thread, it reads the portal once,
// waiting at most replyTimeoutMilliseconds, then follows its SettingChanged signal there and announces each change
// to the followers of the options (ThemeColors). read() never blocks. A value of an unexpected type counts as unset.
//   auto portal = std::make_shared<PortalAccessibilityDisplayOptions>(QDBusConnection::sessionBus());
//   setAccessibilityDisplayOptionsSource(portal);
#pragma once

#include "app/model/AccessibilityDisplayOptions.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

#include <optional>

namespace pallinor {

class PortalAccessibilityDisplayOptions final : public QObject, public AccessibilityDisplayOptionsSource {
    Q_OBJECT

public:
    static constexpr int replyTimeoutMilliseconds = 1000;

    explicit PortalAccessibilityDisplayOptions(QDBusConnection bus);

    AccessibilityDisplayOptions read() const override;
    // True once the portal has answered the first read.
    bool portalAnswered() const { return answered_; }

public slots:
    // The portal's SettingChanged signal; public, as the bus calls only public slots.
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    // Takes one setting in; true when it is one the options are made from.
    bool take(const QString& nameSpace, const QString& key, const QVariant& value);

    QDBusConnection bus_;
    bool answered_ = false;
    bool highContrast_ = false;
    std::optional<bool> reducedMotion_;     // the portal's own setting, when it has one
    std::optional<bool> animationsEnabled_; // GNOME's
};

} // namespace pallinor
