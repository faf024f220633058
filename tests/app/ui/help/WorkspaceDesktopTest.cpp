// The desktop's Workspace for real: a probe under a private X server (xcb) opens a web address and a folder,
// and a recording xdg-open first on PATH receives both.
#include "support/TemporaryDirectory.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <sys/stat.h>

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor {
namespace {

TEST(WorkspaceDesktopTest, AddressesAndFoldersReachXdgOpen) {
    test::TemporaryDirectory folder;
    const std::filesystem::path bin = folder.path() / "bin";
    const std::filesystem::path record = folder.path() / "opened.txt";
    std::filesystem::create_directories(bin);
    test::writeFile(bin / "xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + record.string() + "'\n");
    ::chmod((bin / "xdg-open").c_str(), 0755);
    const std::filesystem::path logs = folder.path() / "logs";
    std::filesystem::create_directories(logs);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PATH", QString::fromStdString(bin.string()) + ":" + environment.value("PATH"));
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("XDG_CURRENT_DESKTOP");
    environment.remove("DESKTOP_SESSION");
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start("xvfb-run", {"-a", WORKSPACE_OPEN_PROBE, "https://pallinor.example/feedback/",
                             QString::fromStdString(logs.string())});
    ASSERT_TRUE(probe.waitForStarted(10'000)) << "xvfb-run is part of the dependencies";
    ASSERT_TRUE(probe.waitForFinished(60'000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAll().toStdString();

    // xdg-open is started detached, so its record may come a moment after the probe ends.
    const auto opened = [&] {
        return std::filesystem::exists(record) ? test::readFile(record) : std::string();
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const std::string text = opened();
            return std::count(text.begin(), text.end(), '\n') == 2;
        },
        10'000));
    const std::string expectedURL = "https://pallinor.example/feedback/\n";
    EXPECT_THAT(opened(),
                ::testing::AnyOf(expectedURL + "file://" + logs.string() + "\n", expectedURL + logs.string() + "\n"));
}

} // namespace
} // namespace pallinor
