// Linked into every test program: each XML file the program saves while the tests run
// (datafiles, templates, settings) is read back by a strict XML 1.0 reader, as other
// programs read them, and a file it refuses fails the test that saved it.

#include "SafeFileWriter.h"
#include "StrictXml.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class WrittenXmlCheck : public testing::Environment {
public:
    void SetUp() override { SafeFileWriter::setWrittenObserverForTesting(check); }
    void TearDown() override { SafeFileWriter::setWrittenObserverForTesting({}); }

private:
    static void check(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || !file.peek(5).startsWith("<?xml"))
            return;
        const QString error = strictXmlError(file.readAll());
        if (!error.isEmpty())
            ADD_FAILURE() << path.toStdString()
                          << " is not well-formed XML: " << error.toStdString();
    }
};

[[maybe_unused]] testing::Environment* const registered =
    testing::AddGlobalTestEnvironment(new WrittenXmlCheck);

} // namespace
