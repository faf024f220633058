// The opened text of a saved environment's variables. Reading fails only with DecodingError; what it reads
// encodes to a text that decodes to the same variables.
#include "FuzzInput.h"

#include "app/base/DecodingError.h"
#include "app/model/Environment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pallinor;
    const fuzz::Input input(data, size);
    try {
        const std::string encoded = encodeEnvironmentVariables(decodeEnvironmentVariables(input.all()));
        fuzz::check(encodeEnvironmentVariables(decodeEnvironmentVariables(encoded)) == encoded,
                    "saved variables read back differently");
    } catch (const DecodingError&) {
    }
    return 0;
}
