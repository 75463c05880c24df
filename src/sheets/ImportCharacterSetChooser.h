#pragma once

#include "TextFileDecoding.h"

#include <QByteArray>
#include <QWidget>

class QComboBox;
class QLabel;
class QPlainTextEdit;

// The import sheet's choice of character set, for a file whose set the bytes did not tell:
// the sets that read it, the guess chosen, and the file's first lines as the chosen set reads
// them, for the user to see whether they read right. A file of UTF-8 with lines in another set
// shows those lines, numbered.
class ImportCharacterSetChooser : public QWidget {
    Q_OBJECT

public:
    // How many of the file's lines are shown.
    static constexpr int PreviewLines = 6;

    explicit ImportCharacterSetChooser(QWidget* parent = nullptr);

    // Offered for a reading that was a guess, with the bytes it was read from.
    void offer(const QByteArray& bytes, const TextFileDecoding::Reading& reading);
    // Not offered: the file told its set.
    void withdraw();
    bool isOffered() const { return !m_bytes.isNull(); }

    // The set chosen, by ICU's name; the guess until the user picks another.
    QByteArray chosenCharset() const;
    bool choiceDiffersFromGuess() const
    {
        return chosenCharset() != m_guess || chosenOtherBytesCharset() != m_otherBytesCharset;
    }
    // The whole file in the set chosen.
    QString chosenText() const;

    // Outlets.
    QComboBox* charsets() const { return m_charsets; }
    QPlainTextEdit* preview() const { return m_preview; }

private:
    void showPreview();

    bool utf8WithOtherBytesChosen() const;
    // For UTF-8 with other lines, the set chosen for those lines; else empty.
    QByteArray chosenOtherBytesCharset() const;

    QByteArray m_bytes;
    QByteArray m_guess;
    // The set the other lines of UTF-8 were guessed in.
    QByteArray m_otherBytesCharset;
    QLabel* m_note = nullptr;
    QComboBox* m_charsets = nullptr;
    QPlainTextEdit* m_preview = nullptr;
};
