/*
 * Exercises SafeFileWriter's whole-file saves, alone and with a copy, in a temporary folder where
 * each test starts from a file the writer itself saved. Failures are forced in several ways:
 * serializers that refuse or ignore failed writes, a stop flag, the writer's testing hooks that
 * fail writes after a byte count or to one path, and the process's file-size limit. After each
 * save the tests check the result's flags and error text, and that the target holds either its old
 * bytes or all the new ones. They also check its mode and owner, and that the folder holds no
 * leftover temporary file. The hooks are set on the class, not per call, so each test clears them
 * before its next save.
 */
#include "SafeFileWriter.h"

#include "PlistXmlWriter.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>

namespace {

// Keeps the permission and set-id bits and drops the file type, so 0100640 gives 0640. It returns
// 0 when stat fails.
mode_t modeOf(const QString& path)
{
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Returns an empty array when the file cannot be opened, so a missing file never matches a
// non-empty expectation.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SafeFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("Datafile.nv3"));
        // 1000 lines of 18 bytes make 18000 old bytes, saved through the writer itself, so every
        // test replaces an existing file.
        ASSERT_TRUE(SafeFileWriter::write(m_path, m_original).ok);
    }

    QStringList folderEntries() const
    {
        // Hidden and System are included so that a leftover dot-file or a dangling link would also
        // be listed. The tests compare the whole list, not just the target's presence.
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir m_dir;
    QString m_path;
    const QByteArray m_original = QByteArray("original contents\n").repeated(1000);
};

} // namespace

TEST_F(SafeFileWriterTest, Write_ReplacesTheFileWhole)
{
    const SafeFileWriter::Result result = SafeFileWriter::write(m_path, QByteArray("new"));
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(result.errorString.isEmpty());
    EXPECT_EQ(contents(m_path), QByteArray("new"));
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Datafile.nv3")});
}

TEST_F(SafeFileWriterTest, Write_SerializerFailsPartWay_LeavesTheOldFileByteIdentical)
{
    // The serializer writes 5000 bytes and then reports failure. The writer must discard those
    // bytes and name the path in its error.
    const SafeFileWriter::Result result = SafeFileWriter::write(m_path, [](QIODevice& device) {
        device.write(QByteArray(5000, 'x'));
        return false;
    });
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.errorString.contains(m_path));
    EXPECT_EQ(contents(m_path), m_original);
    // No temporary file is left behind.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Datafile.nv3")});
}

// A stop set while the bytes are written, or after they all are and before the new file
// takes the old one's place: the old file stays, no temporary file is left, and the result
// says it was stopped, not refused.
TEST_F(SafeFileWriterTest, Write_StoppedPartWayOrBeforeReplacing_KeepsTheOldFile)
{
    // With false, the stop lands mid-serialization, and the device must refuse the next 5000
    // bytes. With true, the flag is set only after the serializer is done, so the stop is seen
    // before the replace.
    for (const bool atTheEnd : {false, true}) {
        SCOPED_TRACE(atTheEnd ? "after the last byte" : "part way");
        std::atomic<bool> stop{false};
        bool refusedAfterStop = false;
        const SafeFileWriter::Result result = SafeFileWriter::write(
            m_path,
            [&](QIODevice& device) {
                if (device.write(QByteArray(5000, 'x')) != 5000)
                    return false;
                stop = true;
                if (atTheEnd)
                    return true;
                // A negative answer is the device refusing because of the stop, and the serializer
                // passes that refusal on as failure.
                refusedAfterStop = device.write(QByteArray(5000, 'y')) < 0;
                return !refusedAfterStop;
            },
            stop);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.stopped);
        EXPECT_EQ(refusedAfterStop, !atTheEnd);
        EXPECT_EQ(contents(m_path), m_original);
        EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Datafile.nv3")});
    }
    // A flag that is never set leaves an ordinary successful save, with stopped false.
    std::atomic<bool> never{false};
    const SafeFileWriter::Result written = SafeFileWriter::write(
        m_path, [](QIODevice& device) { return device.write("new") == 3; }, never);
    EXPECT_TRUE(written.ok);
    EXPECT_FALSE(written.stopped);
    EXPECT_EQ(contents(m_path), QByteArray("new"));
}

