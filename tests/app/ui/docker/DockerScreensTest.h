// DockerScreensTest: the fixture of the Docker networks and volumes pages against the real engine: an AppState on
// the private engine (Docker only, the manual scheduler), a page shown in a real offscreen window, the docker
// command line to make and inspect what the page shows, and the removal of every object the test named.
//   TEST_F(DockerScreensTest, X) { auto& page = show<DockerNetworkView>(SidebarItem::dockerNetwork); ... }
#pragma once

#include "app/process/RealCLIProcessRunner.h"
#include "app/state/AppStateTestSupport.h"
#include "app/ui/kit/ContainerResourcePage.h"
#include "support/ScopedEnvironment.h"
#include "support/TestPeers.h"

#include <memory>
#include <string>
#include <vector>

namespace pallinor::test {

class DockerScreensTest : public DockerPeerTest, public AppStateHarness {
protected:
    void SetUp() override;
    void TearDown() override;

    // Selects the page as the sidebar does, then shows a new page of that kind, which fetches its list.
    template<class Page>
    Page& show(SidebarItem item) {
        state_->selectMenu(item, false);
        showInWindow(std::make_unique<Page>(*state_));
        return static_cast<Page&>(*page_);
    }
    void showInWindow(std::unique_ptr<ContainerResourcePage> page);
    // Runs screen tasks and the state's tasks to their end.
    void settle() const;

    // A name of this run, removed in teardown as a network or a volume.
    std::string networkName(const std::string& role);
    std::string volumeName(const std::string& role);
    CLICommandResult docker(const std::vector<std::string>& arguments) const;
    // Presses the row with this identifier, as the user clicks it.
    void pressRow(const std::string& identifier) const;
    // Selects the named row, presses Delete and confirms.
    void deleteThroughPage(const std::string& identifier) const;

    std::unique_ptr<AppState> state_;
    std::unique_ptr<ContainerResourcePage> page_;

private:
    mutable RealCLIProcessRunner runner_;
    EnvironmentChanges environment_;
    std::vector<std::string> networks_;
    std::vector<std::string> volumes_;
};

} // namespace pallinor::test
