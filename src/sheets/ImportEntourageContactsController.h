#pragma once

#include "ImportSheetBase.h"

// File ▸ Import ▸ Entourage Contacts…: a tab-separated contacts export whose first line
// names the columns; each later line a record, its last column the record's text.
class ImportEntourageContactsController : public ImportSheetBase {
    Q_OBJECT

public:
    // Why a vCard file is refused: what this import reads instead.
    static inline const QString VCardFormat = QStringLiteral(
        "%@ is a vCard file. The contacts import reads tab-separated text: a first line that "
        "names the columns, then one line for each contact.");
    static inline const QString CSVFormat =
        QStringLiteral("%@ looks like a CSV file: its first line holds commas and no tab. "
                       "File \u25B8 Import \u25B8 CSV\u2026 reads it.");
    static inline const QString SemicolonCSVFormat =
        QStringLiteral("%@ looks like a CSV file: its first line holds semicolons and no tab. "
                       "File \u25B8 Import \u25B8 CSV\u2026 reads it.");

    void importEntourageContactsFile(NewDatafileMaker sender);
    void importEntourageContactsFileDidEnd(int returnCode);
    // Reads the file into the target's records on a worker; false when stopped or out of
    // memory, with nothing added.
    bool convertEntourageContactsFile(FeatureContext& target);

    qsizetype incomingFieldCount() const { return m_incomingFieldCount; }

protected:
    QString nibName() const override { return QStringLiteral("ImportEntourageContactsSheet"); }
    void buildInterface(QDialog* window) override;
    void importDidEnd() override { importEntourageContactsFileDidEnd(1); }
    void takeRereadText(QString&& text) override
    {
        m_entourageContactsFileContent = std::move(text);
    }

private:
    QString m_entourageContactsFileContent;
    qsizetype m_incomingFieldCount = 0;
};
