#pragma once

#include "SpellChecker.h"
#include "TextViewResponder.h"

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QString>
#include <QTextEdit>

#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

class FreeformTextBuild;
class QKeyEvent;
class QLabel;
class QTextCharFormat;
class ScaledTextDevice;

// The Freeform Text Area: the rich text of the current record, loaded from and stored
// as the record's plain string and flattened RTFD.
class FreeformTextView : public QTextEdit {
    Q_OBJECT

public:
    explicit FreeformTextView(QWidget* parent = nullptr);
    ~FreeformTextView() override;

    // The text shown at the factor (1.0 is its actual size): fonts, pictures, indents and
    // tab stops all scale, and clicks, the caret and scrolling follow. The text itself,
    // its undo and what is stored never change with it.
    double scale() const { return m_scale; }
    // False, the scale as it was, for a larger factor at which the text would be taller than
    // Qt can lay out (TallestLaidOut): its layout would never end.
    bool setScale(double factor);
    // The largest factor at which the text, wrapped in the view's width, stays within reach.
    double largestScale() const;

    // The datafile's default text attributes, used for text without its own.
    const QFont& textFont() const { return m_textFont; }
    void setTextFont(const QFont& font) { m_textFont = font; }
    QColor backgroundColor() const;
    void setBackgroundColor(const QColor& color);
    // Room above the text for a bar laid over the view, the ruler; 0 gives it back.
    void setTopMargin(int height);
    // A mobile datafile keeps plain text only: pastes and drops lose their formatting.
    void setPlainTextOnly(bool plainOnly) { setAcceptRichText(!plainOnly); }

    // Replace the whole text without counting as the user's edit and without undo.
    // False, leaving the text as it is, when the RTFD cannot be read.
    bool loadRtfd(const QByteArray& rtfd);
    struct Link {
        qsizetype location = 0;
        qsizetype length = 0;
        QString url;
    };
    // The string in the default font, black, naturally aligned; the links, in the order of
    // the text, given the link attribute as they are loaded.
    void loadPlainText(const QString& text, const QList<Link>& links = {});
    // The links of the text's characters [from, to), at their positions in the whole text.
    using LinksIn = std::function<QList<Link>(const QString& text, qsizetype from, qsizetype to)>;
    // Loads a long text as loadPlainText would, but in the background: its start shows at
    // once, read-only, with its links, while the whole text goes into a document of its own
    // on a worker thread (`links` is called there), which takes the start's place once it is
    // in. Whatever reads the whole document (document(), plainText(), rtfd(), Select All)
    // waits for it first; loading another text drops it. A text with a paragraph too long to
    // lay out (setLongestParagraphShown) is shown in part instead, short or long. False,
    // loading nothing, for a text that loads at once.
    bool loadPlainTextInBackground(const QString& text, const LinksIn& links = {});
    // Loads a long rich text so too: the start of `text`, its plain string, shows while the
    // RTFD is read on the worker, which gives its text's links the link attribute. An RTFD
    // that cannot be read gives way to the plain string, as loadPlainText would show it,
    // and the view says so (richTextUnreadable). False, loading nothing, for a text that
    // loads at once.
    bool loadRtfdInBackground(const QByteArray& rtfd, const QString& text,
                              const LinksIn& links = {});
    bool isLoading() const { return m_building != nullptr; }
    // Waits for the whole text and shows it.
    void finishLoading();
    // Waits only for the lines of a text loading in the background to be counted: whether it
    // is shown in part is known then (and told), and a text that is stops loading.
    void finishCounting();
    // What loads at once in about 50 ms (a text of twice the length took 160-210 ms); a
    // longer text loads in the background, and a rich text a quarter as long.
    static constexpr qsizetype LongestTextLoadedAtOnce = 512 * 1024;
    void setLongestTextLoadedAtOnce(qsizetype characters) { m_longestLoadedAtOnce = characters; }
    // No text is laid out taller: Qt's layout of one past the range of its fixed-point
    // lengths (2^25 pixels) never ends, and one not far short of it did not either. The scale
    // is lowered for a taller text; half that range, as a text's height is but estimated.
    static constexpr qreal TallestLaidOut = 16'000'000;
    void setTallestLaidOut(qreal pixels) { m_tallestLaidOut = pixels; }
    // About what the start of a text loading in the background shows: a large window's worth.
    static constexpr qsizetype StartShown = 64 * 1024;
    // No longer paragraph is laid out: Qt lays a paragraph out whole, in one turn of the
    // window, and a paragraph's layout cannot be cut into parts. One of "word " in the default
    // font took 85-119 ms at 128 K characters, 172-217 ms at 256 K, 295-413 ms at 512 K,
    // 836-936 ms at 1 M (and the layout of 1 G would need tens of GB). A text holding a longer
    // one is shown in part: its start, read-only, while the text is kept as stored.
    static constexpr qsizetype LongestParagraphShown = 256 * 1024;
    void setLongestParagraphShown(qsizetype characters) { m_longestParagraphShown = characters; }
    // The length of the paragraph too long to lay out while the text is shown in part, else 0.
    qsizetype paragraphTooLong() const { return m_paragraphTooLong; }
    bool isShownInPart() const { return m_paragraphTooLong > 0; }
    // The sentence telling the user so, under the text while it is shown in part; empty when
    // the text is shown whole.
    QString partShownNote() const;

