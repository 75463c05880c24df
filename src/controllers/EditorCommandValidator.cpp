/*
 * Decides whether an editor command, named by its selector string, is enabled for one snapshot of
 * the window's state. Fixed sets of selector names, each built once on first use, switch whole
 * groups off in a given mode, and while syncing or transferring only a short list of selectors
 * passes. A table built the same way maps some selectors to a predicate over the state.
 * validateAction applies the sets first, then the table, and a selector that neither rejects is
 * enabled; nothing else is kept between calls.
 */
#include "EditorCommandValidator.h"

#include <QSet>

namespace {

using Selectors = QSet<QString>;

// Names are plain ASCII selectors, so Latin-1 conversion keeps them exact; a name listed twice
// collapses to one entry in the set.
Selectors selectors(std::initializer_list<const char*> names)
{
    Selectors set;
    for (const char* name : names)
        set.insert(QString::fromLatin1(name));
    return set;
}

// Off while the window edits the records a template cannot print.
const Selectors& offWhileEditingNonPrintableRecords()
{
    // Built on the first call only, and every later call returns the same set. Being listed here
    // only ever disables: a selector that passes this check still faces the later ones, so
    // exportAsCSV: also needs state.fieldCount > 0 from its rule.
    static const Selectors set = selectors({"addRecord:",
                                            "addRecordWithPaste:",
                                            "deleteRecord:",
                                            "deleteRecordWithToggle:",
                                            "deleteRecordWithoutWarning:",
                                            "deselectCurrentRecord:",
                                            "deleteAllSelectedRecords:",
                                            "duplicateCurrentRecord:",
                                            "editDatafileSettings:",
                                            "exportAsNorva2Datafile:",
                                            "exportAsCSV:",
                                            "exportAsTabDelimited:",
                                            "exportAsTextFile:",
                                            "fillEmptyFields:",
                                            "replaceFieldContents:",
                                            "goToRecordNumber:",
                                            "grabURL:",
                                            "grabURLPastePlainText:",
                                            "grabURLWithToggle:",
                                            "grabURLWithoutPaste:",
                                            "grabURLWithPaste:",
                                            "grabURLWithPasteboard:",
                                            "makeThisTheFirstRecord:",
                                            "makeThisTheLastRecord:",
                                            "mergeDatafiles:",
                                            "modifyFields:",
                                            "printSingleEnvelopeOrLabel:",
                                            "printSingleEnvelopeOrLabelFromClipboard:",
                                            "printTestSheet:",
                                            "removeDuplicateRecords:",
                                            "revertToPreviousSelection:",
                                            "saveDocumentAs:",
                                            "selectAllRecords:",
                                            "selectFromOmitted:",
                                            "selectRecords:",
                                            "setCurrentTextFont:",
                                            "setVisible:",
                                            "sortDatafile:",
                                            "customizeToolbar:",
                                            "toggleToolbarStyle:",
                                            "startMultiFileFind:",
                                            "switchToOmitted:"});
    return set;
}

// Off in a clone window, which never changes the datafile.
const Selectors& offInAClone()
{
    // Some entries also have a rule of their own, such as openCloneWindow: and findNextInClone:;
    // in a clone this set rejects them before their rule is read.
    static const Selectors set = selectors({"activateLinks:",
                                            "addFieldWithContent:",
                                            "addRecord:",
                                            "addRecordWithPaste:",
                                            "addRecordWithPasteAsPlainText:",
                                            "addRecordWithToggle:",
                                            "createLinksForAllTelephoneNumbers:",
                                            "deleteRecord:",
                                            "deleteRecordWithToggle:",
                                            "deleteRecordWithoutWarning:",
                                            "deselectCurrentRecord:",
                                            "deleteAllSelectedRecords:",
                                            "duplicateCurrentRecord:",
                                            "editDatafileSettings:",
                                            "exportAsNorva2Datafile:",
                                            "exportAsCSV:",
                                            "exportAsTabDelimited:",
                                            "exportAsTextFile:",
                                            "fillEmptyFields:",
                                            "replaceFieldContents:",
                                            "findNextInClone:",
                                            "grabURL:",
                                            "grabURLPastePlainText:",
                                            "grabURLWithToggle:",
                                            "grabURLWithoutPaste:",
                                            "grabURLWithPaste:",
                                            "grabURLWithPasteboard:",
                                            "importTextFileAsRecord:",
                                            "insertDateTime:",
                                            "insertFileLink:",
                                            "makeThisTheFirstRecord:",
                                            "makeThisTheLastRecord:",
                                            "mergeDatafiles:",
                                            "modifyFields:",
                                            "moveAfterRecordNumber:",
                                            "moveAllFreeformTextIntoFields:",
                                            "moveCurrentFreeformTextIntoFields:",
                                            "openCloneWindow:",
                                            "orderFrontColorPanel:",
                                            "orderFrontFontPanel:",
                                            "orderFrontLinkPanel:",
                                            "orderFrontListPanel:",
                                            "orderFrontSpacingPanel:",
                                            "orderFrontTablePanel:",
                                            "paste:",
                                            "pastePlainText:",
                                            "pasteAsPlainText:",
                                            "pasteFTAStyle:",
                                            "printSingleEnvelopeOrLabel:",
                                            "printSingleEnvelopeOrLabelFromClipboard:",
                                            "printTestSheet:",
                                            "removeBlankLines:",
                                            "removeDuplicateRecords:",
                                            "removeSyncID:",
                                            "saveAsNewSyncFile:",
                                            "selectAllRecords:",
                                            "selectFromOmitted:",
                                            "selectRecords:",
                                            "setCurrentTextFont:",
                                            "setVisible:",
                                            "sortDatafile:",
                                            "splitDatafile:",
                                            "startMultiFileFind:",
                                            "switchToOmitted:",
                                            "synchronizeDatafiles:",
                                            "toggleHighlighter:",
                                            "totalFieldContents:",
                                            "transferFieldContents:"});
    return set;
}

// Formatting that needs the Freeform Text Area's focus.
const Selectors& textFormatting()
{
    // Checked only against freeformTextAreaActive. A selector here that also sits in richTextOnly,
    // such as alignLeft:, is off when either check fails.
    static const Selectors set = selectors(
        {"orderFrontFontPanel:", "orderFrontSpacingPanel:", "addFontTrait:", "underline:",
         "modifyFont:", "useAllLigatures:", "useStandardLigatures:", "useStandardKerning:",
         "turnOffKerning:", "turnOffLigatures:", "tightenKerning:", "loosenKerning:", "unscript:",
         "superscript:", "subscript:", "raiseBaseline:", "lowerBaseline:", "pasteFTAStyle:",
         "pasteFTARuler:", "alignLeft:", "alignCenter:", "alignJustified:", "toggleBold:",
         "toggleItalic:", "alignRight:", "copyFont:", "pasteFont:", "copyRuler:", "pasteRuler:"});
    return set;
}

// Rich text a mobile datafile cannot keep.
const Selectors& richTextOnly()
{
    // Checked only when state.isMobile is set, after the focus check, so on a mobile datafile
    // these stay off even with the Freeform Text Area focused.
    static const Selectors set = selectors(
        {"orderFrontFontPanel:", "orderFrontSpacingPanel:", "orderFrontLinkPanel:",
         "orderFrontListPanel:", "orderFrontTablePanel:", "addFontTrait:", "underline:",
         "modifyFont:", "toggleFreeformRuler:", "changeCurrentRecordToDefaultFont:",
         "changeAllToDefaultFont:", "useAllLigatures:", "useStandardLigatures:",
         "useStandardKerning:", "turnOffKerning:", "turnOffLigatures:", "tightenKerning:",
         "loosenKerning:", "unscript:", "superscript:", "subscript:", "raiseBaseline:",
         "lowerBaseline:", "pasteFTAStyle:", "pasteFTARuler:", "alignLeft:", "alignCenter:",
         "alignJustified:", "toggleBold:", "toggleItalic:", "alignRight:"});
    return set;
}

using Rule = bool (*)(const EditorCommandState&);

bool hasFields(const EditorCommandState& state)
{
    // A datafile with zero fields disables every command given this rule.
    return state.fieldCount > 0;
}

bool allSelected(const EditorCommandState& state)
{
    // For example, with 5 records in the catalog and 5 shown this is true; with 3 of 5 shown it is
    // false.
    return state.selectedCount == state.catalogCount;
}

const QHash<QString, Rule>& commandRules()
{
    // The lambda runs once, at the first call, and its table becomes the static. Each rule lambda
    // captures nothing, which lets it convert to the plain function pointer Rule. QHash::insert
    // replaces an existing entry, so a selector passed to add twice keeps only its later rule.
    static const QHash<QString, Rule> rules = [] {
        QHash<QString, Rule> table;
        // Captures the table being filled by reference; it is only used inside this initializer.
        const auto add = [&](std::initializer_list<const char*> names, Rule rule) {
            for (const char* name : names)
                table.insert(QString::fromLatin1(name), rule);
        };
        add({"save:"}, [](const EditorCommandState& s) { return s.canSaveChanges; });
        add({"deactivateFieldLink:"}, [](const EditorCommandState& s) { return s.tableViewActive; });
        add({"removeLink:"}, [](const EditorCommandState& s) {
            return s.freeformTextAreaActive && !s.textSelectionEmpty;
        });
        // Both flags must hold: field wrapping on and basic mode.
        add({"updateLineWrapping:"},
            [](const EditorCommandState& s) { return s.fieldWrapping && s.basicMode; });
        add({"exportAsFreeformDatafile:", "printAllListViewRecords:", "switchView:", "exportAsCSV:",
             "exportAsTabDelimited:", "fillEmptyFields:", "replaceFieldContents:",
             "copyRecordWithFieldNames:", "moveAllFreeformTextIntoFields:",
             "moveCurrentFreeformTextIntoFields:", "totalFieldContents:", "transferFieldContents:"},
            hasFields);
        // The find box must hold text and the document must have fewer than 2 windows; in a clone
        // the clone set has already switched it off.
        add({"findNextInClone:"},
            [](const EditorCommandState& s) { return s.findBoxHasText && s.windowCount < 2; });
        // The last record can never be deleted.
        add({"deleteRecord:", "deleteRecordWithToggle:", "deleteRecordWithoutWarning:"},
            [](const EditorCommandState& s) { return s.catalogCount >= 2; });
        // These need some record left out of the shown set: with 5 of 5 shown, selecting all or
        // switching to the omitted records has nothing to act on.
        add({"deleteAllSelectedRecords:", "selectAllRecords:", "switchToOmitted:",
             "selectFromOmitted:"},
            [](const EditorCommandState& s) { return !allSelected(s); });
        // The reverse of the rule above: reordering records is allowed only while every record is
        // shown.
        add({"moveAfterRecordNumber:", "makeThisTheFirstRecord:", "makeThisTheLastRecord:"},
            allSelected);
        // The historyCount guard means a history of 0 or 1 entries enables neither direction. With
        // 3 entries, position 0 disables going back.
        add({"goBackOneRecord:"}, [](const EditorCommandState& s) {
            return s.historyCount >= 2 && s.historyPosition != 0;
        });
        // With 3 entries the last position is 2, so at position 2 the test 2 < 2 fails and going
        // forward is off; at position 1 both directions are on.
        add({"goForwardOneRecord:"}, [](const EditorCommandState& s) {
            return s.historyCount >= 2 && s.historyPosition < s.historyCount - 1;
        });
        // Enabled only while findEntryStyle is zero; any other value disables it.
        add({"insertAmpersand:"}, [](const EditorCommandState& s) { return s.findEntryStyle == 0; });
        add({"insertFileLink:"}, [](const EditorCommandState& s) {
            // Off on a mobile datafile and while the find box has the focus; otherwise it needs
            // the Freeform Text Area focused or at least one field.
            return !s.isMobile && !s.findBoxActive && (s.freeformTextAreaActive || s.fieldCount > 0);
        });
        // These two pairs split on hasSyncID, so for any state at most one side of them is
        // enabled.
        add({"addFieldWithContent:", "moveTextElements:"},
            [](const EditorCommandState& s) { return !s.hasSyncID; });
        add({"synchronizeDatafiles:", "removeSyncID:"},
            [](const EditorCommandState& s) { return s.hasSyncID; });
        add({"pastePlainText:"}, [](const EditorCommandState& s) { return s.pasteboardHasText; });
        // Only while the document has a single window; a clone window is already refused by the
        // clone set.
        add({"openCloneWindow:"}, [](const EditorCommandState& s) { return s.windowCount < 2; });
        // Omitting the only shown record would leave nothing to show (and nothing to print).
        add({"deselectCurrentRecord:"}, [](const EditorCommandState& s) { return s.selectedCount >= 2; });
        return table;
    }();
    return rules;
}

} // namespace

