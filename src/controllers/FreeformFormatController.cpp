/*
 * Turns the editor's format commands into character and paragraph changes on the freeform text
 * view. The constructor registers every command under its selector with the editor. Most commands
 * build a small change to a QTextCharFormat and hand it to changeCharacters, which applies it to
 * the selection, or to the typing format when nothing is selected. Kerning and baseline shifts are
 * stored as RTF properties in twips and half-points, and showSpacingAndBaseline derives Qt's
 * letter spacing and baseline percentage from them after each change. A copied style and ruler
 * live in process-wide statics, and the ruler widget is made on its first toggle and kept in place
 * by an event filter on the view.
 */
#include "FreeformFormatController.h"

#include "EditorWindowController.h"
#include "FreeformRuler.h"
#include "FreeformTextCommands.h"
#include "FreeformTextEdits.h"
#include "FreeformTextView.h"
#include "Presenter.h"
#include "RtfTextProperty.h"

#include <QAction>
#include <QEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>

#include <algorithm>
#include <limits>

namespace {

// Kerning steps of one point, in the twips the text keeps.
constexpr int KerningStep = 20;
// Raise and Lower move the baseline a point, in half-points.
constexpr int BaselineStep = 2;
constexpr int LigaturesNone = 0;
constexpr int LigaturesAll = 2;

// A value a step further, stopping at the ends of an int: the value may come from a file
// and already stand there.
int stepped(int value, int step)
{
    // Widening to qint64 keeps the sum from overflowing before the clamp, e.g. INT_MAX plus 20
    // clamps back to INT_MAX; the lower bound is -INT_MAX, not INT_MIN.
    constexpr qint64 Most = std::numeric_limits<int>::max();
    return int(std::clamp<qint64>(qint64(value) + step, -Most, Most));
}

// Shared by every window, as the platform's style and ruler pasteboards are.
std::optional<QTextCharFormat>& copiedStyle()
{
    // A function-local static is made on first use; while it is empty, pasteFont does nothing.
    static std::optional<QTextCharFormat> style;
    return style;
}

std::optional<QTextBlockFormat>& copiedRuler()
{
    // While empty, pasteRuler does nothing.
    static std::optional<QTextBlockFormat> ruler;
    return ruler;
}

int tagOf(QObject* sender)
{
    // The tag is the sending QAction's data; any other sender, or data that is not an int, gives
    // 0, which no command handles.
    const auto* action = qobject_cast<QAction*>(sender);
    return action ? action->data().toInt() : 0;
}

qreal pointSizeOf(const QTextCharFormat& format)
{
    // Without a size of its own, the format falls back to the size of the font it builds.
    return format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize()
                                                          : format.font().pointSizeF();
}

// The look of what the text keeps: the spacing and the raised or lowered baseline.
void showSpacingAndBaseline(QTextCharFormat& format)
{
    if (format.hasProperty(RtfTextProperty::Expansion)) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        // Expansion is in twips, so dividing by 20 gives points: 40 twips becomes 2.0 pt of
        // absolute spacing.
        format.setFontLetterSpacing(format.intProperty(RtfTextProperty::Expansion) / 20.0);
    } else {
        // Both are cleared so the standard spacing returns rather than a leftover value.
        format.clearProperty(QTextFormat::FontLetterSpacing);
        format.clearProperty(QTextFormat::FontLetterSpacingType);
    }
    const qreal size = pointSizeOf(format);
    // The offset is kept in half-points, while Qt wants a percentage of the font size: 6
    // half-points is 3 pt, which on a 12 pt font gives 3 / 12 * 100 = 25%. The size check keeps
    // the division off zero.
    if (format.hasProperty(RtfTextProperty::BaselineOffset) && size > 0)
        format.setBaselineOffset(format.intProperty(RtfTextProperty::BaselineOffset) / 2.0 / size * 100.0);
    else
        format.clearProperty(QTextFormat::TextBaselineOffset);
}

} // namespace

