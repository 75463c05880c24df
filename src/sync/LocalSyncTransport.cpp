#include "LocalSyncTransport.h"

#include "CurrentRecordEngine.h"
#include "DatafileDocument.h"
#include "FeatureContext.h"
#include "FileIdentity.h"
#include "Localization.h"
#include "Presenter.h"
#include "StringFormat.h"
#include "SyncController.h"
#include "UserDefaults.h"
#include "VKStringCategories.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace {

QString ownExtension(const FeatureContext& context)
{
    return context.isMobile() ? QStringLiteral("nvm") : QStringLiteral("nv3");
}

} // namespace

QString SyncTransport::openErrorLogLine(const QUrl& file, const QString& error) const
{
    return stringWithFormat(QStringLiteral("Unable to open %@: Error %@"), file.toString(), error);
}

QString LocalSyncTransport::openErrorLogLine(const QUrl& file, const QString& error) const
{
    return stringWithFormat(QStringLiteral("Unable to open %@: Error: %@"), file.toLocalFile(), error);
}

QString LocalSyncTransport::rememberedKey(const QString& datafilePath)
{
    return datafilePath + QStringLiteral("-sync");
}

std::optional<QString> LocalSyncTransport::rememberedPath(const QString& datafilePath)
{
    const std::optional<QString> stored =
        UserDefaults::standardUserDefaults().stringForKey(rememberedKey(datafilePath));
    if (!stored || stored->isEmpty())
        return std::nullopt;
    // An absolute URL string as written here; a plain path as an older copy may hold it.
    QString path = stored->startsWith(QLatin1String("file:")) ? QUrl(*stored).toLocalFile() : *stored;
    if (path.startsWith(QLatin1Char('~')))
        path = QDir::homePath() + path.mid(1);
    if (path.isEmpty())
        return std::nullopt;
    const QString resolved = QFileInfo(path).canonicalFilePath();
    return resolved.isEmpty() ? path : resolved;
}

void LocalSyncTransport::remember(const QString& datafilePath, const QUrl& syncFile)
{
    if (datafilePath.isEmpty())
        return;
    UserDefaults::standardUserDefaults().setObject(syncFile.toString(), rememberedKey(datafilePath));
}

void LocalSyncTransport::didMatch(SyncController& sync, const QUrl& file)
{
    remember(sync.context().document()->fileURL().toLocalFile(), file);
}

void LocalSyncTransport::writeBack(SyncController& sync, const QUrl& file, WrittenBack done)
{
    // Another program (a cloud folder's client, another desktop) may have written the sync
    // file while the conflicts were resolved: its copy is not replaced.
    if (!sync.syncFileUnchanged(file.toLocalFile())) {
        // Moved or deleted: nothing is written in its place.
        if (QFileInfo::exists(file.toLocalFile()))
            sync.syncFileChangedMeanwhile();
        else
            sync.syncFileGoneMeanwhile();
        done(QString());
        return;
    }
    // Written safely in place: once it is, the sync file holds the copy.
    done(sync.writeSyncCopy(file.toLocalFile()).failure);
}

void LocalSyncTransport::createSyncFile(SyncController& sync)
{
    FeatureContext& context = sync.context();
    DatafileDocument* document = context.document();
    const QString datafilePath = document->fileURL().toLocalFile();
    SavePanelRequest request;
    request.title = localized(QStringLiteral("Save As New Sync File"));
    // Never the datafile's own name: in its own folder, Replace would write over it.
    const QString baseName = datafilePath.isEmpty() ? context.host().windowTitle()
                                                    : QFileInfo(datafilePath).completeBaseName();
    request.nameFieldValue = baseName + QStringLiteral("-sync");
    if (!datafilePath.isEmpty())
        request.directory = QFileInfo(datafilePath).absolutePath();
    request.allowedFileTypes = {ownExtension(context)};
    const std::optional<QUrl> chosen = Presenter::shared().runSavePanel(request, context.window());
    if (!chosen)
        return;
    const QUrl file = request.completedUrl(*chosen);
    if (FileIdentity::same(file.toLocalFile(), datafilePath)) {
        sync.showAlert(
            localized(QStringLiteral("You cannot synchronize a datafile with itself.")),
            localized(QStringLiteral("Choose another name or another folder for the sync file.")));
        return;
    }

    // The copy carries the Sync ID the datafile takes with it. A datafile paired already
    // keeps its flags, which the copy carries too, and is not saved.
    const std::shared_ptr<DatafileSettingsData> settings = context.settings();
    const bool creatingID = settings->syncID().isEmpty();
    if (creatingID)
        settings->setSyncID(VKStringCategories::universallyUniqueIdentifier());
    if (const std::optional<QString> failure =
            creatingID ? sync.writeSyncCopy(file.toLocalFile()).failure
                       : sync.writeCopyWithMarks(file.toLocalFile())) {
        // No copy, no pairing: the datafile stays as it was.
        if (creatingID)
            settings->setSyncID(QStringLiteral(""));
        sync.reportWriteBackFailure(*failure);
        return;
    }
    remember(document->fileURL().toLocalFile(), file);
    if (creatingID)
        sync.syncCopyConfirmed(true);
    sync.reportResult(stringWithFormat(localized(QStringLiteral("Sync file saved as %@.")),
                                       QFileInfo(file.toLocalFile()).fileName()));
}

void LocalSyncTransport::fetchSyncFile(SyncController& sync, Fetched fetched)
{
    FeatureContext& context = sync.context();
    const QString datafilePath = context.document()->fileURL().toLocalFile();
    OpenPanelRequest request;
    request.message = localized(QStringLiteral("Select a Datafile for Synchronization"));
    request.fileTypes = {ownExtension(context)};
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.allowsMultipleSelection = false;
    request.resolvesAliases = true;
    if (const std::optional<QString> remembered = rememberedPath(datafilePath)) {
        const QFileInfo info(*remembered);
        request.directory = info.absolutePath();
        request.nameFieldValue = info.fileName();
    } else if (!datafilePath.isEmpty()) {
        request.directory = QFileInfo(datafilePath).absolutePath();
    }
    const QList<QUrl> urls = Presenter::shared().runOpenPanel(request, context.window());
    if (urls.size() != 1) {
        fetched(std::nullopt);
        return;
    }
    const QUrl file = urls.front();
    sync.setSyncFileURL(file);
    // syncDatafileLocally2: a moment later, once the panel is gone; not at all when the
    // window closed meanwhile.
    const QPointer<SyncController> guard(&sync);
    QTimer::singleShot(OpenDelay, &sync, [guard, fetched, file] {
        if (guard)
            fetched(file);
    });
}
