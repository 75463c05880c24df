// Only regular files are opened for reading, and nothing else makes the opening wait.
#include "RegularFile.h"

#include "NamedPipe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Builds a regular file, a named pipe, a link to each and a link to a name never created. It then
// opens every one of these paths, plus a device and the folder itself, with a fresh RegularFile
// per path.
TEST(RegularFileTest, OpensRegularFilesAndLinksToThem_RefusesEverythingElseWithoutWaiting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile file(dir.filePath("file.nv3"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("bytes");
    }
    const NamedPipe pipe(dir.filePath("pipe.nv3"));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QFile::link(dir.filePath("file.nv3"), dir.filePath("to-file.nv3")));
    ASSERT_TRUE(QFile::link(dir.filePath("pipe.nv3"), dir.filePath("to-pipe.nv3")));
    // gone.nv3 is never created, so this link dangles, and opening through it must fail the same
    // way as opening the missing name directly.
    ASSERT_TRUE(QFile::link(dir.filePath("gone.nv3"), dir.filePath("to-nothing.nv3")));

    struct Case {
        QString path;
        RegularFile::Refusal refusal;
        QString reason;
    };
    const Case cases[] = {
        {dir.filePath("file.nv3"), RegularFile::Refusal::None, {}},
        {dir.filePath("to-file.nv3"), RegularFile::Refusal::None, {}},
        {pipe.path(), RegularFile::Refusal::NotRegular, {}},
        {dir.filePath("to-pipe.nv3"), RegularFile::Refusal::NotRegular, {}},
        {QStringLiteral("/dev/zero"), RegularFile::Refusal::NotRegular, {}},
        {dir.path(), RegularFile::Refusal::NotRegular, {}},
        {dir.filePath("gone.nv3"), RegularFile::Refusal::CannotOpen, "No such file or directory"},
        {dir.filePath("to-nothing.nv3"), RegularFile::Refusal::CannotOpen,
         "No such file or directory"},
    };
    // The timer covers all cases together. A plain open of a pipe for reading waits for a writer,
    // so any case opened that way would hold the loop far past the second allowed below.
    QElapsedTimer took;
    took.start();
    for (const Case& c : cases) {
        RegularFile file(c.path);
        const RegularFile::Opened opened = file.openForReading();
        EXPECT_EQ(opened.refusal, c.refusal) << c.path.toStdString();
        EXPECT_EQ(opened.reason, c.reason) << c.path.toStdString();
        // The Opened answer and the device's own state must agree: the device is open exactly when
        // nothing was refused.
        EXPECT_EQ(bool(opened), file.isOpen()) << c.path.toStdString();
        // Known by its name to whoever reads it, as any file.
        EXPECT_EQ(static_cast<QFileDevice&>(file).fileName(), c.path);
        // Only the two regular-file cases reach this read, and both lead to the file holding the
        // five bytes written above.
        if (opened) {
            EXPECT_EQ(file.readAll(), "bytes");
        }
    }
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_FALSE(pipe.readerWaited());
}

// isSpecial judges a QFileInfo without opening anything. Links count by what they point at, so a
// dangling link is not special, while a link to a pipe is. /dev/null, a device, is special too.
TEST(RegularFileTest, IsSpecial_OnlyWhatIsThereAndNeitherAFileNorAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QFile file(dir.filePath("file"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const NamedPipe pipe(dir.filePath("pipe"));
    ASSERT_TRUE(pipe.made());
    ASSERT_TRUE(QFile::link(pipe.path(), dir.filePath("to-pipe")));
    ASSERT_TRUE(QFile::link(dir.filePath("gone"), dir.filePath("to-nothing")));
    const std::pair<QString, bool> cases[] = {
        {dir.filePath("file"), false},       {dir.path(), false}, {dir.filePath("gone"), false},
        {dir.filePath("to-nothing"), false}, {pipe.path(), true}, {dir.filePath("to-pipe"), true},
        {QStringLiteral("/dev/null"), true},
    };
    for (const auto& [path, special] : cases)
        EXPECT_EQ(RegularFile::isSpecial(QFileInfo(path)), special) << path.toStdString();
}