FreeformFormatController::FreeformFormatController(EditorWindowController& editor) : m_editor(editor)
{
    using Self = FreeformFormatController;
    // Registers a command that takes no argument; the sender is ignored.
    const auto on = [this](const char* selector, void (Self::*command)()) {
        m_editor.registerAction(QString::fromLatin1(selector),
                                [this, command](QObject*) { (this->*command)(); });
    };
    on("orderFrontFontPanel:", &Self::orderFrontFontPanel);
    on("orderFrontColorPanel:", &Self::orderFrontColorPanel);
    on("underline:", &Self::underline);
    on("useStandardKerning:", &Self::useStandardKerning);
    on("turnOffKerning:", &Self::turnOffKerning);
    on("tightenKerning:", &Self::tightenKerning);
    on("loosenKerning:", &Self::loosenKerning);
    on("useStandardLigatures:", &Self::useStandardLigatures);
    on("turnOffLigatures:", &Self::turnOffLigatures);
    on("useAllLigatures:", &Self::useAllLigatures);
    on("unscript:", &Self::unscript);
    on("superscript:", &Self::superscript);
    on("subscript:", &Self::subscript);
    on("raiseBaseline:", &Self::raiseBaseline);
    on("lowerBaseline:", &Self::lowerBaseline);
    on("copyFont:", &Self::copyFont);
    on("pasteFont:", &Self::pasteFont);
    // Both paste selectors run the same paste, as do the ruler pair below.
    on("pasteFTAStyle:", &Self::pasteFont);
    on("copyRuler:", &Self::copyRuler);
    on("pasteRuler:", &Self::pasteRuler);
    on("pasteFTARuler:", &Self::pasteRuler);
    on("toggleFreeformRuler:", &Self::toggleFreeformRuler);
    // These two read their variant from the sending action's tag.
    m_editor.registerAction(QStringLiteral("addFontTrait:"),
                            [this](QObject* sender) { addFontTrait(tagOf(sender)); });
    m_editor.registerAction(QStringLiteral("modifyFont:"),
                            [this](QObject* sender) { modifyFont(tagOf(sender)); });
    for (const auto& [selector, alignment] :
         {std::pair{"alignLeft:", Qt::AlignLeft}, std::pair{"alignCenter:", Qt::AlignHCenter},
          std::pair{"alignJustified:", Qt::AlignJustify}, std::pair{"alignRight:", Qt::AlignRight}}) {
        // Copied out of the structured binding, because a lambda cannot capture a binding before
        // C++20.
        const Qt::Alignment chosen = alignment;
        m_editor.registerAction(QString::fromLatin1(selector), [this, chosen](QObject*) { align(chosen); });
    }
}

FreeformFormatController::~FreeformFormatController() = default;

bool FreeformFormatController::mayEdit() const
{
    return m_editor.textCommands().textAreaEditable();
}

QTextCharFormat FreeformFormatController::formatAtSelectionStart() const
{
    return FreeformTextEdits::formatAtSelectionStart(m_editor.freeformTextView());
}

void FreeformFormatController::changeCharacters(const std::function<void(QTextCharFormat&)>& change)
{
    // Every character change passes this check, so a read-only text area is left as it is.
    if (!mayEdit())
        return;
    FreeformTextView* view = m_editor.freeformTextView();
    const QTextCursor selection = view->textCursor();
    // With nothing selected, the change goes to the typing format, so the next characters typed
    // carry it.
    if (!selection.hasSelection()) {
        QTextCharFormat typing = view->currentCharFormat();
        change(typing);
        view->setCurrentCharFormat(typing);
        return;
    }
    // With a selection, each run is changed from its own format, so the parts that differ keep
    // their differences.
    FreeformTextEdits::changeCharacterFormats(selection, change);
}

void FreeformFormatController::orderFrontFontPanel()
{
    FreeformTextView* view = m_editor.freeformTextView();
    QFont shown = formatAtSelectionStart().font();
    // With no size in the text's own format, the panel shows the view's text font size.
    if (!formatAtSelectionStart().hasProperty(QTextFormat::FontPointSize))
        shown.setPointSizeF(view->textFont().pointSizeF());
    // The panel answers later, so the QPointer lets a callback that arrives after this controller
    // is gone do nothing.
    const QPointer<FreeformFormatController> self(this);
    Presenter::shared().showFontPanel(shown, m_editor.window(), [self](const QFont& font) {
        if (!self)
            return;
        // The family, size and traits picked; colours, underline and links stay.
        self->changeCharacters([&font](QTextCharFormat& format) {
            format.setFontFamilies(font.families().isEmpty() ? QStringList{font.family()}
                                                             : font.families());
            format.setFontPointSize(font.pointSizeF());
            format.setFontWeight(font.weight());
            format.setFontItalic(font.italic());
            // The size may have changed, and the baseline percentage depends on it.
            showSpacingAndBaseline(format);
        });
    });
}

void FreeformFormatController::orderFrontColorPanel()
{
    if (!mayEdit())
        return;
    const QTextCharFormat start = formatAtSelectionStart();
    // Text with no foreground of its own is shown as black.
    const QColor shown = start.hasProperty(QTextFormat::ForegroundBrush) ? start.foreground().color()
                                                                        : QColor(Qt::black);
    const std::optional<QColor> chosen = Presenter::shared().runColorPanel(shown, m_editor.window());
    // No colour chosen leaves the text as it was.
    if (!chosen)
        return;
    changeCharacters([&](QTextCharFormat& format) { format.setForeground(*chosen); });
}

