// Date texts of the runtimes and of AWS. Neither reader throws; an AWS time stamp written from what was read
// reads back to the same instant, to the millisecond the writer keeps.
#include "FuzzInput.h"

#include "app/aws/AWSDateCoding.h"
#include "app/base/InternetDateTime.h"
#include "app/model/DisplayDateFormatter.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pallinor;
    const fuzz::Input input(data, size);
    DisplayDateFormatter::parse(input.all());
    const std::optional<Date> stamp = parseInternetDateTime(input.all());
    // Within the range of a clock time point (1970 to 2262 here), which Date::iso8601 clamps to.
    if (stamp && stamp->unixSeconds() >= 0 && stamp->unixSeconds() < 9'223'372'036.0) {
        const std::optional<Date> again = parseInternetDateTime(awsTimestamp(*stamp));
        fuzz::check(again && std::abs(again->unixSeconds() - stamp->unixSeconds()) < 0.0015,
                    "an AWS time stamp does not read back");
    }
    return 0;
}
