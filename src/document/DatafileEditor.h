#pragma once

#include <QString>

#include <functional>

// What a datafile document asks of its editor window before it saves, reverts or
// closes. The editor window controller answers; tests answer with a stand-in.
class DatafileEditor {
public:
    virtual ~DatafileEditor() = default;

    // The password check passed (or there is none) and this is no clone.
    virtual bool canSaveChanges() const = 0;
    virtual bool nowSyncing() const = 0;
    virtual bool hasSyncID() const = 0;
    // Open templates that take their records from this datafile.
    virtual int openTemplateCount() const = 0;
    virtual QString windowTitle() const = 0;

    // Puts what the window holds into the model before the file is written or read
    // again: the field being edited and the current record's text.
    virtual void commitEdits() = 0;
    virtual void prepare() = 0;
    virtual void setIsClone(bool clone) = 0;
    // Reloads the Basic and List tables.
    virtual void reloadTables() = 0;
    // A sync of the datafile is sending or fetching its sync file, and can be stopped.
    virtual bool isTransferring() const { return false; }
    // Stops it; stopped is called once it has ended, at once or a moment later.
    virtual void stopTransfer(std::function<void()> stopped)
    {
        if (stopped)
            stopped();
    }
    // A sync waits for the user to resolve its conflicts in the conflict window.
    virtual bool isResolvingConflicts() const { return false; }
    // That window comes to the front.
    virtual void showConflicts() {}
    // The sync is given up: the sync file is not written, and every flag stays.
    virtual void stopResolvingConflicts() {}
};