void FreeformFormatController::addFontTrait(int trait)
{
    // Any trait other than these two is ignored.
    if (trait == BoldTrait)
        m_editor.textCommands().toggleBold();
    else if (trait == ItalicTrait)
        m_editor.textCommands().toggleItalic();
}

void FreeformFormatController::underline()
{
    // The whole selection takes the opposite of its first character's state, not run by run.
    const bool underlined = formatAtSelectionStart().fontUnderline();
    changeCharacters([underlined](QTextCharFormat& format) { format.setFontUnderline(!underlined); });
}

void FreeformFormatController::modifyFont(int action)
{
    const qreal step = action == SizeUpFontAction ? 1.0 : action == SizeDownFontAction ? -1.0 : 0.0;
    // Any action other than size up or size down is ignored.
    if (step == 0.0)
        return;
    changeCharacters([step](QTextCharFormat& format) {
        // The size never drops below 1 pt: a 1.5 pt run made smaller becomes max(1, 0.5) = 1.
        format.setFontPointSize(std::max<qreal>(1.0, pointSizeOf(format) + step));
        showSpacingAndBaseline(format);
    });
}

void FreeformFormatController::changeExpansion(
    const std::function<std::optional<int>(std::optional<int>)>& change, bool kerning)
{
    // The change maps the stored expansion, or nullopt when there is none, to a new one; nullopt
    // clears it. With kerning true the kerning property is cleared, otherwise kerning is switched
    // off.
    changeCharacters([&](QTextCharFormat& format) {
        std::optional<int> expansion;
        if (format.hasProperty(RtfTextProperty::Expansion))
            expansion = format.intProperty(RtfTextProperty::Expansion);
        expansion = change(expansion);
        if (expansion)
            format.setProperty(RtfTextProperty::Expansion, *expansion);
        else
            format.clearProperty(RtfTextProperty::Expansion);
        if (kerning)
            format.clearProperty(QTextFormat::FontKerning);
        else
            format.setFontKerning(false);
        showSpacingAndBaseline(format);
    });
}

void FreeformFormatController::useStandardKerning()
{
    // Standard means no expansion and no kerning setting of its own.
    changeExpansion([](std::optional<int>) { return std::nullopt; }, true);
}

void FreeformFormatController::turnOffKerning()
{
    // Off keeps an explicit expansion of 0 and turns kerning off.
    changeExpansion([](std::optional<int>) { return 0; }, false);
}

void FreeformFormatController::tightenKerning()
{
    // Unset counts as 0, so the first tighten stores -20 twips, one point closer.
    changeExpansion(
        [](std::optional<int> twips) { return stepped(twips.value_or(0), -KerningStep); }, true);
}

void FreeformFormatController::loosenKerning()
{
    changeExpansion(
        [](std::optional<int> twips) { return stepped(twips.value_or(0), KerningStep); }, true);
}

void FreeformFormatController::useStandardLigatures()
{
    changeCharacters([](QTextCharFormat& format) { format.clearProperty(RtfTextProperty::Ligature); });
}

void FreeformFormatController::turnOffLigatures()
{
    changeCharacters(
        [](QTextCharFormat& format) { format.setProperty(RtfTextProperty::Ligature, LigaturesNone); });
}

void FreeformFormatController::useAllLigatures()
{
    changeCharacters(
        [](QTextCharFormat& format) { format.setProperty(RtfTextProperty::Ligature, LigaturesAll); });
}

void FreeformFormatController::unscript()
{
    changeCharacters([](QTextCharFormat& format) {
        // Both the script alignment and the baseline shift go, and the spacing and baseline are
        // recomputed.
        format.clearProperty(QTextFormat::TextVerticalAlignment);
        format.clearProperty(RtfTextProperty::BaselineOffset);
        showSpacingAndBaseline(format);
    });
}

void FreeformFormatController::superscript()
{
    // One step up: subscript text comes back to the baseline.
    changeCharacters([](QTextCharFormat& format) {
        if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
            format.clearProperty(QTextFormat::TextVerticalAlignment);
        else
            format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    });
}

void FreeformFormatController::subscript()
{
    changeCharacters([](QTextCharFormat& format) {
        if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            format.clearProperty(QTextFormat::TextVerticalAlignment);
        else
            format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    });
}

void FreeformFormatController::changeBaseline(int halfPoints)
{
    changeCharacters([halfPoints](QTextCharFormat& format) {
        // intProperty gives 0 when the property is unset, so the first raise stores 2.
        const int offset = stepped(format.intProperty(RtfTextProperty::BaselineOffset), halfPoints);
        // Returning to 0 removes the property: a run raised once and lowered once carries no
        // offset.
        if (offset == 0)
            format.clearProperty(RtfTextProperty::BaselineOffset);
        else
            format.setProperty(RtfTextProperty::BaselineOffset, offset);
        showSpacingAndBaseline(format);
    });
}

