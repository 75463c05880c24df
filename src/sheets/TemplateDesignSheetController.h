#pragma once

#include "ActionBinding.h"
#include "GraphicList.h"
#include "VKSheetController.h"

#include <QSizeF>
#include <QUrl>
#include <QStringList>

#include <memory>
#include <optional>

class DesignToolPaletteController;
class EditorWindowController;
class MutableDesignView;
class QAction;
class RulerScrollView;
class TemplateSettingsData;
class UndoManager;

// Edit Design: a sheet over a template's page window holding the design canvas at the
// label's or envelope's size, with the tool palette attached. It edits copies of the
// design; the caller takes them as the new design on OK. The sheet's own menu bar carries
// Undo and Redo and the canvas's Edit and Arrange commands, since the page window's menus
// are out of reach while the sheet is up.
class TemplateDesignSheetController : public VKSheetController {
    Q_OBJECT

public:
    TemplateDesignSheetController();
    ~TemplateDesignSheetController() override;

    // The sheet of that window; nullptr for any other.
    static TemplateDesignSheetController* sheetForWindow(const QWidget* window);

    // The editor of the template's datafile gives the field names; none without one.
    void beginSheetWithSettings(std::shared_ptr<TemplateSettingsData> settings,
                                const GraphicList& graphics,
                                EditorWindowController* editorWindowController,
                                QWidget* docWindow, DidEndCallback didEnd);

    bool prepare() override;
    void okay(QObject* sender = nullptr) override;
    void cancel(QObject* sender = nullptr) override;
    void help(QObject* sender = nullptr) override;

    // The label's or envelope's size with a margin of 9 points around it: the scroll
    // view's, for its bars and rulers.
    QSizeF designSize() const;
    // The canvas: the label or envelope itself, in points.
    QRectF labelRect() const;
    // Brings graphics lying off the canvas back onto it.
    void forceElementFit();
    void selectedDesignToolDidChange();
    void showTools();
    void invalidateGraphic(const std::shared_ptr<Graphic>& graphic);
    bool hasAddressGraphic() const;
    bool hasFieldGraphic() const;
    bool hasAssociatedDatafile() const { return m_hasAssociatedDatafile; }

    MutableDesignView* designView() const { return m_designView; }
    RulerScrollView* designScrollView() const { return m_scrollView; }
    const std::optional<QStringList>& fieldNames() const { return m_fieldNames; }
    void setFieldNames(std::optional<QStringList> names) { m_fieldNames = std::move(names); }
    const std::shared_ptr<TemplateSettingsData>& templateSettings() const { return m_templateSettings; }
    void setTemplateSettings(std::shared_ptr<TemplateSettingsData> settings)
    {
        m_templateSettings = std::move(settings);
    }
    // The design being edited; the canvas shows the same list.
    const std::shared_ptr<GraphicList>& graphics() const { return m_graphics; }
    // Copies of the graphics, shown by the canvas; none lets them go.
    void setGraphics(const std::optional<GraphicList>& graphics);
    DesignToolPaletteController* toolPaletteController() const { return m_toolPaletteController; }
    void setToolPaletteController(DesignToolPaletteController* palette)
    {
        m_toolPaletteController = palette;
    }
    UndoManager* undoManager() const { return m_undoManager.get(); }
    QAction* undoItem() const { return m_undoItem; }
    QAction* redoItem() const { return m_redoItem; }
    // What ties the menu bar's command items to the canvas.
    const ActionBinding& menuBinding() const { return m_menuBinding; }

protected:
    QString nibName() const override { return QStringLiteral("TemplateDesignSheet"); }
    void buildInterface(QDialog* window) override;

private:
    // Whether the sheet may end now; a font sheet of the palette keeps it up.
    bool mayEnd();
    void detachPalette();
    // The design leaves the canvas with the sheet.
    void releaseDesign();
    void validateUndoItems();
    void undo();
    void redo();

    std::shared_ptr<TemplateSettingsData> m_templateSettings;
    std::shared_ptr<GraphicList> m_graphics;
    DesignToolPaletteController* m_toolPaletteController = nullptr;
    std::optional<QStringList> m_fieldNames;
    bool m_hasAssociatedDatafile = false;
    // The datafile whose records the template's window shows, whether or not the template
    // still names it.
    QUrl m_shownDatafileURL;
    QPointer<QWidget> m_docWindow;
    std::unique_ptr<UndoManager> m_undoManager;
    MutableDesignView* m_designView = nullptr;
    RulerScrollView* m_scrollView = nullptr;
    QAction* m_undoItem = nullptr;
    QAction* m_redoItem = nullptr;
    // The menus' commands go to the canvas, wherever the focus is in the sheet.
    ActionBinding m_menuBinding;
};
