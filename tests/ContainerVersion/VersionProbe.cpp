// Prints the version line of the program it is installed as, so tests can place it inside a bundle.
#include "ContainerVersion/ReleaseVersion.h"

#include <cstdio>

int main(int argc, char** argv) {
    std::puts(ContainerVersion::ReleaseVersion::singleLine(argc > 1 ? argv[1] : "tool").c_str());
    return 0;
}
