#pragma once

#include "FreeformTextView.h"

#include <QByteArray>
#include <QFont>
#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTextCharFormat>
#include <QTextOption>

#include <atomic>
#include <memory>
#include <optional>

class QTextCursor;
class QTextDocument;
class QThread;

// A long text put into a text document of its own on a worker thread, so that the window
// answers while it goes in: a plain one as the view puts a short one into its own, a rich one
// read from its RTFD. The worker never lays the text out; the document is the window thread's
// once it is whole. Its paragraphs are counted first: a text with one too long to lay out is
// never made into a document. Dropped before that, the build stops at its next stretch (a rich text once
// read) and its document goes with it.
class FreeformTextBuild : public QObject {
    Q_OBJECT

public:
    struct Whole {
        // None for a rich text that cannot be read: the plain text stands in for it.
        std::unique_ptr<QTextDocument> document;
        // Its links, in the order of the text.
        QList<FreeformTextView::Link> links;
        // The words too long to break lines at, as TextWrapping reads them.
        QTextOption::WrapMode wrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere;
        // What typing at its start takes; a rich text's own at its start when none.
        std::optional<QTextCharFormat> characters;
        // The length of the text's longest paragraph when it is longer than the build takes:
        // then no document is made; 0 otherwise.
        qsizetype paragraphTooLong = 0;
    };
    // Its line ends counted, and its longest paragraph (not counting its end).
    struct Paragraphs {
        qsizetype lines = 1;
        qsizetype longest = 0;
    };
    // `links` is called on the worker thread. A text with a paragraph longer than
    // `longestParagraph` is only counted: no document is made of it.
    FreeformTextBuild(const QString& text, const QTextCharFormat& characters,
                      const QTextDocument& like, const FreeformTextView::LinksIn& links,
                      qsizetype longestParagraph);
    // The rich text of the RTFD, with the links of its text given the link attribute; its
    // plain string `text` in the characters stands in for an RTFD that cannot be read.
    FreeformTextBuild(const QByteArray& rtfd, const QString& text,
                      const QTextCharFormat& characters, const QTextDocument& like,
                      const FreeformTextView::LinksIn& links, qsizetype longestParagraph);
    ~FreeformTextBuild() override;

    // How a plain text goes into a document, here and in FreeformTextView::loadPlainText:
    // the paragraph's attributes at the cursor, then text[from, to) in the characters' with
    // its links given the link attribute.
    static void startParagraph(QTextCursor& cursor, const QTextCharFormat& characters);
    static void insert(QTextCursor& cursor, const QString& text, qsizetype from, qsizetype to,
                       const QList<FreeformTextView::Link>& links,
                       const QTextCharFormat& characters);
    // Just after the first line end from the position on, or the text's end.
    static qsizetype lineEndFrom(const QString& text, qsizetype from);
    // Where a stretch that may end at the position ends: just after the first line end
    // within `within` characters of it, else just after the first blank there (no link holds
    // one), else that far on, but not inside a character; the text's end at the latest. A
    // line of a whole text is looked through no further than that.
    static qsizetype stretchEndFrom(const QString& text, qsizetype from, qsizetype within);
    // The lines of the text: a long one is counted in parts side by side, as it is counted
    // before its start is shown.
    static qsizetype lineCount(const QString& text);
    // Its lines and longest paragraph, on the calling thread alone: for a text that loads at
    // once.
    static Paragraphs paragraphsOf(QStringView text);

    // About what the worker puts in between looks at whether it is still wanted: its stretch
    // ends at the end of a line after it, or within as many characters more.
    static constexpr qsizetype StretchATurn = 256 * 1024;

    // Whether it builds what a build of these would: the same text (and rich text) held,
    // in the same characters, with links or without, into a document like that one.
    bool builds(const QString& text, const QByteArray& rtfd, const QTextCharFormat& characters,
                bool withLinks, const QTextDocument& like) const;
    // Tells linesCounted once the text's lines, counted on a worker as the build begins,
    // are known.
    void countLines();
    // The text's lines and longest paragraph, waited for if need be: the build makes
    // nothing before it knows them.
    Paragraphs paragraphs() const;

    bool isDone() const { return m_future.isFinished(); }
    // The whole text, waited for if need be. Once only.
    Whole take();
    const QString& text() const { return m_text; }
    const QByteArray& rtfd() const { return m_rtfd; }

Q_SIGNALS:
    // The whole text is in, in the thread of the build.
    void done();
    // The text's lines and the length of its longest paragraph, in the thread of the build,
    // before it is done.
    void linesCounted(qsizetype lines, qsizetype longestParagraph);

private:
    void start(const FreeformTextView::LinksIn& links);
    void build(const FreeformTextView::LinksIn& links, QThread* owner);
    void buildPlain(const FreeformTextView::LinksIn& links, QThread* owner);
    void buildRich(const FreeformTextView::LinksIn& links, QThread* owner);
    // As the view's own document is: no undo, its font and margin.
    void setUp(QTextDocument& document) const;

    const QString m_text;
    const QByteArray m_rtfd;
    const QTextCharFormat m_characters;
    const QFont m_defaultFont;
    const QTextOption m_textOption;
    const qreal m_margin;
    const qsizetype m_longestParagraph;
    bool m_withLinks = false;
    std::atomic_bool m_dropped = false;
    // Written by the worker alone until its future is finished.
    Whole m_whole;
    QFuture<void> m_future;
    QFutureWatcher<void> m_watcher;
    QFuture<Paragraphs> m_counting;
    QFutureWatcher<Paragraphs> m_countWatcher;
};
