/*
 * Holds a toolbar item's settings, keeping the label, tool tip, icon and enabled state on one
 * QAction that the item owns. Setters that change what is shown emit appearanceChanged, and those
 * that change what is triggered emit actionChanged, so whatever displays the item can rebuild it
 * from the getters. Subitems become the item's children.
 */
#include "ToolbarItem.h"

#include "KeyEquivalents.h"

#include <QAction>
#include <QWidget>

// The standard identifiers are the repeatable ones plus the fonts, colours and customize items.
bool ToolbarItem::isStandardItemIdentifier(const QString& identifier)
{
    return isRepeatableItemIdentifier(identifier) || identifier == ShowFontsItemIdentifier ||
           identifier == ShowColorsItemIdentifier || identifier == CustomizeToolbarItemIdentifier;
}

bool ToolbarItem::isRepeatableItemIdentifier(const QString& identifier)
{
    return identifier == SeparatorItemIdentifier || identifier == SpaceItemIdentifier ||
           identifier == FlexibleSpaceItemIdentifier;
}

ToolbarItem::ToolbarItem(const QString& itemIdentifier, QObject* parent)
    : QObject(parent), m_itemIdentifier(itemIdentifier), m_buttonAction(new QAction(this))
{
}

ToolbarItem::~ToolbarItem() = default;

void ToolbarItem::setLabel(const QString& label)
{
    m_label = label;
    // A label has no mnemonics: "Default Font & Ruler" shows its ampersand.
    m_buttonAction->setText(QString(label).replace(u'&', QStringLiteral("&&")));
    Q_EMIT appearanceChanged();
}

void ToolbarItem::setPaletteLabel(const QString& paletteLabel)
{
    // Only stored; no signal is emitted for it.
    m_paletteLabel = paletteLabel;
}

QString ToolbarItem::toolTip() const
{
    // Empty until setToolTip is called.
    return m_buttonAction->property("itemToolTip").toString();
}

void ToolbarItem::setToolTip(const QString& toolTip)
{
    // The system's texts name keys as another desktop does.
    const QString shown = KeyEquivalents::nativeKeyNames(toolTip);
    // QAction answers its text when it has no tool tip; the item keeps what it was given.
    m_buttonAction->setProperty("itemToolTip", shown);
    m_buttonAction->setToolTip(shown);
}

QIcon ToolbarItem::image() const
{
    return m_buttonAction->icon();
}

void ToolbarItem::setImage(const QIcon& image)
{
    m_buttonAction->setIcon(image);
}

bool ToolbarItem::isEnabled() const
{
    return m_buttonAction->isEnabled();
}

void ToolbarItem::setEnabled(bool enabled)
{
    m_buttonAction->setEnabled(enabled);
}

void ToolbarItem::setTarget(Responder* target)
{
    m_target = target;
    Q_EMIT actionChanged();
}

void ToolbarItem::setAction(const QString& selector)
{
    m_action = selector;
    Q_EMIT actionChanged();
}

QWidget* ToolbarItem::view() const
{
    return m_view;
}

QAction* ToolbarItem::menuFormRepresentation() const
{
    return m_menuFormRepresentation;
}

void ToolbarItem::setView(QWidget* view)
{
    m_view = view;
    Q_EMIT appearanceChanged();
}

void ToolbarItem::setMinSize(const QSizeF& size)
{
    m_minSize = size;
    Q_EMIT appearanceChanged();
}

void ToolbarItem::setMaxSize(const QSizeF& size)
{
    m_maxSize = size;
    Q_EMIT appearanceChanged();
}

void ToolbarItem::setMenuFormRepresentation(QAction* menuItem)
{
    m_menuFormRepresentation = menuItem;
    Q_EMIT appearanceChanged();
}

void ToolbarItem::setSubitems(const QList<ToolbarItem*>& subitems)
{
    // Old subitems missing from the new list are deleted, and those passed again are kept.
    for (ToolbarItem* old : std::as_const(m_subitems)) {
        if (!subitems.contains(old))
            delete old;
    }
    m_subitems = subitems;
    for (ToolbarItem* subitem : subitems)
        subitem->setParent(this);
    Q_EMIT appearanceChanged();
}
