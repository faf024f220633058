#include "app/ui/shell/LaunchProbes.h"

#include "app/log/Logger.h"
#include "app/state/AppState.h"
#include "app/ui/settings/SampleDownloadCard.h"

#include <qcoro/qcorotimer.h>

#include <QApplication>
#include <QEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace pallinor {

namespace {

class FirstPaintFilter : public QObject {
public:
    FirstPaintFilter(QWidget* window, bool quitAfterwards)
        : QObject(window)
        , quitAfterwards_(quitAfterwards) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            // The paint event is delivered after this filter; the report follows it.
            QTimer::singleShot(0, this, [this] { report(); });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void report() {
        const std::optional<double> elapsed = millisecondsSinceProcessStart();
        Logger::shared().log("[Pallinor] First window painted " +
                             (elapsed ? std::to_string(std::lround(*elapsed)) : std::string("?")) + " ms after start");
        if (quitAfterwards_) {
            QApplication::quit();
        }
    }

    bool quitAfterwards_;
    bool reported_ = false;
};

// The Get Started page's sample card, grown by the finished download, brought into its scroll area's view.
void scrollSampleCardIntoView(QWidget* window) {
    auto* card = window->findChild<SampleDownloadCard*>();
    if (!card) {
        return;
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget* outer = card->parentWidget(); outer; outer = outer->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(outer)) {
            scroll->ensureWidgetVisible(card, 0, 0);
            return;
        }
    }
}

} // namespace

std::optional<double> millisecondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold spaces; the fields are counted after its closing one.
    const std::size_t close = text.rfind(')');
    if (close == std::string::npos) {
        return std::nullopt;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    // Field 22 of the whole line is the start time; the text after the name begins at field 3.
    for (int index = 3; index < 22 && fields >> field; ++index) {
    }
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks)) {
        return std::nullopt;
    }
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    const double ticksPerSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
    const double nowMilliseconds = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMilliseconds - static_cast<double>(startTicks) * 1000.0 / ticksPerSecond;
}

void reportFirstPaint(QWidget* window, bool quitAfterwards) {
    window->installEventFilter(new FirstPaintFilter(window, quitAfterwards));
}

QCoro::Task<> saveScreenshotAfterRefresh(AppState& state, QPointer<QWidget> window, std::filesystem::path file,
                                         std::optional<std::filesystem::path> sampleDestination) {
    QPointer<AppState> alive(&state);
    co_await state.refreshCurrentMenu(true);
    if (alive && sampleDestination) {
        QCoro::Task<> download = state.downloadFirstRunSampleContainerFiles(*sampleDestination);
        co_await download;
        if (window) {
            scrollSampleCardIntoView(window);
        }
    }
    // Rows and columns that the refresh changed are laid out and painted on the next passes of the event loop.
    co_await QCoro::sleepFor(std::chrono::milliseconds(500));
    if (!alive || !window) {
        co_return;
    }
    const bool saved = window->grab().save(QString::fromStdString(file.string()), "PNG");
    Logger::shared().log(saved ? "[Pallinor] Screenshot saved to " + file.string()
                               : "[Pallinor] Could not save the screenshot to " + file.string());
    QApplication::exit(saved ? 0 : 1);
}

} // namespace pallinor
