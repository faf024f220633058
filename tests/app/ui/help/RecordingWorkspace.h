// RecordingWorkspace: stands in for the desktop while a widget test runs, keeping what the screens asked to
// open; the fixture form installs one for each test and puts the desktop's back afterwards.
#pragma once

#include "app/ui/kit/Workspace.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

namespace pallinor::test {

class RecordingWorkspace : public Workspace {
public:
    bool openURL(const QUrl& url) override {
        urls.push_back(url);
        return true;
    }
    bool openFolder(const std::filesystem::path& folder) override {
        folders.push_back(folder);
        return true;
    }

    std::vector<QUrl> urls;
    std::vector<std::filesystem::path> folders;
};

class RecordingWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override { setWorkspace(workspace); }
    void TearDown() override { setWorkspace(nullptr); }

    std::shared_ptr<RecordingWorkspace> workspace = std::make_shared<RecordingWorkspace>();
};

} // namespace pallinor::test
