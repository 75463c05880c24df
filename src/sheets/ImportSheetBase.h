#pragma once

#include "ImportRecordSink.h"
#include "LeftOutFile.h"
#include "TextFileDecoding.h"
#include "VKSheetController.h"

#include <QPointer>
#include <QStringList>

#include <atomic>
#include <functional>
#include <optional>

class EditorWindowController;
class FeatureContext;
class ImportCharacterSetChooser;
class QCheckBox;
class QRadioButton;
struct OpenPanelRequest;

// The shape every import sheet shares: the user picks a file, its text is read and
// checked, and the sheet asks where its records go: a new datafile, the end of the
// current one, or merged into it without duplicates. The current datafile is the editor
// window in front as the command is given, and it stays the one: records never land in a
// window that came to the front meanwhile. Append and merge are offered only when its
// fields fit the file. A text file whose character set its bytes do not tell shows its first
// lines in the sheet, for the user to choose the set they read right in; the choice is the
// guess for the next file that does not tell.
class ImportSheetBase : public VKSheetController {
    Q_OBJECT

public:
    // The application's import sink: a new, shown datafile of the fields named (none
    // without names), its text area named when a name is given, and the draft name it
    // proposes when saved; its editor, nullptr when none could be made.
    using NewDatafileMaker = std::function<EditorWindowController*(
        const std::optional<QStringList>& fieldNames, const std::optional<QString>& textName,
        const QString& defaultDraftName)>;

    static inline const QString NoSuitableDatafile = QStringLiteral("<No suitable datafile open>");
    static inline const QString TooManyFieldsFormat =
        QStringLiteral("%@ has %lld fields, and a datafile holds at most %lld.");
    // Files of a folder that could not be read, named with why, one a line, after the
    // records of the others went in.
    static inline const QString FilesLeftOutMessage =
        QStringLiteral("Some files in the folder were not imported.");
    // How many of a folder's files named are shown; the rest are counted.
    static constexpr qsizetype LeftOutFilesNamed = 10;
    // The user default: the character set last chosen in an import sheet, by ICU's name.
    static inline const QString ImportCharacterSetKey = QStringLiteral("ImportCharacterSet");
    // The set a text file is read in when its bytes read as well in it as in any other.
    static QByteArray preferredCharset();

    // The new datafile's window in front.
    static void bringToFront(FeatureContext& target);
    // Whether the editor is still a window of an open document: a closed window's
    // controller lingers a moment, no longer its document's.
    static bool isOpenEditor(const EditorWindowController* editor);

    bool appendToCurrentIsOn() const;
    bool createNewIsOn() const;
    bool mergeIntoCurrentIsOn() const;
    bool namesInFirstRecordIsOn() const;

    // Outlets, once the window is built.
    QRadioButton* appendToCurrent() const { return m_appendToCurrent; }
    QRadioButton* createNew() const { return m_createNew; }
    QRadioButton* mergeIntoCurrent() const { return m_mergeIntoCurrent; }
    QCheckBox* namesInFirstRecord() const { return m_namesInFirstRecord; }
    QLabel* currentDatafileName() const { return m_currentDatafileName; }
    ImportCharacterSetChooser* characterSet() const { return m_characterSet; }

    // The chosen file's name without its extension: a new datafile's draft name.
    const QString& newFilename() const { return m_newFilename; }

protected:
    struct OpenPanelKind {
        QStringList fileTypes;
        QString message;
        // Folders of these extensions chosen as files.
        QStringList packageTypes;
    };

    void buildInterface(QDialog* window) override;