void FreeformFormatController::raiseBaseline()
{
    changeBaseline(BaselineStep);
}

void FreeformFormatController::lowerBaseline()
{
    changeBaseline(-BaselineStep);
}

void FreeformFormatController::align(Qt::Alignment alignment)
{
    if (!mayEdit())
        return;
    // A fresh format holding only the alignment, merged, leaves the other paragraph settings of
    // each block the cursor touches.
    QTextBlockFormat format;
    format.setAlignment(alignment);
    m_editor.freeformTextView()->textCursor().mergeBlockFormat(format);
}

void FreeformFormatController::copyFont()
{
    QTextCharFormat style = formatAtSelectionStart();
    // The style, not what the text is: no link and no picture go with it.
    for (const int property : {int(QTextFormat::IsAnchor), int(QTextFormat::AnchorHref),
                               int(QTextFormat::ObjectType), int(QTextFormat::ImageName),
                               int(QTextFormat::ImageWidth), int(QTextFormat::ImageHeight),
                               int(RtfTextProperty::AttachmentFileName),
                               int(RtfTextProperty::AttachmentContents)})
        style.clearProperty(property);
    copiedStyle() = style;
}

void FreeformFormatController::pasteFont()
{
    if (!copiedStyle())
        return;
    // A copy is taken, so a copyFont during the change cannot alter it.
    const QTextCharFormat style = *copiedStyle();
    changeCharacters([&style](QTextCharFormat& format) {
        // Every attribute of the style replaces the text's own; links stay.
        const bool anchor = format.isAnchor();
        const QString href = format.anchorHref();
        // A picture keeps its image properties, with the style merged over them; other text takes
        // the style whole.
        if (format.isImageFormat()) {
            QTextImageFormat picture = format.toImageFormat();
            picture.merge(style);
            format = picture;
        } else {
            format = style;
        }
        // The link noted before the replacement is put back.
        if (anchor) {
            format.setAnchor(true);
            format.setAnchorHref(href);
        }
    });
}

void FreeformFormatController::copyRuler()
{
    QTextBlockFormat ruler = m_editor.freeformTextView()->textCursor().blockFormat();
    // The object index is dropped, so pasted paragraphs do not take on the copied block's object
    // index.
    ruler.clearProperty(QTextFormat::ObjectIndex);
    copiedRuler() = ruler;
}

void FreeformFormatController::pasteRuler()
{
    if (!copiedRuler() || !mayEdit())
        return;
    const QTextBlockFormat ruler = *copiedRuler();
    // The copied format replaces each paragraph's format whole.
    FreeformTextEdits::changeParagraphFormats(m_editor.freeformTextView()->textCursor(),
                                              [&ruler](QTextBlockFormat& format) { format = ruler; });
}

FreeformRuler* FreeformFormatController::ruler() const
{
    return m_ruler.data();
}

void FreeformFormatController::toggleFreeformRuler()
{
    FreeformTextView* view = m_editor.freeformTextView();
    // If the text view has the focus, the ruler is toggled where it is.
    if (view->hasFocus()) {
        toggleRuler();
        return;
    }
    // Otherwise the text is activated for the toggle, and then the find box is activated.
    m_editor.activateFreeformText();
    toggleRuler();
    m_editor.activateFindBox();
}

void FreeformFormatController::toggleRuler()
{
    FreeformTextView* view = m_editor.freeformTextView();
    // The ruler is made on the first toggle, as a child of the view, and starts hidden, so this
    // first call shows it.
    if (!m_ruler) {
        m_ruler = new FreeformRuler(view, [this] { return mayEdit(); }, view);
        // The view's resizes reach eventFilter, which keeps the ruler's width matching the view.
        view->installEventFilter(this);
        m_ruler->hide();
    }
    const bool show = m_ruler->isHidden();
    m_ruler->setVisible(show);
    // The top margin leaves room for the ruler, so the text does not lie beneath it.
    view->setTopMargin(show ? m_ruler->sizeHint().height() : 0);
    placeRuler();
}

void FreeformFormatController::placeRuler()
{
    if (!m_ruler)
        return;
    FreeformTextView* view = m_editor.freeformTextView();
    const int frame = view->frameWidth();
    // The ruler sits inside the view's frame, across its whole inner width, at its preferred
    // height.
    m_ruler->setGeometry(frame, frame, view->width() - 2 * frame, m_ruler->sizeHint().height());
}

bool FreeformFormatController::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && watched == m_editor.freeformTextView())
        placeRuler();
    // The event always goes on to the view.
    return QObject::eventFilter(watched, event);
}
