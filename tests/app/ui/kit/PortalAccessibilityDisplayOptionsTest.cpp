// The desktop's accessibility options read from a settings portal of the test's own, on the private session bus of
// tests/support/with-session-bus (ctest runs the cases through it): what a first read makes of the portal's
// settings, no portal and no bus at all, and the changes the portal signals reaching the open widgets and windows,
// their texts and symbols.
#include "app/ui/kit/PortalAccessibilityDisplayOptions.h"

#include "app/ui/kit/ListEditor.h"
#include "app/ui/kit/Sheet.h"
#include "app/ui/kit/StatusDotView.h"
#include "app/ui/kit/ThemeColors.h"
#include "support/CaseName.h"
#include "support/ui/IconTint.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QMutexLocker>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace pallinor::test {
namespace {

using PortalSettings = QMap<QString, QVariantMap>;

const QString appearance = QStringLiteral("org.freedesktop.appearance");
const QString gnome = QStringLiteral("org.gnome.desktop.interface");
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

// The Settings interface of a portal: ReadAll answers with the settings it holds, whatever namespaces are asked
// for; changed() sends SettingChanged as a portal does. It answers on a connection and a thread of its own, so
// the blocking first read of the main thread gets its reply.
class FakeSettingsPortal final : public QDBusVirtualObject {
public:
    explicit FakeSettingsPortal(PortalSettings settings)
        : settings_(std::move(settings))
        , bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"))) {
        thread_.start();
        moveToThread(&thread_);
        bus_.registerVirtualObject(portalPath, this);
        bus_.registerService(portalService);
    }
    ~FakeSettingsPortal() override {
        bus_.unregisterService(portalService);
        bus_.unregisterObject(portalPath);
        thread_.quit();
        thread_.wait();
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    void changed(const QString& nameSpace, const QString& key, const QVariant& value) {
        {
            const QMutexLocker locked(&mutex_);
            settings_[nameSpace][key] = value;
        }
        QDBusMessage signal =
            QDBusMessage::createSignal(portalPath, settingsInterface, QStringLiteral("SettingChanged"));
        signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

    QString introspect(const QString& /*path*/) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != settingsInterface || message.member() != QStringLiteral("ReadAll")) {
            return false;
        }
        const QMutexLocker locked(&mutex_);
        connection.send(message.createReply(QVariant::fromValue(settings_)));
        return true;
    }

private:
    QMutex mutex_;
    PortalSettings settings_;
    QDBusConnection bus_;
    QThread thread_;
};

class PortalAccessibilityDisplayOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("PALLINOR_TEST_PRIVATE_SESSION_BUS") == nullptr) {
            GTEST_SKIP() << "needs tests/support/with-session-bus around it (ctest runs it so)";
        }
        qDBusRegisterMetaType<PortalSettings>();
    }
    void TearDown() override {
        setAccessibilityDisplayOptionsSource(std::make_shared<NoAccessibilityDisplayOptions>());
    }

    // The options read from the portal on the session bus, the application's source until the case ends, once the
    // bus delivers. Qt holds back what the main thread's session connection receives until the event loop first
    // runs, and a message that arrives just as it runs reaches its receivers before the held ones: the portal's
    // changes would come out of order. So the case waits until a setting the options ignore has come through, as
    // the application's connection has long done by the time a user changes a setting.
    static std::shared_ptr<PortalAccessibilityDisplayOptions> useThePortal(FakeSettingsPortal& portal) {
        auto options = std::make_shared<PortalAccessibilityDisplayOptions>(QDBusConnection::sessionBus());
        setAccessibilityDisplayOptionsSource(options);
        QTimer delivered; // the signal starts it
        const auto settingChanged = QStringLiteral("SettingChanged");
        QDBusConnection::sessionBus().connect(portalService, portalPath, settingsInterface, settingChanged,
                                              &delivered, SLOT(start()));
        portal.changed(appearance, "color-scheme", 0U);
        EXPECT_TRUE(QTest::qWaitFor([&delivered] { return delivered.isActive(); }, 5000));
        QDBusConnection::sessionBus().disconnect(portalService, portalPath, settingsInterface, settingChanged,
                                                 &delivered, SLOT(start()));
        return options;
    }
};

struct FirstReadCase {
    std::string name;
    PortalSettings settings;
    AccessibilityDisplayOptions expected;
};

class PortalFirstReadTest : public PortalAccessibilityDisplayOptionsTest,
                            public ::testing::WithParamInterface<FirstReadCase> {};