    // The whole text: a text loading in the background is waited for first. A text shown in
    // part has its start alone here, read-only.
    QTextDocument* document() const;
    // The whole text, also of a text shown in part.
    QString toPlainText() const;
    // The text as far as it is shown, for what looks only at what is in sight or follows
    // the view's document: a text loading in the background is not waited for.
    QTextDocument* loadedDocument() const { return QTextEdit::document(); }
    // The text stays read-only while it loads, whatever is asked.
    void setReadOnly(bool readOnly);
    void removeLinks();
    bool hasLinks() const;
    // Gives the ranges the link attribute, as loading does: not the user's edit.
    void addLinks(const QList<Link>& links);
    // Takes the link attribute off the selected text: the user's edit, undoable.
    void removeLinkFromSelection();
    // Gives the selected text the link, as an edit of the user's.
    void setLinkOnSelection(const QString& url);
    // Links are shown underlined in the link colour without being written into the text;
    // after links were set from outside, shows them anew.
    void showLinks();

    // Runs the change as one step of the text's undo, named for the Undo and Redo items.
    // Undoing or redoing that step puts back a text kept for the purpose, which is no edit
    // of the user's: it reports textRestored. So does the change itself when it restores
    // one; otherwise it is the user's edit.
    void changeInNamedStep(const QString& name, bool restores, const std::function<void()>& change);

    // Reads the pasteboard into the selection as Paste does (as plain text for a mobile
    // datafile); false when the text is read-only or there is nothing it can read.
    bool readSelectionFromPasteboard(const QMimeData* pasteboard);
    // The pasteboard's text into the selection, in the typing attributes; false as above.
    bool pasteAsPlainText(const QMimeData* pasteboard);

    // Selects the last range and shows every one in the colour, the stored text unchanged,
    // until the selection next changes.
    void showSearchHits(const QList<QPair<qsizetype, qsizetype>>& ranges, const QColor& color);
    bool showsSearchHits() const { return !m_hitSelections.isEmpty(); }
    void clearSearchHits();
    // The misspelled words, (start, length) in the document: drawn underlined wherever
    // they are in sight.
    void setMisspelledRanges(const SpellChecker::Ranges& ranges);
    const SpellChecker::Ranges& misspelledRanges() const { return m_misspelled; }

    // Whether the text or its attributes changed since it was last loaded: a text shown and
    // left as it was needs no converting back for storing.
    bool isChangedSinceLoad() const { return m_changedSinceLoad; }
    // Counts a change made quietly (links added by the user's command) as one to store; a
    // text shown in part has none to store.
    void setChangedSinceLoad() { m_changedSinceLoad = !isShownInPart(); }
    // Counts the texts loaded: what was found in one applies to it alone.
    quint64 loadCount() const { return m_loadCount; }

