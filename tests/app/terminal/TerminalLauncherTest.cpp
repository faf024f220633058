/*
 * Checks the terminal launchers at three levels: the script text and argument lists they build,
 * the search for an emulator in a list of folders, and real launches of fake programs. The lookup,
 * launch and failure tests share SearchFoldersTest, which places files in folders a and b of a
 * temporary directory. LaunchTest also points PATH at those two folders before a launcher searches
 * it. A fake emulator started by launch() writes down its arguments, and the test waits for that
 * record and compares it.
 */
#include "app/terminal/TerminalLauncher.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/terminal/TerminalEmulator.h"
#include "app/terminal/TerminalLaunchError.h"
#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

namespace pallinor {
namespace {

namespace fs = std::filesystem;

// A command with every character the scripts and shells treat specially.
const std::string trickyCommand = R"(echo "a\"b" 'c' \ end)";

TEST(TerminalScriptTest, TerminalScriptIsBuiltToTheByte) {
    // The command passes through two layers of escaping here. Its a\"b has to reach the script as
    // a\\\"b, and the C++ literal then doubles each backslash and escapes each quote once more.
    EXPECT_EQ(TerminalAppLauncher::script(trickyCommand), "tell application \"Terminal\"\n"
                                                          "    activate\n"
                                                          "    do script \"echo \\\"a\\\\\\\"b\\\" 'c' \\\\ end\"\n"
                                                          "end tell");
    EXPECT_EQ(TerminalAppLauncher::scriptArguments("ls"),
              (std::vector<std::string>{
                  "-e", "tell application \"Terminal\"\n    activate\n    do script \"ls\"\nend tell"}));
}

TEST(TerminalScriptTest, ITermScriptIsBuiltToTheByte) {
    // The line break in the command stays a real line break inside the quoted text; it is not
    // turned into a backslash and an n.
    EXPECT_EQ(iTerm2Launcher::script("top\n"), "tell application \"iTerm\"\n"
                                               "    activate\n"
                                               "    create window with default profile\n"
                                               "    tell current session of current window\n"
                                               "        write text \"top\n\"\n"
                                               "    end tell\n"
                                               "end tell");
    // at() throws when an element is missing, so a list that is too short fails the test instead
    // of reading past its end.
    EXPECT_EQ(iTerm2Launcher::scriptArguments("ls").at(0), "-e");
    EXPECT_EQ(iTerm2Launcher::scriptArguments("ls").at(1), iTerm2Launcher::script("ls"));
}

struct EscapeCase {
    std::string name;
    std::string command;
    std::string escaped;
};

class ScriptEscapeTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(ScriptEscapeTest, EscapesForAScriptString) {
    EXPECT_EQ(escapeForScriptString(GetParam().command), GetParam().escaped);
}

// The order of the two replacements matters for a backslash followed by a quote. Backslashes first
// gives three backslashes and a quote; quotes first would double the backslash just added and give
// four.
const std::vector<EscapeCase> escapeCases{
    {"plain_text_is_unchanged", "docker exec -it web sh", "docker exec -it web sh"},
    {"quote_gets_one_backslash", R"(say "hi")", R"(say \"hi\")"},
    {"backslash_is_doubled", R"(a\b)", R"(a\\b)"},
    {"backslash_before_a_quote_is_doubled_before_the_quote_is_escaped", R"(\")", R"(\\\")"},
    {"control_characters_pass_unchanged", "a\nb\tc", "a\nb\tc"},
};

INSTANTIATE_TEST_SUITE_P(Table, ScriptEscapeTest, ::testing::ValuesIn(escapeCases), test::CaseName());

TEST(GhosttyArgumentsTest, CommandWithoutQuotesIsFollowedByAShell) {
    // exec bash runs once htop ends and takes the place of the bash that ran it, so the window
    // stays open with a prompt.
    EXPECT_EQ(GhosttyLauncher::openArguments("htop"),
              (std::vector<std::string>{"-a", "Ghostty", "--args", "-e", "bash", "-c", "htop; exec bash"}));
}

TEST(GhosttyArgumentsTest, SingleQuotesAreWrittenAsClosedAndReopened) {
    // Each single quote becomes four characters: one closes the quoted string, a backslash and a
    // quote stand for the quote itself, and the last one opens the string again.
    EXPECT_EQ(GhosttyLauncher::openArguments("echo 'x'").back(), "echo '\\''x'\\''; exec bash");
}

TEST(TerminalConfigTest, ListsTheThreeTerminalsAndTheLaunchersMatchTheirRows) {
    const std::vector<TerminalConfig>& terminals = allTerminals();
    ASSERT_EQ(terminals.size(), 3u);
    const TerminalAppLauncher terminal;
    const iTerm2Launcher iTerm;
    const GhosttyLauncher ghostty;
    // The loop pairs launchers, rows and allTerminals() by index, so all three must keep the same
    // order. The size assertion above keeps terminals[i] within range.
    const std::vector<const TerminalLauncher*> launchers{&terminal, &iTerm, &ghostty};
    const std::vector<std::vector<std::string>> rows{{"terminal", "Terminal", "dev.idedo.Terminal"},
                                                     {"iterm2", "iTerm2", "com.googlecode.iterm2"},
                                                     {"ghostty", "Ghostty", "com.mitchellh.ghostty"}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ((std::vector<std::string>{terminals[i].id, terminals[i].name, terminals[i].bundleID}), rows[i]);
        EXPECT_EQ((std::vector<std::string>{launchers[i]->id(), launchers[i]->displayName(), launchers[i]->bundleID()}),
                  rows[i]);
    }
}

// Puts fake programs into two folders, a and b, searched in that order.
class SearchFoldersTest : public test::TemporaryDirectoryTest {
protected:
    // Creates the folder on first use. The default empty file with execute permission is enough
    // for a lookup to find, but the system cannot run it, which the emulator_that_cannot_start row
    // relies on.
    void addProgram(const std::string& relativePath, const std::string& content = "",
                    fs::perms permissions = fs::perms::owner_all) {
        fs::create_directories((tempPath() / relativePath).parent_path());
        test::writeFile(tempPath() / relativePath, content);
        fs::permissions(tempPath() / relativePath, permissions);
    }
    std::string searchPath() const { return (tempPath() / "a").string() + ":" + (tempPath() / "b").string(); }
};

struct LookupCase {
    std::string name;
    std::vector<std::string> programs; // "!" in front: present but not executable
    std::string bundleID;
    std::optional<std::pair<std::string, std::string>> found; // relative path, execute option
};

// Takes its parameter through WithParamInterface because TestWithParam would bring in a second
// ::testing::Test base beside the one from SearchFoldersTest.
class TerminalEmulatorLookupTest : public SearchFoldersTest, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(TerminalEmulatorLookupTest, FindsTheEmulatorOfTheChoice) {
    for (const std::string& program : GetParam().programs) {
        // front() needs a non-empty string, so the program names in the table must not be empty.
        if (program.front() == '!') {
            addProgram(program.substr(1), "", fs::perms::owner_read | fs::perms::owner_write);
        } else {
            addProgram(program);
        }
    }
    const auto emulator = findTerminalEmulator(GetParam().bundleID, searchPath());
    if (!GetParam().found) {
        // gtest evaluates the streamed message only when the expectation fails, which is when
        // emulator holds a value, so the dereference does not touch an empty optional.
        EXPECT_FALSE(emulator.has_value()) << emulator->path;
        return;
    }
    ASSERT_TRUE(emulator.has_value());
    EXPECT_EQ(*emulator, (TerminalEmulator{(tempPath() / GetParam().found->first).string(), GetParam().found->second}));
}

// Must stay above the tables that copy it: globals in one source file are initialised in order of
// definition.
const std::string terminalID(terminalBundleID);

// The name of the program counts before the folder: b/x-terminal-emulator beats a/xterm although a
// is searched first. The folder decides only between files of the same name, as with the two
// xterms. In no_emulator_installed neither folder exists, so the search also has to cope with
// missing folders.
const std::vector<LookupCase> lookupCases{
    {"xterm_when_nothing_else", {"a/xterm"}, terminalID, {{"a/xterm", "-e"}}},
    {"x_terminal_emulator_first_in_any_folder",
     {"a/xterm", "b/x-terminal-emulator"},
     terminalID,
     {{"b/x-terminal-emulator", "-e"}}},
    {"gnome_terminal_takes_a_double_dash", {"a/konsole", "a/gnome-terminal"}, terminalID, {{"a/gnome-terminal", "--"}}},
    {"konsole_before_xfce", {"a/xfce4-terminal", "a/konsole"}, terminalID, {{"a/konsole", "-e"}}},
    {"xfce4_terminal_takes_the_rest_with_x", {"a/xfce4-terminal", "b/xterm"}, terminalID, {{"a/xfce4-terminal", "-x"}}},
    {"file_that_cannot_run_is_passed_over", {"!a/x-terminal-emulator", "b/xterm"}, terminalID, {{"b/xterm", "-e"}}},
    {"earlier_folder_wins_for_one_name", {"b/xterm", "a/xterm"}, terminalID, {{"a/xterm", "-e"}}},
    {"no_emulator_installed", {}, terminalID, std::nullopt},
    {"ghostty_by_its_own_name_first", {"a/xterm", "b/ghostty"}, std::string(ghosttyBundleID), {{"b/ghostty", "-e"}}},
    {"ghostty_falls_back_to_the_desktop_terminals",
     {"a/xterm", "b/gnome-terminal"},
     std::string(ghosttyBundleID),
     {{"b/gnome-terminal", "--"}}},
    {"iterm2_opens_in_a_desktop_terminal", {"a/iterm2", "b/xterm"}, std::string(iTerm2BundleID), {{"b/xterm", "-e"}}},
    {"unknown_identifier_is_not_installed", {"a/xterm"}, "org.example.Term", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, TerminalEmulatorLookupTest, ::testing::ValuesIn(lookupCases), test::CaseName());

TEST(TerminalEmulatorTest, RunsTheCommandInBashAndKeepsAShellOpen) {
    const TerminalEmulator xterm{"/usr/bin/xterm", "-e"};
    // The command is one element of an argument list that no shell splits, so its single quotes
    // stay as typed, unlike in GhosttyLauncher::openArguments.
    EXPECT_EQ(xterm.arguments("echo 'hi'"),
              (std::vector<std::string>{"/usr/bin/xterm", "-e", "bash", "-c", "echo 'hi'; exec bash"}));
}

// Any other identifier gets a TerminalAppLauncher, so a terminal added to allTerminals() needs its
// own branch here, or EachChoiceLaunchesInTheOnlyEmulatorOnPath would test the wrong launcher for
// it.
std::unique_ptr<TerminalLauncher> launcherFor(const std::string& bundleID) {
    if (bundleID == iTerm2BundleID) {
        return std::make_unique<iTerm2Launcher>();
    }
    if (bundleID == ghosttyBundleID) {
        return std::make_unique<GhosttyLauncher>();
    }
    return std::make_unique<TerminalAppLauncher>();
}

// The launchers read PATH; each test here sets it to the two folders and puts it back afterwards.
class LaunchTest : public SearchFoldersTest {
protected:
    void SetUp() override {
        const char* path = std::getenv("PATH");
        // Copied into a string before setenv runs, because changing the variable may invalidate
        // the pointer from getenv.
        savedPath_ = path != nullptr ? path : "";
        setenv("PATH", searchPath().c_str(), 1);
    }
    void TearDown() override { setenv("PATH", savedPath_.c_str(), 1); }

    // A stand-in emulator that writes its arguments, NUL-separated, next to itself.
    void addRecordingEmulator(const std::string& relativePath) {
        // The script sets its own PATH because it inherits the one with only a and b, where there
        // is no mv. It writes to a .part file and renames it, so .args appears only once it is
        // complete. printf repeats its format for each argument, and NUL can't occur inside one,
        // so spaces and line breaks survive.
        addProgram(relativePath, "#!/bin/sh\nPATH=/usr/bin:/bin\nprintf '%s\\0' \"$@\" > \"$0.part\" && mv \"$0.part\" "
                                 "\"$0.args\"\n");
    }

    std::vector<std::string> recordedArguments(const std::string& relativePath) const {
        const fs::path record = tempPath() / (relativePath + ".args");
        // The emulator writes its record in a process of its own, so the file may appear after
        // launch() has returned. The wait ends after about 10 seconds (1000 times 10 ms).
        for (int attempt = 0; attempt < 1000 && !fs::exists(record); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> arguments;
        std::string current;
        for (const char c : test::readFile(record)) {
            // NUL ends an argument rather than standing between two, so an empty argument is kept
            // and nothing is left over after the last one.
            if (c == '\0') {
                arguments.push_back(current);
                current.clear();
            } else {
                current.push_back(c);
            }
        }
        return arguments;
    }

private:
    std::string savedPath_;
};

TEST_F(LaunchTest, TerminalHandsTheCommandAsTypedToTheEmulator) {
    addRecordingEmulator("b/gnome-terminal");
    addRecordingEmulator("a/xterm");
    TerminalAppLauncher().launch(trickyCommand);
    // gnome-terminal is chosen although xterm lies in the earlier folder. The record starts with
    // the option because "$@" leaves out the program's own path.
    EXPECT_EQ(recordedArguments("b/gnome-terminal"),
              (std::vector<std::string>{"--", "bash", "-c", trickyCommand + "; exec bash"}));
}

// A machine with only an xterm: every choice, the default iTerm2 among them, opens there and counts as installed.
TEST_F(LaunchTest, EachChoiceLaunchesInTheOnlyEmulatorOnPath) {
    addRecordingEmulator("a/xterm");
    for (const TerminalConfig& terminal : allTerminals()) {
        // Without this, recordedArguments would find the previous round's record at once and
        // compare that. On the first round there is no file, and remove just returns false.
        fs::remove(tempPath() / "a/xterm.args");
        const std::unique_ptr<TerminalLauncher> launcher = launcherFor(terminal.bundleID);
        EXPECT_TRUE(launcher->isInstalled()) << terminal.name;
        EXPECT_TRUE(terminal.isInstalled()) << terminal.name;
        launcher->launch(trickyCommand);
        EXPECT_EQ(recordedArguments("a/xterm"),
                  (std::vector<std::string>{"-e", "bash", "-c", trickyCommand + "; exec bash"}))
            << terminal.name;
    }
}

TEST_F(LaunchTest, GhosttyGetsSingleQuotesUnescaped) {
    addRecordingEmulator("a/ghostty");
    GhosttyLauncher().launch("echo 'hi'");
    EXPECT_EQ(recordedArguments("a/ghostty"), (std::vector<std::string>{"-e", "bash", "-c", "echo 'hi'; exec bash"}));
}

TEST_F(LaunchTest, IsInstalledLooksAgainAtEachRead) {
    // The same object is asked before and after konsole appears, so an answer stored at
    // construction or at the first call would fail the second pair.
    const TerminalAppLauncher terminal;
    EXPECT_FALSE(terminal.isInstalled());
    EXPECT_FALSE(allTerminals()[0].isInstalled());
    addProgram("b/konsole");
    EXPECT_TRUE(terminal.isInstalled());
    EXPECT_TRUE(allTerminals()[0].isInstalled());
}

struct FailureCase {
    std::string name;
    std::vector<std::string> programs; // empty executable files
    std::string bundleID;
    TerminalLaunchError::Case error;
};

class LaunchFailureTest : public LaunchTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(LaunchFailureTest, FailsWithAClearError) {
    for (const std::string& program : GetParam().programs) {
        addProgram(program);
    }
    try {
        // launch() itself has to throw, since nothing here waits for a later report. An exception
        // of another type is not caught below, and gtest counts it as a failure.
        launcherFor(GetParam().bundleID)->launch("ls");
        FAIL() << "launch did not fail";
    } catch (const TerminalLaunchError& error) {
        EXPECT_EQ(error.which(), GetParam().error) << error.what();
    }
}

// The last row differs from the others in that the lookup succeeds: a/xterm exists and is
// executable, but it is empty, so the error comes from starting it.
const std::vector<FailureCase> failureCases{
    {"terminal_with_no_emulator_on_path", {}, terminalID, TerminalLaunchError::Case::noTerminalEmulator},
    {"ghostty_with_no_emulator_on_path",
     {},
     std::string(ghosttyBundleID),
     TerminalLaunchError::Case::noTerminalEmulator},
    {"iterm2_with_no_emulator_on_path", {}, std::string(iTerm2BundleID), TerminalLaunchError::Case::noTerminalEmulator},
    {"emulator_that_cannot_start", {"a/xterm"}, terminalID, TerminalLaunchError::Case::startFailed},
};

INSTANTIATE_TEST_SUITE_P(Table, LaunchFailureTest, ::testing::ValuesIn(failureCases), test::CaseName());

} // namespace
} // namespace pallinor
