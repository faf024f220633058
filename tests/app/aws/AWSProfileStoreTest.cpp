/*
 * Checks how AWS config and credentials text becomes profiles, and how new profiles are appended
 * to those files on disk. The parsing cases hand text straight to parseProfiles and compare the
 * whole resulting list. The file cases treat a temporary directory as the home folder: they seed
 * its .aws folder, pass tempPath() to the store, then read back contents, modes, links and backup
 * names. An append to one file also looks for the name in the other and backs both up, so several
 * tests examine both.
 */
#include "app/aws/AWSProfileStore.h"
#include "app/aws/AWSProfileStoreError.h"
#include "app/aws/AWSProxyError.h"

#include "support/CaseName.h"
#include "support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace pallinor {
namespace {
namespace fs = std::filesystem;

// The expected list is compared whole, so an extra profile fails a case just as a missing one
// does.
struct ParseCase {
    std::string name;
    std::string content;
    std::vector<AWSProfile> profiles;
};

class ProfileParsingTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ProfileParsingTest, ClassifiesSections) {
    EXPECT_EQ(AWSProfileStore::parseProfiles(GetParam().content, "config"), GetParam().profiles);
}

// The source is fixed to "config" because the parsing test passes that same label to
// parseProfiles; changing one without the other fails every row that uses this helper.
AWSProfile profile(std::string name, AWSProfileType type, std::optional<std::string> region = std::nullopt,
                   bool sso = false) {
    return AWSProfile{std::move(name), type, std::move(region), "config", sso};
}

// The rows pin the order in which keys decide the type: any sso_ key wins over role_arn, and a
// region alone leaves a profile named. A header counts only when nothing follows its bracket, so
// in the last row "[b] # c" opens no section and the region below it goes to a. An sso-session
// section yields no profile, yet "[profile sso-session corp]" does, because the prefix makes the
// rest a plain name. Only lower-case "default" gets the default type, while key names match in any
// case.
INSTANTIATE_TEST_SUITE_P(
    Table, ProfileParsingTest,
    ::testing::Values(
        ParseCase{"sso_session_skipped",
                  "[sso-session corp]\nsso_region = x\n[profile sso-session corp]\n",
                  {profile("sso-session corp", AWSProfileType::named)}},
        ParseCase{
            "blanks_inside_brackets", "[ profile  dev ]\nrole_arn = a\n", {profile("dev", AWSProfileType::assumeRole)}},
        ParseCase{"capital_default_is_named", "[Default]\n", {profile("Default", AWSProfileType::named)}},
        ParseCase{"default_with_sso_key",
                  "[default]\nsso_start_url = u\n",
                  {profile("default", AWSProfileType::defaultProfile, std::nullopt, true)}},
        ParseCase{"empty_region_is_none", "[x]\nregion =\n", {profile("x", AWSProfileType::named)}},
        ParseCase{"keys_any_case", "[x]\nAWS_ACCESS_KEY_ID = AbC\n", {profile("x", AWSProfileType::staticKeys)}},
        ParseCase{"comment_stays_in_value",
                  "[x]\nregion = eu-west-1 # home\n",
                  {profile("x", AWSProfileType::named, "eu-west-1 # home")}},
        ParseCase{"lines_before_section_ignored", "region = a\n[x]\n", {profile("x", AWSProfileType::named)}},
        ParseCase{"crlf_like_lf",
                  "[profile a]\r\nregion = r\r\ncredential_process = c\r\n",
                  {profile("a", AWSProfileType::credentialProcess, "r")}},
        ParseCase{"sso_beats_role",
                  "[profile s]\nrole_arn = a\nsso_account_id = 1\n",
                  {profile("s", AWSProfileType::sso, std::nullopt, true)}},
        ParseCase{"comments_and_trailing_text_header",
                  "# c\n; c\n[a]\n[b] # c\nregion = r\n",
                  {profile("a", AWSProfileType::named, "r")}}),
    test::CaseName());

class AWSProfileFilesTest : public test::TemporaryDirectoryTest {
protected:
    fs::path aws() const { return tempPath() / ".aws"; }
    // Creates the folder first, so a test can seed either file in any order. Writing again
    // replaces what the test put there before.
    void write(const std::string& file, const std::string& content) {
        fs::create_directories(aws());
        test::writeFile(aws() / file, content);
    }
    // The .aws folder must exist before this is called, or the iterator throws. Directory order is
    // unspecified, so callers count or search the names and do not rely on their positions.
    std::vector<std::string> backupsOf(const std::string& file) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(aws())) {
            if (entry.path().filename().string().starts_with(file + ".pallinor.bak-")) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }
    // Goes through the real append with fixed keys, so tests can spell out the expected file text.
    // The token is a parameter because an empty one and an absent one must both leave its line
    // out.
    void appendStatic(const std::string& name, std::optional<std::string> token = std::nullopt) {
        AWSProfileStore::appendStaticCredentialsProfile(name, "AKIA", "secret", token, tempPath());
    }
};

