// ContainerCLIFakeTest: a FakeContainerTest with ContainerCLI pointed at the fake `container` by its full path;
// the path goes back to "container" afterwards.
#pragma once

#include "app/container/ContainerCLI.h"
#include "support/FakeContainer.h"

namespace pallinor::test {

class ContainerCLIFakeTest : public FakeContainerTest {
protected:
    void SetUp() override {
        FakeContainerTest::SetUp();
        ContainerCLI::setContainerRuntimePath(fakeContainerPath());
    }
    void TearDown() override {
        ContainerCLI::setContainerRuntimePath("container");
        FakeContainerTest::TearDown();
    }
};

} // namespace pallinor::test
