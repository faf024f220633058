// RunFormTestSupport: the run form on an AppState over the fake `container`, with one image of the container
// runtime selected, shown in a real offscreen window; and the helpers that read what a row shows.
//   TEST_F(RunFormTest, X) { turnOn("--dns"); EXPECT_EQ(shownMessages("--dns"), ...); }
#pragma once

#include "../../state/FakeContainerStateTest.h"

#include "app/ui/kit/InlineErrorLabel.h"
#include "app/ui/runforms/ContainerRunView.h"
#include "app/ui/runforms/OptionRows.h"

#include <QCheckBox>
#include <QLineEdit>

#include <memory>

namespace pallinor::test {

inline constexpr const char* testImageName = "docker.io/library/alpine:3.20";

class RunFormTest : public FakeContainerStateTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes a new form, as the detail panel would.
    void remakeForm();
    OptionRow* row(const char* flag) const { return form->row(flag); }
    void turnOn(const char* flag) const;
    void type(const char* flag, const QString& text) const;
    // The texts of the visible messages under the row, top to bottom.
    std::vector<std::string> shownMessages(const char* flag) const;
    // Presses Run and waits until the run has ended.
    void pressRun() const;

    std::unique_ptr<ContainerRunView> form;
};

} // namespace pallinor::test