// The name dev stands in both files: config supplies the region, credentials supplies the keys
// that make it staticKeys, and the merged source lists both. The default profile sorts first; the
// others ignore case and compare digit runs as numbers, so B2 comes before b10. The repeated [x]
// gives one profile whose source names the same file twice.
TEST_F(AWSProfileFilesTest, MergesBothFilesAndSortsLikeAFileBrowser) {
    write("config", "[profile dev]\nregion = eu-west-1\n[default]\n[profile b10]\n[profile a]\n");
    write("credentials", "[dev]\naws_access_key_id = k\n[B2]\n[x]\n[x]\n");
    const std::vector<AWSProfile> profiles = AWSProfileStore::loadProfiles(tempPath());
    std::vector<std::string> names;
    for (const AWSProfile& each : profiles) {
        names.push_back(each.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"default", "a", "B2", "b10", "dev", "x"}));
    EXPECT_EQ(profiles[4], (AWSProfile{"dev", AWSProfileType::staticKeys, "eu-west-1", "config, credentials", false}));
    EXPECT_EQ(profiles[5].source, "credentials, credentials");
}

TEST_F(AWSProfileFilesTest, AppendsAfterABlankLineWithOptionalValuesLeftOut) {
    // There is no newline at the end, so the append must first finish this line and then add the
    // blank one; otherwise the header would run into the region value.
    write("config", "[default]\nregion = r");
    AWSProfileStore::appendAssumeRoleProfile("dev", "arn:role", "base", "eu-west-1", "", std::nullopt, std::nullopt,
                                             std::nullopt, std::nullopt, tempPath());
    EXPECT_EQ(
        test::readFile(aws() / "config"),
        "[default]\nregion = r\n\n[profile dev]\nrole_arn = arn:role\nsource_profile = base\nregion = eu-west-1\n");

    // The credentials file does not exist yet, so the section starts at the first byte with no
    // blank line before it. Its header is the bare name, without the "profile" prefix that config
    // sections carry.
    appendStatic("fresh", "");
    EXPECT_EQ(test::readFile(aws() / "credentials"),
              "[fresh]\naws_access_key_id = AKIA\naws_secret_access_key = secret\n");
    appendStatic("second", "tok");
    EXPECT_EQ(test::readFile(aws() / "credentials"),
              "[fresh]\naws_access_key_id = AKIA\naws_secret_access_key = secret\n\n[second]\naws_access_key_id = "
              "AKIA\naws_secret_access_key = secret\naws_session_token = tok\n");
}

// The name is taken in config while the append is meant for credentials, so the duplicate check
// has to cover both files. Names compare by exact case here, unlike the sorting, which is why Dev
// is accepted beside dev.
TEST_F(AWSProfileFilesTest, DuplicateNameFailsWithoutBackupButCaseDiffers) {
    write("config", "[profile dev]\n");
    try {
        appendStatic("dev");
        FAIL() << "duplicate accepted";
    } catch (const AWSProxyError& error) {
        EXPECT_STREQ(error.what(), "AWS profile 'dev' already exists.");
    }
    // A successful append would have copied config too, so an empty list shows that the name is
    // checked before any backup is made.
    EXPECT_TRUE(backupsOf("config").empty());
    EXPECT_NO_THROW(appendStatic("Dev"));
}

// Config exists from the start and is copied on all seven appends, though only credentials
// changes; pruning then leaves five. Copies that fall on the same time stamp need a counter at the
// end of the name, or a later one would replace an earlier one.
TEST_F(AWSProfileFilesTest, SevenAppendsLeaveFiveBackupsNamedWithSuffixes) {
    write("config", "[profile base]\n");
    for (int index = 0; index < 7; ++index) {
        appendStatic("p" + std::to_string(index));
    }
    EXPECT_EQ(backupsOf("config").size(), 5u);
    EXPECT_EQ(backupsOf("credentials").size(), 5u); // the first append created credentials: six copies made
    bool suffixed = false;
    for (const std::string& name : backupsOf("config")) {
        suffixed = suffixed || name.ends_with("-1") || name.ends_with("-2");
    }
    EXPECT_TRUE(suffixed) << "seven appends within a few seconds share a stamp";
}

