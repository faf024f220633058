// Prints the service roots of its own process, so each environment gets a fresh process.
#include "ContainerPlugin/ServiceRoots.h"

#include <cstdio>

int main() {
    using namespace ContainerPlugin;
    std::printf("app=%s\ninstall=%s\nlog=%s\n", ApplicationRoot::pathname().c_str(), InstallRoot::pathname().c_str(),
                LogRoot::pathname().value_or("(none)").c_str());
    return 0;
}
