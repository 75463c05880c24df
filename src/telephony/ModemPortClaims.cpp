/*
 * Keeps two tables of claim counts, one for tests and one for dials, keyed by canonical path and
 * guarded by one mutex. A claim succeeds only while the other kind's count for that port is zero.
 * Claims of the same kind stack as counts, so each one needs its own release.
 */
#include "ModemPortClaims.h"

#include <QFileInfo>
#include <QHash>

#include <mutex>

namespace {

struct Claims {
    std::mutex mutex;
    QHash<QString, int> tests;
    QHash<QString, int> dials;
};

Claims& claims()
{
    static Claims shared;
    return shared;
}

// A link (/dev/modem) and its target are one port.
QString portKey(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // A path that does not resolve, such as a missing file, has no canonical form and is keyed as
    // given.
    return canonical.isEmpty() ? path : canonical;
}

bool claim(QHash<QString, int>& mine, const QHash<QString, int>& theirs, const QString& path)
{
    const QString key = portKey(path);
    // value() gives 0 for a port never claimed, so such a port is free.
    if (theirs.value(key) > 0)
        return false;
    // A count, so two dials of one port both succeed and each must be released.
    ++mine[key];
    return true;
}

void release(QHash<QString, int>& mine, const QString& path)
{
    const QString key = portKey(path);
    auto found = mine.find(key);
    // Releasing a port that was never claimed does nothing; a count that reaches zero removes its
    // entry, so the table holds only live claims.
    if (found != mine.end() && --found.value() <= 0)
        mine.erase(found);
}

} // namespace

namespace ModemPortClaims {

bool claimForTest(const QString& path)
{
    Claims& shared = claims();
    // The check of the other table and the increment happen under one lock, so a test and a dial
    // cannot both win the same port.
    const std::lock_guard lock(shared.mutex);
    return claim(shared.tests, shared.dials, path);
}

void releaseTest(const QString& path)
{
    Claims& shared = claims();
    const std::lock_guard lock(shared.mutex);
    release(shared.tests, path);
}

bool isUnderTest(const QString& path)
{
    Claims& shared = claims();
    const std::lock_guard lock(shared.mutex);
    return shared.tests.value(portKey(path)) > 0;
}

bool claimForDial(const QString& path)
{
    Claims& shared = claims();
    const std::lock_guard lock(shared.mutex);
    return claim(shared.dials, shared.tests, path);
}

void releaseDial(const QString& path)
{
    Claims& shared = claims();
    const std::lock_guard lock(shared.mutex);
    release(shared.dials, path);
}

bool isDialing(const QString& path)
{
    Claims& shared = claims();
    const std::lock_guard lock(shared.mutex);
    return shared.dials.value(portKey(path)) > 0;
}

} // namespace ModemPortClaims