TEST_F(SafeFileWriterTest, Write_KeepsTheExistingPermissions)
{
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(m_path, permissions));
    ASSERT_TRUE(SafeFileWriter::write(m_path, QByteArray("new")).ok);
    // ReadUser and WriteUser describe the running user, who owns the file here, so they echo the
    // owner bits. Masking them leaves just the flags set above.
    EXPECT_EQ(QFile::permissions(m_path) & ~(QFile::ReadUser | QFile::WriteUser), permissions);
}

TEST_F(SafeFileWriterTest, Write_KeepsThePermissionBitsExactly)
{
    // Bits narrower than what the saver may do (root may write anything) stay as they
    // were; only root may save over a file it cannot write.
    const bool root = geteuid() == 0;
    // Runs other than root skip the modes without owner write (0444 and 0060) and keep 0640, 0660,
    // 0600 and 0604. 0604 shows that a bit for others survives with no group bits.
    for (const mode_t mode : {0640, 0660, 0600, 0604, 0444, 0060}) {
        if (!root && (mode & 0200) == 0)
            continue;
        ASSERT_EQ(chmod(QFile::encodeName(m_path).constData(), mode), 0);
        const SafeFileWriter::Result result = SafeFileWriter::write(m_path, QByteArray("new"));
        ASSERT_TRUE(result.ok) << result.errorString.toStdString();
        EXPECT_EQ(modeOf(m_path), mode) << std::oct << mode;
    }
}

TEST_F(SafeFileWriterTest, Write_FileOfAnotherOwner_KeepsItsOwnerAndGroup)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    // These ids differ from root's 0. After root saves, the file must still carry them, so the
    // owner and group were carried over to the new file.
    const uid_t owner = 65534;
    const gid_t group = 65534;
    ASSERT_EQ(chown(QFile::encodeName(m_path).constData(), owner, group), 0);
    ASSERT_EQ(chmod(QFile::encodeName(m_path).constData(), 0660), 0);
    ASSERT_TRUE(SafeFileWriter::write(m_path, QByteArray("new")).ok);
    struct stat info {};
    ASSERT_EQ(stat(QFile::encodeName(m_path).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
    EXPECT_EQ(info.st_mode & 07777, 0660u);
}

TEST_F(SafeFileWriterTest, Write_DiskFillsPartWay_ErrorNamesTheReasonAndOldFileStays)
{
    // 300000 bytes is three times the 100000 at which the hook below fails, so every case runs
    // into the limit part way.
    const QByteArray big(300000, 'x');
    struct Case {
        const char* name;
        SafeFileWriter::Serializer serialize;
    };
    // The four cases are one large write, the plist writer given four copies of big, and 20000
    // pieces of 40 bytes (800000 in all, so the limit falls after 2500 pieces). The fourth is a
    // serializer that ignores failed writes and still returns true.
    const Case cases[] = {
        {"bytes", [&big](QIODevice& device) { return device.write(big) == big.size(); }},
        {"property list", [&big](QIODevice& device) {
             return PlistXmlWriter::write(PlistArray{big, big, big, big}, device);
         }},
        {"small pieces", [](QIODevice& device) {
             for (int i = 0; i < 20000; ++i) {
                 if (device.write("some forty bytes of text for one record\n") != 40)
                     return false;
             }
             return true;
         }},
        // A serializer that does not look at what its writes answer.
        {"writes unchecked", [&big](QIODevice& device) {
             // These answers are dropped, so only the writer's own record of a failed write can
             // make this save fail.
             device.write(big);
             device.write("tail");
             return true;
         }},
    };
    // This is the system's text for a full disk. Each error must end with it, so the writer passes
    // the reason through rather than a message of its own.
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));
    for (const Case& c : cases) {
        // The hook is cleared straight after the call, before the checks, so no later save in this
        // test inherits the limit.
        SafeFileWriter::setFailAfterBytesForTesting(100000);
        const SafeFileWriter::Result result = SafeFileWriter::write(m_path, c.serialize);
        SafeFileWriter::setFailAfterBytesForTesting(std::nullopt);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_TRUE(result.errorString.endsWith(noSpace)) << c.name << ": " << result.errorString.toStdString();
        EXPECT_EQ(contents(m_path), m_original) << c.name;
    }

    // The same through the file system: beyond the limit on a file's size a write is
    // cut short, and only the next one says why.
    const QString tooLarge = QString::fromLocal8Bit(std::strerror(EFBIG));
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE returns EFBIG instead of the signal ending
    // the test process. The old handler is put back after the loop.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        struct rlimit small = limit;
        // Only the soft limit is lowered. The hard limit is left alone, so the soft limit can be
        // raised back without privileges.
        small.rlim_cur = 100000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        const SafeFileWriter::Result result = SafeFileWriter::write(m_path, c.serialize);
        // The limit is restored before the checks, so reading the file back and reporting results
        // are not held to 100000 bytes.
        setrlimit(RLIMIT_FSIZE, &limit);
        EXPECT_FALSE(result.ok) << c.name;
        EXPECT_TRUE(result.errorString.endsWith(tooLarge)) << c.name << ": " << result.errorString.toStdString();
        EXPECT_EQ(contents(m_path), m_original) << c.name;
    }
    std::signal(SIGXFSZ, previousHandler);
    // This check covers every failed save from both loops: none of them left a temporary file
    // beside the target.
    EXPECT_EQ(folderEntries(), QStringList{QStringLiteral("Datafile.nv3")});
}