    // The whole text, as stored for a text shown in part.
    QString plainText() const;
    // The whole text without document attributes; for a text shown in part, the RTFD it was
    // loaded from (none for a plain one).
    QByteArray rtfd() const;

public Q_SLOTS:
    // Selects the whole text, waiting for it first.
    void selectAll();

Q_SIGNALS:
    // The view took another document: whoever holds on to the view's document follows.
    void documentReplaced(QTextDocument* document);
    // The user changed the text or its attributes.
    void textEdited();
    // A kept text was put back (the undo or redo of a named step).
    void textRestored();
    // A click (not a drag) on text with the link attribute.
    void linkClicked(const QString& url);
    // The RTFD loading in the background could not be read: its plain string is shown.
    void richTextUnreadable();
    // The text holds a paragraph of so many characters, too long to lay out: its start alone
    // is shown, read-only, and it is never taken in whole. Told again each time it is loaded.
    void shownInPart(qsizetype longestParagraph);
    // A text shown, or the view narrowed, would be too tall at the scale in force: the scale
    // comes down to the factor at most, to a step under it when the receiver sets one
    // (setScale), or else to the factor itself.
    void scaleLowered(double factor);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Typing a blank at a link's end leaves the blank, and what follows, out of the link.
    void endLinkBeforeBlank(const QString& typed);
    // Whether the text typed went in place of the selection, as text of no link.
    bool typeOverSelectedLink(const QString& typed);
    // Return: a new paragraph in the format of the one it ends, typed on in the typing
    // attributes. False for a list's item, which Qt's editor ends as a list ends.
    bool insertParagraph();
    // A link found in the text and typed on at its end goes where it is drawn to.
    void linkFollowsTypedText(const QString& typed);
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // Pastes and drops, without the stray controls another program's text may hold.
    void insertFromMimeData(const QMimeData* source) override;

private:
    template <typename Change> void changeQuietly(Change change);
    void connectDocument();
    bool loadsInBackground(const QString& text, qsizetype longestAtOnce) const;
    // Shows the start of a text loading at once that holds a paragraph too long to lay out;
    // false for one that is shown whole.
    bool showInPartAtOnce(const QString& text, const QByteArray& rtfd, const LinksIn& links);
    // The start of the text, as a long text shows while it loads in the background.
    void showStart(const QString& text, const LinksIn& links, const QTextCharFormat& characters);
    // The start shown stays, read-only, for the whole text kept as it is.
    void keepInPart(const QString& text, const QByteArray& rtfd, qsizetype longestParagraph);
    // A text loaded next is shown whole again, unless it is in part too.
    void forgetPart();
    void placeNote();
    QTextCharFormat plainTextCharacters(qsizetype length) const;
    void showPlainText(const QString& text, const QList<Link>& links,
                       const QTextCharFormat& characters);
    // Shows the start of the text and has the build take its place once whole; one going in
    // already goes on.
    void startBuild(const QString& text, const QByteArray& rtfd, const LinksIn& links,
                    const std::function<FreeformTextBuild*(const QTextCharFormat&)>& build);
    void applyScale(double factor);
    double largestScaleFor(qreal lines, qreal characters) const;
    // Lowers the scale for a text too tall at the one in force, before it is laid out.
    void keepWithinLayoutRange();
    void lowerScaleTo(double largest);
    // Whether a text of so many lines and characters surely fills more than the view.
    bool surelyOverflows(qreal lines, qreal characters) const;
    // Has the text laid out by `replace` with the scroll bar shown from the start when it
    // surely needs one.
    template <typename Replace>
    void withScrollBarFor(qreal lines, qreal characters, Replace replace);
    // The whole text replaced by the rich text's, within a quiet change.
    void showRichText(const QTextDocument& text);
    void dropLoading();
    // The whole text of the background load in place of its start.
    void takeWholeText();
    // The text's position at a point of the viewport.
    int positionAt(QPoint point) const;
    void showExtraSelections();
    // Keeps the links' places as the text changes, and their look with them.
    void followLinks(int position, int removed, int added);
    void breakLongWordsAround(int position, int added);
    void paintMisspelledRanges(const QRect& exposed);

    QFont m_textFont;
    double m_scale = 1.0;
    // What the text is laid out on at any other scale than 1.0.
    std::unique_ptr<ScaledTextDevice> m_scaledDevice;
    bool m_loading = false;
    // The whole text going in in the background; a child of the view.
    FreeformTextBuild* m_building = nullptr;
    // Its lines (none until counted) and characters: it may be laid out once in.
    qsizetype m_buildingLines = 0;
    qsizetype m_buildingCharacters = 0;
    qsizetype m_longestLoadedAtOnce = LongestTextLoadedAtOnce;
    qreal m_tallestLaidOut = TallestLaidOut;
    qsizetype m_longestParagraphShown = LongestParagraphShown;
    // The text shown in part, as loaded, and its paragraph too long to lay out.
    QString m_wholeText;
    QByteArray m_wholeRtfd;
    qsizetype m_paragraphTooLong = 0;
    // Under the text while it is shown in part.
    QLabel* m_note = nullptr;
    int m_topMargin = 0;
    bool m_readOnlyAsked = false;
    QMetaObject::Connection m_contentsChanged;
    QMetaObject::Connection m_sizeChanged;
    bool m_changedSinceLoad = false;
    quint64 m_loadCount = 0;
    // The text being loaded was read for long words before it was laid out.
    bool m_wrapModeChosen = false;
    // The change under way puts back a kept text.
    bool m_restoring = false;
    // Where the text has the link attribute, (start, end) in order.
    std::vector<std::pair<int, int>> m_links;
    // The last position in sight when the links were last given their look.
    qsizetype m_lastInSight = std::numeric_limits<qsizetype>::max();
    bool m_extraSelectionsPending = false;
    QList<QTextEdit::ExtraSelection> m_hitSelections;
    SpellChecker::Ranges m_misspelled;
    bool m_showingHits = false;
    // The selected hit keeps the hit colour: the palette's selected-text colour before it.
    QPalette m_paletteBeforeHits;
    QString m_pressedLink;
    // Cut, Copy, Paste and the other text commands of the menus.
    TextViewResponder m_textCommands{this};
};