TEST_F(AWSProfileFilesTest, FilesKeepTheirModesAndANewFolderIsPrivate) {
    appendStatic("first");
    struct stat status {};
    ASSERT_EQ(::stat((aws() / "credentials").c_str(), &status), 0);
    // The mask drops the file type bits of st_mode but keeps the set-id and sticky bits, so an
    // unexpected special bit would also fail the comparison.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(aws().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    appendStatic("second");
    ASSERT_EQ(::stat((aws() / "credentials").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);

    write("config", "[profile a]\n");
    // The mode is set outright so that the umask of the test run has no say in it. The append must
    // then keep 0644 and not tighten it to the 0600 used for new files.
    fs::permissions(aws() / "config", fs::perms(0644));
    AWSProfileStore::appendAssumeRoleProfile("b", "r", "a", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                             std::nullopt, std::nullopt, tempPath());
    ASSERT_EQ(::stat((aws() / "config").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

// Files kept in a dotfiles repository and linked in: the profile lands in the user's real files.
TEST_F(AWSProfileFilesTest, LinkedFilesStayLinksAndTheirTargetsGetTheProfile) {
    const fs::path dotfiles = tempPath() / "dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(aws());
    test::writeFile(dotfiles / "config", "[profile base]\n");
    test::writeFile(dotfiles / "credentials", "[base]\naws_access_key_id = k\n");
    fs::create_symlink(dotfiles / "config", aws() / "config");
    // A relative target is resolved from the folder holding the link, here .aws, and not from the
    // working directory. The config link above is absolute, so both kinds are covered.
    fs::create_symlink("../dotfiles/credentials", aws() / "credentials");

    appendStatic("keys");
    AWSProfileStore::appendAssumeRoleProfile("role", "arn:role", "base", std::nullopt, std::nullopt, std::nullopt,
                                             std::nullopt, std::nullopt, std::nullopt, tempPath());

    EXPECT_TRUE(fs::is_symlink(aws() / "config"));
    EXPECT_TRUE(fs::is_symlink(aws() / "credentials"));
    EXPECT_EQ(test::readFile(dotfiles / "config"),
              "[profile base]\n\n[profile role]\nrole_arn = arn:role\nsource_profile = base\n");
    EXPECT_EQ(test::readFile(dotfiles / "credentials"),
              "[base]\naws_access_key_id = k\n\n[keys]\naws_access_key_id = AKIA\naws_secret_access_key = secret\n");
    // The folder still holds just the two real files, so no backup or temporary file is left
    // beside the link targets.
    EXPECT_EQ(test::fileNamesIn(dotfiles), (std::vector<std::string>{"config", "credentials"}));
}

// A line break inside a value would end its line and let the rest be read as a setting of its own;
// a bracket would spoil the section header. Besides CR and LF the rows cover the UTF-8 forms of
// U+0085, U+2028 and U+2029.
TEST_F(AWSProfileFilesTest, RefusesLineBreaksAndBracketsBeforeAnythingIsWritten) {
    write("credentials", "[a]\n");
    const std::vector<std::pair<std::string, std::string>> rows{{"x\ncredential_process = /bin/evil", "AKIA"},
                                                                {"x", "AKIA\r"},
                                                                {"x", "AKIA\xC2\x85"},
                                                                {"x", "AKIA\xE2\x80\xA8"},
                                                                {"x", "AKIA\xE2\x80\xA9"},
                                                                {"x]", "AKIA"},
                                                                {"[x", "AKIA"}};
    for (const auto& [name, key] : rows) {
        EXPECT_THROW(AWSProfileStore::appendStaticCredentialsProfile(name, key, "s", std::nullopt, tempPath()),
                     AWSProfileStoreError)
            << name << " / " << key;
    }
    EXPECT_THROW(AWSProfileStore::appendStaticCredentialsProfile("x", "k", "s", std::string("t\nregion=x"), tempPath()),
                 AWSProfileStoreError);
    EXPECT_THROW(AWSProfileStore::appendAssumeRoleProfile("x", "r", "s", std::nullopt, std::nullopt, "m\n",
                                                          std::nullopt, std::nullopt, std::nullopt, tempPath()),
                 AWSProfileStoreError);
    // Unchanged text and no backup show that all values are checked before the store touches the
    // disk.
    EXPECT_EQ(test::readFile(aws() / "credentials"), "[a]\n");
    EXPECT_TRUE(backupsOf("credentials").empty());
}

// The byte 0xFF cannot occur in UTF-8, so the whole file counts as unreadable, even its sound
// first line. Loading answers with an empty list, but appending must throw: taking the file for an
// empty one would lose what the user has in it.
TEST_F(AWSProfileFilesTest, UnreadableFilesGiveNoProfilesAndAreNotOverwritten) {
    write("config", "[profile a]\n\xFF\n");
    EXPECT_TRUE(AWSProfileStore::loadProfiles(tempPath()).empty());
    EXPECT_THROW(AWSProfileStore::appendAssumeRoleProfile("b", "r", "a", std::nullopt, std::nullopt, std::nullopt,
                                                          std::nullopt, std::nullopt, std::nullopt, tempPath()),
                 AWSProfileStoreError);
    EXPECT_EQ(test::readFile(aws() / "config"), "[profile a]\n\xFF\n");
    EXPECT_FALSE(AWSProfileStore::modificationDate(aws() / "missing"));
    EXPECT_TRUE(AWSProfileStore::modificationDate(aws() / "config"));
}

} // namespace
} // namespace pallinor
