// Any program's log output with its escape sequences. Parsing never fails, always gives a line, never an empty
// run or two neighbouring runs of one style, and no escape or line break reaches the shown text.
#include "FuzzInput.h"

#include "app/model/ANSIText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pallinor;
    const fuzz::Input input(data, size);
    const ANSIText text = ANSIText::parse(input.all());
    fuzz::check(!text.lines.empty(), "no line");
    for (const ANSIText::Line& line : text.lines) {
        for (std::size_t index = 0; index < line.runs.size(); ++index) {
            const ANSIText::Run& run = line.runs[index];
            fuzz::check(!run.text.empty(), "an empty run");
            fuzz::check(index == 0 || line.runs[index - 1].style != run.style, "two neighbouring runs share a style");
            fuzz::check(run.text.find_first_of("\x1b\n") == std::string::npos, "an escape or a line break is shown");
        }
    }
    return 0;
}