TEST_F(SafeFileWriterTest, Write_ThroughASymbolicLink_ReplacesTheTargetAndKeepsTheLink)
{
    const QString link = m_dir.filePath(QStringLiteral("Link.nv3"));
    // QFile::link makes a symbolic link here. Saving through it must replace the file it names and
    // leave the link in place.
    ASSERT_TRUE(QFile::link(m_path, link));
    ASSERT_TRUE(SafeFileWriter::write(link, QByteArray("via link")).ok);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(m_path), QByteArray("via link"));
}

TEST_F(SafeFileWriterTest, Write_UnwritableLocation_ReportsFailure)
{
    // The folder does not exist, so nothing can be created beside the target. The save must fail
    // with a message and leave no file at that path.
    const QString missingFolder = m_dir.filePath(QStringLiteral("missing/Datafile.nv3"));
    const SafeFileWriter::Result result = SafeFileWriter::write(missingFolder, QByteArray("x"));
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.errorString.isEmpty());
    EXPECT_FALSE(QFile::exists(missingFolder));
}

// The file and its copy from one serialisation: the copy is never newer than the file.
TEST_F(SafeFileWriterTest, WriteWithCopy_EachFailure_KeepsTheCopyNoNewerThanTheFile)
{
    // fileNew and copyNew say which paths should end with the new bytes. No case has the copy new
    // while the file is not.
    struct Case {
        const char* name;
        std::optional<qint64> failFileAfter;
        std::optional<qint64> failCopyAfter;
        bool serializerRefuses;
        bool fileNew;
        bool copyNew;
        // The one file whose writes fail at once (setFailWritesToForTesting).
        const char* failingFile = nullptr;
    };
    // The byte counts apply to 10400 new bytes (800 lines of 13), written in 1000-byte pieces. So
    // 3000 fails during the fourth piece, and 0 fails on the first.
    const Case cases[] = {
        {"both written", std::nullopt, std::nullopt, false, true, true},
        {"copy fails part-way", std::nullopt, 3000, false, true, false},
        {"copy fails at once", std::nullopt, 0, false, true, false},
        {"file fails part-way", 3000, std::nullopt, false, false, false},
        {"serializer refuses", std::nullopt, std::nullopt, true, false, false},
        {"the copy's path failing", std::nullopt, std::nullopt, false, true, false, "Copy.nv3"},
        {"the file's path failing", std::nullopt, std::nullopt, false, false, false,
         "Datafile.nv3"},
    };
    const QString copyPath = m_dir.filePath(QStringLiteral("Copy.nv3"));
    const QByteArray oldCopy = QByteArray("old copy\n").repeated(700);
    const QByteArray written = QByteArray("new contents\n").repeated(800);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both targets are reset to their old contents for each case, since an earlier case may
        // have replaced one or both.
        ASSERT_TRUE(SafeFileWriter::write(m_path, m_original).ok);
        ASSERT_TRUE(SafeFileWriter::write(copyPath, oldCopy).ok);
        SafeFileWriter::setFailAfterBytesForTesting(c.failFileAfter);
        SafeFileWriter::setFailCopyAfterBytesForTesting(c.failCopyAfter);
        // An empty path turns this hook off. Otherwise, writes to the named file fail from the
        // start.
        SafeFileWriter::setFailWritesToForTesting(
            c.failingFile ? m_dir.filePath(QString::fromLatin1(c.failingFile)) : QString());
        const SafeFileWriter::PairResult result =
            SafeFileWriter::writeWithCopy(m_path, copyPath, [&](QIODevice& device) {
                // In pieces, as a serializer writes.
                for (qsizetype at = 0; at < written.size(); at += 1000) {
                    if (device.write(written.mid(at, 1000)) < 0)
                        return false;
                }
                return !c.serializerRefuses;
            });
        // The hooks are cleared before the checks and before the next case's resets, which would
        // otherwise fail under them.
        SafeFileWriter::setFailAfterBytesForTesting(std::nullopt);
        SafeFileWriter::setFailCopyAfterBytesForTesting(std::nullopt);
        SafeFileWriter::setFailWritesToForTesting(QString());
        EXPECT_EQ(result.file.ok, c.fileNew);
        EXPECT_EQ(result.copy.ok, c.copyNew);
        EXPECT_EQ(contents(m_path), c.fileNew ? written : m_original);
        EXPECT_EQ(contents(copyPath), c.copyNew ? written : oldCopy);
        // Even when the file's failure kept the copy from being written, the copy's result carries
        // its own error text.
        if (!c.copyNew) {
            EXPECT_TRUE(result.copy.errorString.startsWith(QStringLiteral("Cannot write ")));
        }
        // The two names appear in QDir's sorted order: neither save left a temporary file.
        EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("Copy.nv3"), QStringLiteral("Datafile.nv3")}));
    }
}

