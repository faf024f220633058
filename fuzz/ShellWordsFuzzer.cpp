// A typed command split into words. Splitting never fails, and the words joined for display split back into
// the same words.
#include "FuzzInput.h"

#include "app/process/ShellWords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pallinor;
    const fuzz::Input input(data, size);
    const std::vector<std::string> words = splitShellCommand(input.all());
    fuzz::check(splitShellCommand(joinShellWordsForDisplay(words)) == words, "quoted words split differently");
    return 0;
}
