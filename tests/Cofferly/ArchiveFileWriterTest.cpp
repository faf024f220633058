/*
 * Writes small archives through ArchiveFileWriter and lets bsdtar and tar judge them, so the
 * result is checked by readers that share no code with these tests. A fixture helper writes the
 * same folder, file and symbolic link for whatever settings a test passes, and the tests compare
 * listing, content and metadata. The others expect ArchiveWriterError for an unknown option,
 * excess bytes and a missing folder. Writing follows a fixed order: open, then one transaction per
 * entry from header to finish, then finishEncoding.
 */
#include "Cofferly/ArchiveFileWriter.h"

#include "support/ShellOutput.h"
#include "support/TemporaryDirectory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace Cofferly {
namespace {

using pallinor::test::shellOutput;

class ArchiveFileWriterTest : public pallinor::test::TemporaryDirectoryTest {
protected:
    // Every sample in a test goes to this one path, so a later archive has to replace the earlier
    // one for the exact listings to match.
    std::string archive() const { return (tempPath() / "out.archive").string(); }

    void writeSample(const ArchiveWriterSettings& settings) {
        ArchiveFileWriter writer(settings);
        writer.open(archive());
        ArchiveWriteTransaction folder = writer.makeTransactionWriter();
        // The folder states 4096 bytes but gets no chunk. The entries after it must still read
        // back, so that size must not make a reader expect data.
        folder.writeHeader(
            {.path = "etc", .fileType = ArchiveWriteEntry::FileType::directory, .size = 4096, .permissions = 0755});
        folder.finish();
        ArchiveWriteTransaction file = writer.makeTransactionWriter();
        file.writeHeader({.path = "etc/hosts",
                          .size = 10,
                          .permissions = 0600,
                          .owner = 42,
                          .group = 43,
                          .modificationDate = pallinor::Date::fromUnixSeconds(1700000000)});
        // Nine characters and the newline make exactly the 10 bytes stated in the header.
        file.writeChunk("127.0.0.1\n");
        file.finish();
        ArchiveWriteTransaction link = writer.makeTransactionWriter();
        link.writeHeader({.path = "etc/localtime",
                          .fileType = ArchiveWriteEntry::FileType::symbolicLink,
                          .permissions = 0777,
                          .symlinkTarget = "/usr/share/zoneinfo/UTC"});
        link.finish();
        writer.finishEncoding();
    }
};

TEST_F(ArchiveFileWriterTest, EveryFormatAndFilterReadsBackWithBsdtar) {
    using Format = ArchiveWriterSettings::Format;
    using Filter = ArchiveWriterSettings::Filter;
    // Each format is tried with the default filter and each filter with the default format, which
    // gives eight archives rather than all sixteen pairs.
    std::vector<ArchiveWriterSettings> table;
    for (const Format format : {Format::paxRestricted, Format::pax, Format::ustar, Format::gnutar}) {
        table.push_back({.format = format});
    }
    for (const Filter filter : {Filter::gzip, Filter::bzip2, Filter::xz, Filter::zstd}) {
        table.push_back({.filter = filter});
    }
    for (const ArchiveWriterSettings& settings : table) {
        SCOPED_TRACE(testing::Message() << "format " << static_cast<int>(settings.format) << ", filter "
                                        << static_cast<int>(settings.filter));
        writeSample(settings);
        EXPECT_EQ(shellOutput("bsdtar -tf '" + archive() + "'"), "etc/\netc/hosts\netc/localtime\n");
        EXPECT_EQ(shellOutput("bsdtar -xOf '" + archive() + "' etc/hosts"), "127.0.0.1\n");
    }
    writeSample({});
    // TZ=UTC and --numeric-owner keep the listing independent of the host's time zone and user
    // names: 1700000000 is 2023-11-14 22:13 in UTC. The link was given no owner or date, hence 0/0
    // and 1970.
    EXPECT_EQ(shellOutput("TZ=UTC tar --numeric-owner -tvf '" + archive() + "' etc/hosts etc/localtime"),
              "-rw------- 42/43            10 2023-11-14 22:13 etc/hosts\n"
              "lrwxrwxrwx 0/0               0 1970-01-01 00:00 etc/localtime -> /usr/share/zoneinfo/UTC\n");
}

TEST_F(ArchiveFileWriterTest, OptionsReachLibarchiveAndUnknownOnesAreRefused) {
    writeSample({.filter = ArchiveWriterSettings::Filter::gzip, .options = "gzip:compression-level=1"});
    EXPECT_EQ(shellOutput("bsdtar -tf '" + archive() + "'"), "etc/\netc/hosts\netc/localtime\n");
    try {
        // No archive is opened here: the constructor itself has to refuse the option.
        ArchiveFileWriter writer({.options = "gzip:no-such-option=1"});
        FAIL() << "an unknown option was taken";
    } catch (const ArchiveWriterError& error) {
        EXPECT_EQ(error.errorCase(), ArchiveWriterError::Case::unusableSettings);
        EXPECT_THAT(error.what(), ::testing::StartsWith("unusable archive settings: "));
    }
}

TEST_F(ArchiveFileWriterTest, MoreBytesThanTheHeaderSaysFail) {
    ArchiveFileWriter writer({});
    writer.open(archive());
    ArchiveWriteTransaction file = writer.makeTransactionWriter();
    file.writeHeader({.path = "short", .size = 3});
    // Three bytes are declared and four are written, and the error must come from the chunk
    // itself, not from a later finish.
    EXPECT_THROW(file.writeChunk("four"), ArchiveWriterError);
}

TEST_F(ArchiveFileWriterTest, AFolderThatIsNotThereCannotBeOpened) {
    ArchiveFileWriter writer({});
    try {
        writer.open((tempPath() / "missing" / "out.tar").string());
        FAIL() << "opened a file in a missing folder";
    } catch (const ArchiveWriterError& error) {
        EXPECT_EQ(error.errorCase(), ArchiveWriterError::Case::openFailed);
    }
}

} // namespace
} // namespace Cofferly