TEST_F(SafeFileWriterTest, WriteWithCopy_UnwritableCopyLocation_WritesTheFileAndReportsTheCopy)
{
    // Only the copy's folder is missing. The file must still be saved, and the copy's error must
    // name the copy's path.
    const SafeFileWriter::PairResult result = SafeFileWriter::writeWithCopy(
        m_path, m_dir.filePath(QStringLiteral("missing/Copy.nv3")),
        [](QIODevice& device) { return device.write(QByteArray("new")) == 3; });
    EXPECT_TRUE(result.file.ok);
    EXPECT_FALSE(result.copy.ok);
    EXPECT_TRUE(result.copy.errorString.contains(QStringLiteral("missing/Copy.nv3")));
    EXPECT_EQ(contents(m_path), QByteArray("new"));
}

// A large file, alone or with its copy (which goes past its first stretch to the disk
// without the cache, in whole pages, with the rest through the cache): the bytes, their
// order and the tail stay exact, and a failure far into it still keeps the old files.
TEST_F(SafeFileWriterTest, Write_LargeFile_WrittenExactlyOrNotAtAll)
{
    // Not a whole number of pages, with no period that a misplaced block would hide in.
    QByteArray large(40 * 1024 * 1024 + 1234, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 7 + i / 4093) & 0xff);
    // Piece lengths run 1, 20, 77, 248, 761, 2300 and on, each three times the last plus 17 and
    // wrapped below 3000001. The last piece is cut to what remains, so writes start and end at
    // uneven offsets.
    const auto inUnevenPieces = [&large](QIODevice& device) {
        qsizetype at = 0;
        for (qsizetype piece = 1; at < large.size(); piece = piece * 3 % 3000001 + 17) {
            const qsizetype length = std::min(piece, large.size() - at);
            if (device.write(large.constData() + at, length) != length)
                return false;
            at += length;
        }
        return true;
    };
    const QString copyPath = m_dir.filePath(QStringLiteral("Copy.nv3"));
    const QByteArray oldCopy = QByteArray("old copy\n").repeated(700);
    // Each writer: whether it wrote, and the reason when it did not.
    struct Writer {
        const char* name;
        std::function<SafeFileWriter::Result()> write;
    };
    const Writer writers[] = {
        {"alone", [&] { return SafeFileWriter::write(m_path, inUnevenPieces); }},
        {"with its copy", [&] {
             const SafeFileWriter::PairResult pair =
                 SafeFileWriter::writeWithCopy(m_path, copyPath, inUnevenPieces);
             // Here the two saves succeed or fail together. The copy must hold either all the
             // large bytes or the old copy.
             EXPECT_EQ(pair.copy.ok, pair.file.ok);
             EXPECT_TRUE(contents(copyPath) == (pair.copy.ok ? large : oldCopy));
             return pair.file;
         }},
    };
    struct rlimit limit {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    for (const Writer& writer : writers) {
        SCOPED_TRACE(writer.name);
        // The copy is reset so the pair writer starts from the old copy for every writer.
        ASSERT_TRUE(SafeFileWriter::write(copyPath, oldCopy).ok);
        SafeFileWriter::Result result = writer.write();
        ASSERT_TRUE(result.ok) << result.errorString.toStdString();
        // Every byte of the uneven writes must read back in order, including the 1234 bytes past
        // the last whole MiB.
        EXPECT_TRUE(contents(m_path) == large);

        // Both targets go back to small old contents, so what remains tells a failed large save
        // from a successful one.
        ASSERT_TRUE(SafeFileWriter::write(m_path, m_original).ok);
        ASSERT_TRUE(SafeFileWriter::write(copyPath, oldCopy).ok);
        // Failing well past the first stretch: as a full disk, and as the system's size
        // limit, in a block and in the tail.
        SafeFileWriter::setFailAfterBytesForTesting(30 * 1024 * 1024 + 5);
        result = writer.write();
        SafeFileWriter::setFailAfterBytesForTesting(std::nullopt);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.errorString.endsWith(QString::fromLocal8Bit(std::strerror(ENOSPC))));
        EXPECT_EQ(contents(m_path), m_original);
        // 30 MiB (31457280) is a whole number of pages. large.size() - 100 is 41944174, which
        // falls inside the last 1234 bytes.
        for (const rlim_t cap : {rlim_t(30 * 1024 * 1024), rlim_t(large.size() - 100)}) {
            struct rlimit small = limit;
            small.rlim_cur = cap;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
            result = writer.write();
            setrlimit(RLIMIT_FSIZE, &limit);
            EXPECT_FALSE(result.ok) << cap;
            EXPECT_TRUE(result.errorString.endsWith(QString::fromLocal8Bit(std::strerror(EFBIG))))
                << cap << ": " << result.errorString.toStdString();
            EXPECT_EQ(contents(m_path), m_original) << cap;
        }
    }
    std::signal(SIGXFSZ, previousHandler);
    // After all the failed large saves, the folder holds only the two targets.
    EXPECT_EQ(folderEntries(), (QStringList{QStringLiteral("Copy.nv3"), QStringLiteral("Datafile.nv3")}));
}

