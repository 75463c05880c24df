#pragma once

// Reading and changing the records of a datafile's property list as a sync sees them:
// the first field's value and the "NeedsSync" flags; and the temporary files a sync makes.
#include "PropertyList.h"
#include "SyncDatafileTesting.h"

#include <QDir>
#include <QDirIterator>
#include <QString>
#include <QStringList>

// The record's first field changed, as another copy of the program would leave it.
inline void setRemoteValue(PlistDictionary& records, const QString& id, const QString& value)
{
    PlistValue record = records.value(id);
    PlistValue fields = record.asDictionary()->value("Fields");
    fields.asDictionary()->insert("F0", value);
    record.asDictionary()->insert("NeedsSync", true);
}

inline QString valueIn(const PlistDictionary& datafile, const QString& id)
{
    const PlistValue record = datafile.value("Records").asDictionary()->value(id);
    if (!record.asDictionary())
        return QStringLiteral("<no record>");
    return record.asDictionary()->value("Fields").asDictionary()->stringForKey("F0");
}

using SyncDatafileTesting::flagged;

// The program's temporary folder, one of the test's own while this lives: what a sync
// leaves there can be seen, and nothing else's.
class ScopedTemporaryFolder {
public:
    explicit ScopedTemporaryFolder(const QString& path)
        : m_path(path), m_had(qEnvironmentVariableIsSet("TMPDIR")), m_old(qgetenv("TMPDIR"))
    {
        QDir().mkpath(path);
        qputenv("TMPDIR", path.toLocal8Bit());
    }
    ~ScopedTemporaryFolder()
    {
        if (m_had)
            qputenv("TMPDIR", m_old);
        else
            qunsetenv("TMPDIR");
    }
    ScopedTemporaryFolder(const ScopedTemporaryFolder&) = delete;
    ScopedTemporaryFolder& operator=(const ScopedTemporaryFolder&) = delete;

    // Every file and folder in it, at any depth, by its path below it.
    QStringList contents() const
    {
        QStringList found;
        QDirIterator it(m_path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(m_path).relativeFilePath(it.next()));
        found.sort();
        return found;
    }

private:
    QString m_path;
    bool m_had;
    QByteArray m_old;
};

// The record's first field changed there without its flag, as a program that writes the
// sync file with every flag cleared and its settings as it found them leaves it.
inline void setRemoteValueUnflagged(PlistDictionary& records, const QString& id,
                                    const QString& value)
{
    setRemoteValue(records, id, value);
    records.value(id).asDictionary()->insert("NeedsSync", false);
}

// Twelve cities in the first field ("Cork" in the ninth record, "Oslo" in the tenth),
// paired and last synchronised by a program that kept no digests of its copies.
inline QString syncedBeforeDigestsFixture()
{
    return QStringLiteral(NORVA_FIXTURES_DIR "/sync/cities-synced-before-digests.nv3");
}