    // The sender kept and the current datafile noted, then the file chosen and read as
    // text of whatever encoding it is in. Nothing when the panel was cancelled, or the
    // file held no text (the user is told).
    std::optional<QString> openImportFile(NewDatafileMaker sender, const OpenPanelKind& kind);
    // The same, the text handed to `parse` on a worker while the window answers, and not
    // kept; whether there was text and it was parsed.
    bool openImportFile(NewDatafileMaker sender, const OpenPanelKind& kind,
                        const std::function<void(QString&& text)>& parse);
    // The chosen file's bytes read on a worker, then `parse`d there while the window
    // answers; false when it could not be read or memory ran out (the user is told why), or
    // the user stopped it.
    bool readImportFile(const QString& path, const std::function<void(QByteArray&& bytes)>& parse);
    // The same, the parse looking at the stop between its pieces.
    bool readImportFile(
        const QString& path,
        const std::function<void(QByteArray&& bytes, const std::atomic<bool>& stop)>& parse);
    // A file's bytes as text, in the set the file declares when it does, else the set
    // preferred first among the likeliest; a guess too close to call is kept for the sheet
    // to show. Safe on a worker.
    std::optional<QString> decodeImportText(const QByteArray& bytes,
                                            QByteArrayView declaredCharset = {});
    // The text read anew in the set the user chose in the sheet, as OK ends it: the importer
    // keeps it in place of the first reading, as it kept that.
    virtual void takeRereadText(QString&& text) { Q_UNUSED(text); }
    // "No records were imported.", saying why.
    void reportNotImported(const QString& reason) const;
    // Each file left out on a line of its own with why, the first ones named and the others
    // counted.
    static QString leftOutLines(const QList<LeftOutFile>& leftOut);
    // Some of a folder's files were left out, after the others' records went in: a new
    // datafile is in front, unsaved, and the target's window says which and why.
    static void reportFilesLeftOut(FeatureContext& target, bool createNew, const QString& details);
    // The records added to the target under its progress panel; how many. Nothing when
    // memory ran out: none are added then, a new datafile made for them goes, and the user
    // is told.
    std::optional<qint64> addRecords(FeatureContext& target,
                                     const QList<ImportRecordSink::Record>& records,
                                     const ImportRecordSink::Flags& flags);
    std::optional<qint64> addRecords(FeatureContext& target, qsizetype count,
                                     const ImportRecordSink::Slices& slice,
                                     const ImportRecordSink::Flags& flags);
    // Memory ran out before any record went in: a new datafile made for them goes, and
    // the user is told.
    void reportOutOfMemory(FeatureContext& target);
    // A new datafile made for the records goes: none of them came.
    void dropNewDatafile(FeatureContext& target);
    // The target's records read or made on a worker under a panel the user can stop; false
    // when stopped or out of memory, a new datafile made for them gone either way (the user
    // told of the memory).
    bool runForTarget(FeatureContext& target,
                      const std::function<void(const std::atomic<bool>& stop)>& work);
    // The same up to the file chosen: its path, nothing when the panel was cancelled.
    std::optional<QString> chooseImportFile(NewDatafileMaker sender, const OpenPanelKind& kind);
    // The same with a panel of the importer's own making.
    std::optional<QString> runOpenPanel(NewDatafileMaker sender, const OpenPanelRequest& request);
    // A folder chosen in its place, itself and not what a link points to.
    std::optional<QString> chooseImportFolder(NewDatafileMaker sender, const QString& message);
    // The file chosen, with its extension.
    const QString& fileName() const { return m_fileName; }
    // The datafile in front as the command was given, while its window is open.
    EditorWindowController* currentEditor() const;
    // The window alerts about the file go on: the current datafile's, or none.
    QWidget* currentWindow() const;
    // The sheet, application-modal, offering append and merge when the current datafile
    // has that many fields; its OK reaches importDidEnd(). False, with no sheet, when the
    // file has more fields than a datafile is made with (the user is told how many).
    bool beginImportSheet(qsizetype incomingFieldCount);
    // The same, offering them when told.
    void beginImportSheetOffering(bool currentIsSuitable);
    virtual void importDidEnd() = 0;
    // The importer's OK, run so that memory running out anywhere in it ends as it does in the
    // sink: the records that went in went again, a new datafile made for them goes, every
    // other window stays as it was, and the user is told.
    void runImportDidEnd();

    // Where the records go: a new datafile with the names given, or the current one. None
    // when that cannot be (the user is told).
    // A new datafile proposes the draft name given, else the file's name, and names its
    // text area when told.
    FeatureContext* importTarget(const std::optional<QStringList>& fieldNames,
                                 const std::optional<QString>& draftName = std::nullopt,
                                 const std::optional<QString>& textName = std::nullopt);

private:
    // The sheet's choice of character set taken: remembered, and the text read anew in it.
    void takeCharacterSetChoice();

    NewDatafileMaker m_sender;
    QPointer<EditorWindowController> m_current;
    // Where the records of the import that runs go, once importTarget() said.
    QPointer<EditorWindowController> m_target;
    QString m_newFilename;
    QString m_fileName;

    QRadioButton* m_appendToCurrent = nullptr;
    QRadioButton* m_createNew = nullptr;
    QRadioButton* m_mergeIntoCurrent = nullptr;
    QCheckBox* m_namesInFirstRecord = nullptr;
    QLabel* m_currentDatafileName = nullptr;
    ImportCharacterSetChooser* m_characterSet = nullptr;
    // The set the user chose last, as the file was chosen.
    QByteArray m_preferredCharset;
    // The file's bytes and their reading, when its set was a guess.
    QByteArray m_guessedBytes;
    std::optional<TextFileDecoding::Reading> m_guess;
};