TEST_F(SafeFileWriterTest, TestsReadBack_EverySavedXmlFile_WithAStrictReader)
{
    // The check every test program carries: a saved XML file no XML reader takes fails the
    // test that saved it, be it written alone or with its copy. Other files, and the XML
    // other readers take, pass.
    const QString copyPath = m_dir.filePath(QStringLiteral("Copy.nv3"));
    // Failures that the saves' XML check reports from any thread are collected here instead of
    // failing this test. The interception ends with the braced scope.
    testing::TestPartResultArray failures;
    {
        const testing::ScopedFakeTestPartResultReporter catching(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        // The bell inside this plist makes it not well-formed, which gives the first expected
        // failure, for m_path.
        SafeFileWriter::write(
            m_path, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               "<plist version=\"1.0\">\n<string>bell\x07</string>\n</plist>\n"));
        // A reference to character 0, which XML forbids, saved to both paths. This gives the
        // second and third failures: the file, then the copy.
        SafeFileWriter::writeWithCopy(m_path, copyPath, [](QIODevice& device) {
            return device.write("<?xml version=\"1.0\"?>\n<string>x&#0;y</string>\n") > 0;
        });
        // Bytes that are not XML at all, and the plist writer's own output, must add nothing to
        // the three failures.
        SafeFileWriter::write(m_path, QByteArray("bell\x07"));
        SafeFileWriter::write(m_path, PlistXmlWriter::toBytes(PlistArray{"bell\x07"}));
    }
    ASSERT_EQ(failures.size(), 3);
    const QString expected[] = {m_path, m_path, copyPath};
    for (int i = 0; i < failures.size(); ++i) {
        // Each failure is non-fatal, so the test that saved the file carries on after reporting
        // it.
        EXPECT_TRUE(failures.GetTestPartResult(i).nonfatally_failed());
        const QString message = QString::fromUtf8(failures.GetTestPartResult(i).message());
        EXPECT_TRUE(message.contains(expected[i] + QStringLiteral(" is not well-formed XML")))
            << message.toStdString();
    }
}