TEST_P(PortalFirstReadTest, TheOptionsFollowWhatThePortalHolds) {
    const FakeSettingsPortal portal(GetParam().settings);
    const PortalAccessibilityDisplayOptions options(QDBusConnection::sessionBus());
    EXPECT_TRUE(options.portalAnswered());
    EXPECT_EQ(options.read(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, PortalFirstReadTest,
    ::testing::Values(FirstReadCase{"nothing_set", {}, {}},
                      FirstReadCase{"higher_contrast", {{appearance, {{"contrast", 1U}}}}, {.increaseContrast = true}},
                      FirstReadCase{"no_contrast_preference", {{appearance, {{"contrast", 0U}}}}, {}},
                      FirstReadCase{
                          "gnome_animations_off", {{gnome, {{"enable-animations", false}}}}, {.reduceMotion = true}},
                      FirstReadCase{"gnome_animations_on", {{gnome, {{"enable-animations", true}}}}, {}},
                      FirstReadCase{"the_portals_reduced_motion_over_gnomes_animations",
                                    {{appearance, {{"reduced-motion", 1U}}}, {gnome, {{"enable-animations", true}}}},
                                    {.reduceMotion = true}},
                      FirstReadCase{"the_portals_no_preference_over_gnomes_animations_off",
                                    {{appearance, {{"reduced-motion", 0U}}}, {gnome, {{"enable-animations", false}}}},
                                    {}},
                      FirstReadCase{"values_of_other_types_count_as_unset",
                                    {{appearance, {{"contrast", QStringLiteral("1")}, {"reduced-motion", true}}},
                                     {gnome, {{"enable-animations", 0U}}}},
                                    {}},
                      FirstReadCase{"other_keys_and_namespaces_change_nothing",
                                    {{appearance, {{"color-scheme", 1U}}},
                                     {QStringLiteral("org.kde.kdeglobals"), {{"contrast", 1U}}}},
                                    {}}),
    CaseName());

TEST_F(PortalAccessibilityDisplayOptionsTest, WithoutAPortalOrABusEveryOptionIsOff) {
    const PortalAccessibilityDisplayOptions unanswered(QDBusConnection::sessionBus());
    EXPECT_FALSE(unanswered.portalAnswered());
    EXPECT_EQ(unanswered.read(), AccessibilityDisplayOptions{});

    const QDBusConnection nowhere =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/pallinor-bus"), QStringLiteral("nowhere"));
    ASSERT_FALSE(nowhere.isConnected());
    const PortalAccessibilityDisplayOptions unconnected(nowhere);
    EXPECT_FALSE(unconnected.portalAnswered());
    EXPECT_EQ(unconnected.read(), AccessibilityDisplayOptions{});
}

TEST_F(PortalAccessibilityDisplayOptionsTest, AChangeThePortalSignalsReachesTheOpenWidgetsOncePerChange) {
    FakeSettingsPortal portal({{appearance, {{"contrast", 1U}}}});
    const auto options = useThePortal(portal);
    QWidget window;
    auto* dot = new StatusDotView("Runtime status", &window);
    dot->setStatus({AccessibleStatus::running, "Running"});
    window.show();
    int told = 0;
    followAccessibilityDisplayOptions(&window, [&told] { ++told; });
    EXPECT_TRUE(dot->symbolLabel()->isVisible()) << "higher contrast shows the symbol and the word";

    // A setting the options are not made from, then one that leaves them as they are: neither is a change.
    portal.changed(appearance, "color-scheme", 1U);
    portal.changed(appearance, "contrast", 1U);
    portal.changed(appearance, "contrast", 0U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !options->read().increaseContrast; }, 5000));
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(dot->symbolLabel()->isVisible());
    EXPECT_FALSE(systemReducesMotion());

    portal.changed(gnome, "enable-animations", false);
    ASSERT_TRUE(QTest::qWaitFor([] { return systemReducesMotion(); }, 5000));
    EXPECT_EQ(told, 2);
}

// Every open window is told, a sheet and a second window (as the help window is) among them, and in place: a text
// that takes its colour from the options shows the new one, and what was typed stays.
TEST_F(PortalAccessibilityDisplayOptionsTest, AChangeReachesEveryOpenWindowAndSheetInPlace) {
    FakeSettingsPortal portal({{appearance, {{"contrast", 0U}}}});
    const auto options = useThePortal(portal);
    QWidget main;
    main.show();
    auto* sheet = new Sheet(&main);
    auto* field = new QLineEdit(sheet);
    field->setText("typed");
    sheet->open();
    QWidget other(nullptr, Qt::Window);
    other.show();
    std::vector<QLabel*> errors;
    for (QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(sheet), &other}) {
        errors.push_back(new QLabel("Failed", window));
        followTextColor(errors.back(), &errorRed);
    }
    const QString plainRed = errorRed(errors.front()).name();

    portal.changed(appearance, "contrast", 1U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return options->read().increaseContrast; }, 5000));
    const QString contrastRed = errorRed(errors.front()).name();
    ASSERT_NE(contrastRed, plainRed);
    for (const QLabel* error : errors) {
        EXPECT_EQ(error->palette().color(QPalette::WindowText).name(), contrastRed)
            << error->window()->metaObject()->className();
    }
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(field->text(), "typed");
}

// A symbol tinted when its sheet was built is drawn in the new colour too: the red remove icons of the list editor
// of an open create sheet.
TEST_F(PortalAccessibilityDisplayOptionsTest, AChangeRetintsTheSymbolsOfAnOpenSheet) {
    FakeSettingsPortal portal({{appearance, {{"contrast", 0U}}}});
    const auto options = useThePortal(portal);
    QWidget main;
    main.show();
    auto* sheet = new Sheet(&main);
    auto* editor =
        new ListEditor({.removeLabel = "Remove --label", .removeRule = ListEditor::RemoveRule::always}, sheet);
    editor->setValues({"tier=web", "team=core"});
    sheet->open();
    const std::vector<QToolButton*> removes = editor->removeButtons();
    ASSERT_EQ(removes.size(), 2U);
    const int side = removes.front()->iconSize().width();
    const QColor plainRed = errorRed(sheet);
    EXPECT_TRUE(drawnIn(removes.front()->icon().pixmap(side), plainRed));

    portal.changed(appearance, "contrast", 1U);
    ASSERT_TRUE(QTest::qWaitFor([&] { return options->read().increaseContrast; }, 5000));
    const QColor contrastRed = errorRed(sheet);
    ASSERT_NE(contrastRed, plainRed);
    for (const QToolButton* remove : removes) {
        EXPECT_TRUE(drawnIn(remove->icon().pixmap(side), contrastRed));
    }
}

} // namespace
} // namespace pallinor::test