// Each early return below is a rejection, except in the syncing and transferring branches, which
// return the final answer directly. The order of these steps fixes which state wins when several
// flags are set at once.
bool EditorCommandValidator::validateAction(const QString& selector, const EditorCommandState& state)
{
    if (state.editingNonPrintableRecords && offWhileEditingNonPrintableRecords().contains(selector))
        return false;
    if (state.isClone && offInAClone().contains(selector))
        return false;
    // While syncing, no later check runs and only these three selectors pass. Because this comes
    // before the transferring check, a window that is both syncing and transferring also loses
    // performClose:.
    if (state.nowSyncing)
        return selector == QLatin1String("copy:") || selector == QLatin1String("terminate:") ||
               selector == QLatin1String("quit:");
    // Like syncing, this returns without reading the rule table, and performClose: is the one
    // selector added.
    if (state.transferring)
        return selector == QLatin1String("copy:") || selector == QLatin1String("terminate:") ||
               selector == QLatin1String("quit:") || selector == QLatin1String("performClose:");
    // Reached only when not syncing or transferring, so the whitelisted selectors above never meet
    // this check.
    if (!state.freeformTextAreaActive && textFormatting().contains(selector))
        return false;
    if (state.isMobile && richTextOnly().contains(selector))
        return false;
    // The hash is looked up once and the iterator reused, so the rule table is searched a single
    // time per call.
    const auto rule = commandRules().constFind(selector);
    // A selector with no rule is enabled. For example, copy: outside a sync or transfer passes
    // every set and has no entry here, so it returns true.
    return rule == commandRules().cend() || (*rule)(state);
}
