// The user's ~/.aws/config and ~/.aws/credentials as any editor may leave them: the INI reader and the
// classification of its sections into profiles never fail, and every profile has a name and a non-empty region
// when it has one.
#include "FuzzInput.h"

#include "app/aws/AWSProfileStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace pallinor;
    const fuzz::Input input(data, size);
    AWSProfileStore::parseINI(input.rest());
    const char* source = input.choice(2) == 0 ? "config" : "credentials";
    for (const AWSProfile& profile : AWSProfileStore::parseProfiles(input.rest(), source)) {
        fuzz::check(!profile.name.empty(), "a profile without a name");
        fuzz::check(!profile.region || !profile.region->empty(), "a profile with an empty region");
    }
    return 0;
}
