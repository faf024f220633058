/*
 * Keeps three settings from the desktop portal and turns them into accessibility options on
 * demand. The constructor subscribes to changes first, then makes one blocking read; both the
 * values of that read and later signals pass through take(), which alone interprets and stores
 * them. read() only combines the stored fields, so it needs no bus traffic. settingChanged()
 * compares read() before and after a change and announces only a real difference.
 */
#include "app/ui/kit/PortalAccessibilityDisplayOptions.h"

#include "app/log/Logger.h"
#include "app/ui/kit/ThemeColors.h"

#include <QDBusArgument>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QMap>
#include <QStringList>
#include <QVariantMap>

#include <string>

namespace pallinor {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");

using PortalSettings = QMap<QString, QVariantMap>;

void logPortalSilence(const QString& reason) {
    Logger::shared().log("[Pallinor] No desktop settings portal answered (" + reason.toStdString() +
                         "); the accessibility options stay off");
}

// Some portals wrap a value in one more variant.
QVariant unwrapped(const QVariant& value) {
    // At most one extra layer is removed; a value that is not a QDBusVariant passes through as it
    // came.
    return value.metaType() == QMetaType::fromType<QDBusVariant>() ? value.value<QDBusVariant>().variant() : value;
}

// The appearance namespace's preferences are unsigned numbers, 1 the one asked for ("higher contrast", "reduced
// motion") and 0 no preference.
std::optional<bool> preferenceSetting(const QVariant& value) {
    // The type is compared exactly, with no conversion, so a signed 1 or a string gives nullopt
    // rather than a preference.
    if (value.metaType() != QMetaType::fromType<uint>()) {
        return std::nullopt;
    }
    // Only 1 gives true: 0 and 2 both give false, which still counts as a set value, unlike
    // nullopt.
    return value.toUInt() == 1;
}

std::optional<bool> booleanSetting(const QVariant& value) {
    if (value.metaType() != QMetaType::fromType<bool>()) {
        return std::nullopt;
    }
    return value.toBool();
}

} // namespace

PortalAccessibilityDisplayOptions::PortalAccessibilityDisplayOptions(QDBusConnection bus)
    : bus_(std::move(bus)) {
    // Without a connection there is neither a subscription nor a read, so every field keeps its
    // default and read() reports both options off.
    if (!bus_.isConnected()) {
        logPortalSilence(QStringLiteral("no session bus"));
        return;
    }
    qDBusRegisterMetaType<PortalSettings>();
    // The bus finds the slot by its parameters' type names, which Qt knows only once a type is registered.
    qRegisterMetaType<QDBusVariant>();
    // Followed before the first read, so a change between the two is not lost.
    // clang-format off
    const bool following = bus_.connect(portalService, portalPath, settingsInterface,
                                        QStringLiteral("SettingChanged"), this,
                                        SLOT(settingChanged(QString,QString,QDBusVariant)));
    // clang-format on
    if (!following) {
        // A failed subscription is only logged: the read below can still supply the values of this
        // moment.
        Logger::shared().log("[Pallinor] Cannot follow the desktop settings portal's changes: " +
                             bus_.lastError().message().toStdString());
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, QStringLiteral("ReadAll"));
    call << QStringList{appearanceNamespace, gnomeInterfaceNamespace};
    // A timeout comes back as an error message, so it takes the same path as a missing portal in
    // the check below.
    const QDBusMessage reply = bus_.call(call, QDBus::Block, replyTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        logPortalSilence(reply.errorName() + ": " + reply.errorMessage());
        return;
    }
    const QList<QVariant> arguments = reply.arguments();
    // With any other number of arguments a default QDBusArgument stands in, which fails the
    // signature check that follows.
    const QDBusArgument settings = arguments.size() == 1 ? arguments.front().value<QDBusArgument>() : QDBusArgument();
    // Checked before the cast, so only a map of namespaces to maps of keys and variants is
    // demarshalled.
    if (settings.currentSignature() != QStringLiteral("a{sa{sv}}")) {
        logPortalSilence(QStringLiteral("a reply of signature ") + reply.signature());
        return;
    }
    answered_ = true;
    const PortalSettings namespaces = qdbus_cast<PortalSettings>(settings);
    for (auto nameSpace = namespaces.cbegin(); nameSpace != namespaces.cend(); ++nameSpace) {
        for (auto setting = nameSpace->cbegin(); setting != nameSpace->cend(); ++setting) {
            // The result is ignored here: unrelated keys are simply dropped, and the first read
            // announces nothing.
            take(nameSpace.key(), setting.key(), setting.value());
        }
    }
}

AccessibilityDisplayOptions PortalAccessibilityDisplayOptions::read() const {
    // The portal's own reduced-motion setting, where it has one, says what the user chose; GNOME's switch for
    // animations says the same on desktops whose portal lacks it.
    const bool reduceMotion = reducedMotion_ ? *reducedMotion_ : animationsEnabled_ && !*animationsEnabled_;
    // With reduced-motion unset and enable-animations false, reduceMotion is true; with
    // reduced-motion at 0 it is false whatever GNOME's switch says. With both unset it is false.
    return {.increaseContrast = highContrast_, .reduceMotion = reduceMotion};
}

void PortalAccessibilityDisplayOptions::settingChanged(const QString& nameSpace, const QString& key,
                                                       const QDBusVariant& value) {
    const AccessibilityDisplayOptions before = read();
    // take() must run before the second read(). If reduced-motion is set, a change of
    // enable-animations is stored but leaves read() equal, so no follower is told.
    if (take(nameSpace, key, value.variant()) && read() != before) {
        announceAccessibilityDisplayOptionsChanged();
    }
}

bool PortalAccessibilityDisplayOptions::take(const QString& nameSpace, const QString& key, const QVariant& value) {
    const QVariant setting = unwrapped(value);
    if (nameSpace == appearanceNamespace && key == QStringLiteral("contrast")) {
        // Contrast has no second source to fall back on, so an unset value and no preference are
        // both stored as false.
        highContrast_ = preferenceSetting(setting).value_or(false);
        return true;
    }
    if (nameSpace == appearanceNamespace && key == QStringLiteral("reduced-motion")) {
        // Kept as an optional: a value of the wrong type clears it, and read() then turns to
        // animationsEnabled_.
        reducedMotion_ = preferenceSetting(setting);
        return true;
    }
    if (nameSpace == gnomeInterfaceNamespace && key == QStringLiteral("enable-animations")) {
        animationsEnabled_ = booleanSetting(setting);
        return true;
    }
    return false;
}

} // namespace pallinor
