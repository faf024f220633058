// The real binary on a real X server (xvfb-run): it opens its window, logs the launch lines to its console log
// and saves a picture of the main window after the first refresh, which stays under the build folder. With the
// test engine running, the settings point Docker at it and a container of this run is there to be listed.
#include "app/settings/JsonFileUserDefaults.h"
#include "support/TemporaryDirectory.h"
#include "support/TestPeers.h"
#include "support/ui/Screenshot.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <unistd.h>

#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pallinor {
namespace {

using ::testing::HasSubstr;

// Runs the docker command line against the test engine; true when it succeeded.
bool docker(const std::string& socket, const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DOCKER_HOST", QString::fromStdString("unix://" + socket));
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(test::dockerCLIPath()), arguments);
    return process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// A container of this run in the test engine, removed again at the end.
class RunContainer {
public:
    explicit RunContainer(std::string socket)
        : socket_(std::move(socket))
        , name_("pallinor-xwindow-" + std::to_string(::getpid())) {
        EXPECT_TRUE(docker(socket_, {"create", "--name", QString::fromStdString(name_), "--network", "none",
                                     "busybox:local", "true"}));
    }
    ~RunContainer() { docker(socket_, {"rm", "-f", QString::fromStdString(name_)}); }
    RunContainer(const RunContainer&) = delete;
    RunContainer& operator=(const RunContainer&) = delete;

private:
    std::string socket_;
    std::string name_;
};

TEST(RealWindowTest, TheBinaryOpensItsWindowOnAnXServerAndLogsItsLaunch) {
    test::TemporaryDirectory home;
    const std::filesystem::path config = home.path() / "config";
    const std::filesystem::path cache = home.path() / "cache";
    const std::filesystem::path settingsFile = config / "Pallinor" / "defaults.json";
    std::optional<RunContainer> container;
    {
        JsonFileUserDefaults settings(settingsFile);
        settings.setBool("firstRunPreviewEnabled", false);
        if (const std::optional<std::string> socket = test::dockerTestSocket()) {
            settings.setString("dockerSocketLocation", "unix://" + *socket);
            settings.setString("dockerRuntimeLocation", test::dockerCLIPath());
            container.emplace(*socket);
        }
    }
    const std::filesystem::path picture = test::screenshotFolder() / "real-x-window.png";
    std::filesystem::create_directories(picture.parent_path());
    std::filesystem::remove(picture);

    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    environment.insert("HOME", QString::fromStdString(home.path().string()));
    environment.insert("XDG_CONFIG_HOME", QString::fromStdString(config.string()));
    environment.insert("XDG_CACHE_HOME", QString::fromStdString(cache.string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home.path() / "data").string()));
    environment.insert("TZ", "UTC");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("xvfb-run", {"-a", "-s", "-screen 0 1600x1000x24", PALLINOR_BINARY, "--screenshot",
                               QString::fromStdString(picture.string())});
    ASSERT_TRUE(process.waitForStarted(10'000)) << "xvfb-run is part of the dependencies";
    const bool finished = process.waitForFinished(90'000);
    if (!finished) {
        process.kill();
        process.waitForFinished();
    }
    const std::string output = process.readAll().toStdString();
    ASSERT_TRUE(finished) << output;
    EXPECT_EQ(process.exitCode(), 0) << output;

    const std::string console = test::readFile(cache / "Pallinor" / "console.txt");
    for (const std::string& line :
         {"reading UserDefaults from " + settingsFile.string(), std::string("AWS credential proxy disabled"),
          std::string("container runtime enabled"), std::string("docker runtime enabled"),
          "log directory: " + (cache / "Pallinor").string(), std::string("[Pallinor] Application launched"),
          "[Pallinor] Screenshot saved to " + picture.string()}) {
        EXPECT_THAT(console, HasSubstr(line));
    }
    const QImage image(QString::fromStdString(picture.string()));
    ASSERT_FALSE(image.isNull()) << output;
    EXPECT_GE(image.width(), 1280);
    EXPECT_GE(image.height(), 760);
}

// Refused before a display is needed, so the demo script fails fast with the names to choose from.
TEST(RealWindowTest, AnUnknownPageIsRefusedWithTheListOfPages) {
    QProcess process;
    QProcessEnvironment environment;
    environment.insert("PATH", qEnvironmentVariable("PATH"));
    process.setProcessEnvironment(environment);
    process.start(PALLINOR_BINARY, {"--page", "nosuch"});
    ASSERT_TRUE(process.waitForFinished(30'000));
    const std::string error = process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 2) << error;
    EXPECT_THAT(error, HasSubstr("there is no page \"nosuch\""));
    EXPECT_THAT(error, HasSubstr("containers, stats, images,"));
    EXPECT_THAT(error, HasSubstr("dockerSystem"));
}

} // namespace
} // namespace pallinor
