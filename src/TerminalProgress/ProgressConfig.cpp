/*
 * Builds a bar's configuration by moving the texts and theme out of the by-value arguments and
 * copying the rest, then checks the totals, so a bad total still throws before the caller gets an
 * object.
 */
#include "TerminalProgress/ProgressConfig.h"

namespace TerminalProgress {

namespace {

// An absent total means unknown and passes; a present one must be at least 1, so both 0 and -5
// throw.
void requirePositive(const std::optional<std::int64_t>& total, const char* name) {
    if (total && *total <= 0) {
        throw ProgressConfig::Error(ProgressConfig::Error::Kind::invalid,
                                    std::string(name) + " must be greater than zero");
    }
}

} // namespace

// description_ reads the member message_, not the moved-from parameter; this relies on message_
// being declared before description_ in the class.
ProgressConfig::Error::Error(Kind kind, std::string message)
    : kind_(kind)
    , message_(std::move(message))
    , description_("failed to validate config (" + message_ + ")") {}

ProgressConfig::ProgressConfig(Arguments arguments)
    : terminal(arguments.terminal)
    , initialDescription(std::move(arguments.description))
    , initialSubDescription(std::move(arguments.subDescription))
    , initialItemsName(std::move(arguments.itemsName))
    , showSpinner(arguments.showSpinner)
    , showTasks(arguments.showTasks)
    , showDescription(arguments.showDescription)
    , showPercent(arguments.showPercent)
    , showProgressBar(arguments.showProgressBar)
    , showItems(arguments.showItems)
    , showSize(arguments.showSize)
    , showSpeed(arguments.showSpeed)
    , showTime(arguments.showTime)
    , ignoreSmallSize(arguments.ignoreSmallSize)
    , initialTotalTasks(arguments.totalTasks)
    , initialTotalSize(arguments.totalSize)
    , initialTotalItems(arguments.totalItems)
    , width(arguments.width)
    , theme(arguments.theme ? std::move(arguments.theme) : std::make_shared<const DefaultProgressTheme>())
    , clearOnFinish(arguments.clearOnFinish)
    , disableProgressUpdates(arguments.disableProgressUpdates)
    , outputMode(arguments.outputMode) {
    // The order decides which error is reported when several totals are bad: with tasks 0 and size
    // 0, the message names totalTasks.
    requirePositive(arguments.totalTasks, "totalTasks");
    requirePositive(arguments.totalItems, "totalItems");
    requirePositive(arguments.totalSize, "totalSize");
}

} // namespace TerminalProgress
