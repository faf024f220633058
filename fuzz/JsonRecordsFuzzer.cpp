// The strict records that Pallinor both reads and writes: the container system's network, volume and machine
// records, saved environments and the AWS records. Whatever reads must write back to JSON that reads equal.
#include "FuzzInput.h"

#include "app/aws/AWSRecords.h"
#include "app/base/DecodingError.h"
#include "app/model/Environment.h"
#include "app/model/Machine.h"
#include "app/model/Network.h"
#include "app/model/Volume.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pallinor;
    const fuzz::Input input(data, size);
    try {
        const Json document = parseJson(input.rest());
        switch (input.choice(9)) {
        case 0:
            fuzz::checkJsonRoundTrip<Network>(document);
            break;
        case 1:
            fuzz::checkJsonRoundTrip<Volume>(document);
            break;
        case 2:
            fuzz::checkJsonRoundTrip<Machine>(document);
            break;
        case 3:
            fuzz::checkJsonRoundTrip<Environment>(document);
            break;
        case 4:
            fuzz::checkJsonRoundTrip<AWSProfile>(document);
            break;
        case 5:
            fuzz::checkJsonRoundTrip<AWSIdentity>(document);
            break;
        case 6:
            fuzz::checkJsonRoundTrip<AWSCredentialSet>(document);
            break;
        case 7:
            fuzz::checkJsonRoundTrip<AWSAccountLabel>(document);
            break;
        default:
            fuzz::checkJsonRoundTrip<AWSTokenMetadata>(document);
        }
    } catch (const DecodingError&) {
    }
    return 0;
}
