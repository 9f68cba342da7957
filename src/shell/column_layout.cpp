/*
 * Reads and writes the layout of a window and its widgets in the IniFile at ColWidthIniPath(),
 * under one section per window. Apply and Save walk the form's own named child widgets, send each
 * data grid, string grid, list view or flow panel to its helper, then handle action short cuts;
 * Save writes the file once at the end. Every key is the widget's object name plus a suffix, so a
 * renamed widget no longer finds its stored values. The colour, font-style and alignment numbers
 * are shared by both directions. InstallGridMenus separately builds right-click menus for grids
 * and list views and re-captions them when the language changes.
 */
#include "shell/column_layout.h"

#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/texts.h"
#include "language/language.h"
#include "shell/column_property_dialog.h"
#include "shell/dbgrid_h.h"
#include "shell/imp_stringgrid.h"
#include "shell/multilanguage.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QHeaderView>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>

namespace layout {

int ColorNumber(const QColor& color)
{
    // Example: red 10, green 20, blue 30 gives 10 + 5120 + 1966080 = 1971210. An invalid colour is
    // stored as 0, the same number as black.
    return color.isValid() ? color.red() + color.green() * 256 + color.blue() * 65536 : 0;
}

QColor ColorFromNumber(int number)
{
    // Callers test the result with isValid(), so an invalid colour leaves their own colour in
    // place.
    if (number < 0)
        return QColor();
    // Example: 1971210 gives 1971210 & 0xFF = 10, then 20 from bits 8 to 15 and 30 from bits 16 to
    // 23.
    return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

int FontStyleNumber(const QFont& font)
{
    // Example: an italic, underlined font gives 1 + 4 = 5.
    return (font.italic() ? 1 : 0) + (font.bold() ? 2 : 0) + (font.underline() ? 4 : 0) + (font.strikeOut() ? 8 : 0);
}

void SetFontStyle(QFont& font, int style)
{
    // Every flag is set or cleared, so a stored style replaces the base font's style completely; 5
    // sets italic and underline and clears bold and strike-out.
    font.setItalic(style & 1);
    font.setBold(style & 2);
    font.setUnderline(style & 4);
    font.setStrikeOut(style & 8);
}

int AlignmentNumber(Qt::Alignment alignment)
{
    // Right is tested before centre, so a value carrying both gives 1; justify and the vertical
    // bits are ignored and give 0.
    if (alignment & Qt::AlignRight)
        return 1;
    if (alignment & Qt::AlignHCenter)
        return 2;
    return 0;
}

Qt::Alignment AlignmentFromNumber(int number)
{
    // Vertical centring is always added; any number other than 1 and 2, such as 3, falls back to
    // left.
    switch (number) {
    case 1:
        return Qt::AlignRight | Qt::AlignVCenter;
    case 2:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

bool IsFlowPanel(const QWidget* widget)
{
    // A widget without the property gives an invalid QVariant, which converts to false.
    return widget->property("flowPanel").toBool();
}

namespace {

// A font stored under prefix + ".Font.Name" / ".Size" / ".Style" / ".Color" / ".Charset".
struct StoredFont {
    // Starts as the base font and keeps whatever parts are not stored.
    QFont font;
    QColor color;
    // True when a name, a size or a style was stored; a stored colour does not set it.
    bool any = false;
};

StoredFont readFont(const IniFile& ini, const QString& section, const QString& prefix, const QFont& base, bool withColor)
{
    StoredFont f{base, QColor(), false};
    const QString name = ini.readString(section, prefix + QStringLiteral(".Font.Name"), QString());
    if (!name.isEmpty()) {
        f.font.setFamily(name);
        f.any = true;
    }
    // A missing, zero or negative size leaves the base size.
    const int size = ini.readInteger(section, prefix + QStringLiteral(".Font.Size"), 0);
    if (size > 0) {
        f.font.setPointSize(size);
        f.any = true;
    }
    // Existence is tested because 0 is a real style (plain) and cannot double as the "missing"
    // default.
    if (ini.valueExists(section, prefix + QStringLiteral(".Font.Style"))) {
        SetFontStyle(f.font, ini.readInteger(section, prefix + QStringLiteral(".Font.Style"), 0));
        f.any = true;
    }
    // Without the key the colour stays invalid; a stored -1 also gives an invalid colour.
    if (withColor && ini.valueExists(section, prefix + QStringLiteral(".Font.Color")))
        f.color = ColorFromNumber(ini.readInteger(section, prefix + QStringLiteral(".Font.Color"), -1));
    return f;
}

void writeFont(IniFile& ini, const QString& section, const QString& prefix, const QFont& font, const QColor& color,
               bool withColor)
{
    // The charset is always written as 1 and readFont never reads it back.
    ini.writeInteger(section, prefix + QStringLiteral(".Font.Charset"), 1);
    if (withColor)
        ini.writeInteger(section, prefix + QStringLiteral(".Font.Color"), color.isValid() ? ColorNumber(color) : 0);
    // pointSize() is -1 for a font sized in pixels, so 9 is written instead.
    ini.writeInteger(section, prefix + QStringLiteral(".Font.Size"), font.pointSize() > 0 ? font.pointSize() : 9);
    ini.writeString(section, prefix + QStringLiteral(".Font.Name"), font.family());
    ini.writeInteger(section, prefix + QStringLiteral(".Font.Style"), FontStyleNumber(font));
}

bool stored(const IniFile& ini, const QString& section, const QString& key)
{
    return ini.valueExists(section, key);
}

// --- window

void applyWindow(QWidget* form, const QString& section, const IniFile& ini, const QSize& designSize)
{
    // A maximized window returns before the stored size is read, and no minimum size is applied.
    if (ini.readBool(section, QStringLiteral("isMaximized"), false)) {
        form->setWindowState(form->windowState() | Qt::WindowMaximized);
        return;
    }
    // A missing size reads as 0, so the design size wins in the resize below.
    const int width = ini.readInteger(section, QStringLiteral("Width"), 0);
    const int height = ini.readInteger(section, QStringLiteral("Height"), 0);
    // A stored size smaller than the design size never shrinks the window below it.
    form->resize(std::max(width, designSize.width()), std::max(height, designSize.height()));
}

void saveWindow(QWidget* form, const QString& section, IniFile& ini, const QSize& designSize)
{
    // While maximized, Width and Height are not written, so the last normal size stays in the
    // file.
    const bool maximized = form->windowState() & Qt::WindowMaximized;
    ini.writeBool(section, QStringLiteral("isMaximized"), maximized);
    if (!maximized) {
        ini.writeInteger(section, QStringLiteral("Width"), std::max(form->width(), designSize.width()));
        ini.writeInteger(section, QStringLiteral("Height"), std::max(form->height(), designSize.height()));
    }
}

// --- list views

void applyListView(QTreeWidget* list, const QString& section, const IniFile& ini)
{
    // Columns without a stored width keep their design width and visibility.
    for (int i = 0; i < list->columnCount(); ++i) {
        const QString key = list->objectName() + QStringLiteral(".Columns[%1].Width").arg(i);
        if (!stored(ini, section, key))
            continue;
        // A stored width of 0 or less hides the column; a positive width shows it at that width.
        const int width = ini.readInteger(section, key, 100);
        list->setColumnHidden(i, width <= 0);
        if (width > 0)
            list->setColumnWidth(i, width);
    }
}

void saveListView(QTreeWidget* list, const QString& section, IniFile& ini)
{
    // A hidden column is written as 0, which applyListView reads back as hidden.
    for (int i = 0; i < list->columnCount(); ++i)
        ini.writeInteger(section, list->objectName() + QStringLiteral(".Columns[%1].Width").arg(i),
                         list->isColumnHidden(i) ? 0 : list->columnWidth(i));
}

// --- flow panels

QList<QWidget*> panelsOf(QWidget* flow)
{
    // Only named widgets placed directly in the box layout count as panels; spacers, nested
    // layouts and unnamed widgets are skipped.
    QList<QWidget*> panels;
    if (auto* box = qobject_cast<QBoxLayout*>(flow->layout())) {
        for (int i = 0; i < box->count(); ++i)
            if (QWidget* w = box->itemAt(i)->widget(); w && !w->objectName().isEmpty())
                panels.append(w);
    }
    return panels;
}

void applyFlowPanel(QWidget* flow, const QString& section, const IniFile& ini)
{
    // A flow panel without a box layout keeps its design order.
    auto* box = qobject_cast<QBoxLayout*>(flow->layout());
    if (!box)
        return;
    QList<QWidget*> panels = panelsOf(flow);
    // Visibility is changed only for panels with a stored value.
    for (QWidget* p : panels)
        if (stored(ini, section, p->objectName() + QStringLiteral(".Visible")))
            p->setVisible(ini.readBool(section, p->objectName() + QStringLiteral(".Visible"), true));
    // Panels are ordered by their stored TabOrder; stable_sort keeps equal keys in their current
    // order. Example: A=2, B=0, C=1 gives B, C, A.
    std::stable_sort(panels.begin(), panels.end(), [&](QWidget* a, QWidget* b) {
        return ini.readInteger(section, a->objectName() + QStringLiteral(".TabOrder"), int(panels.indexOf(a)))
               < ini.readInteger(section, b->objectName() + QStringLiteral(".TabOrder"), int(panels.indexOf(b)));
    });
    // Taking each panel out and inserting it at index i leaves panel i at layout position i.
    for (int i = 0; i < panels.size(); ++i) {
        box->removeWidget(panels[i]);
        box->insertWidget(i, panels[i]);
    }
}

void saveFlowPanel(QWidget* flow, const QString& section, IniFile& ini)
{
    const QList<QWidget*> panels = panelsOf(flow);
    for (int i = 0; i < panels.size(); ++i) {
        // isHidden() is used rather than isVisible(), so a panel of a window not yet on screen
        // still counts as visible unless it was hidden explicitly.
        ini.writeBool(section, panels[i]->objectName() + QStringLiteral(".Visible"), !panels[i]->isHidden());
        // The panel's current position among the panels becomes its TabOrder, which applyFlowPanel
        // sorts by next time.
        ini.writeInteger(section, panels[i]->objectName() + QStringLiteral(".TabOrder"), i);
    }
}

// --- actions

void applyActions(QWidget* form, const QString& section, const IniFile& ini)
{
    // The short cut is stored as portable text, so it reads back the same whatever the system
    // locale.
    for (QAction* action : form->findChildren<QAction*>()) {
        const QString key = action->objectName() + QStringLiteral(".ShortCut");
        if (!action->objectName().isEmpty() && stored(ini, section, key))
            action->setShortcut(QKeySequence(ini.readString(section, key, QString()), QKeySequence::PortableText));
    }
}

void saveActions(QWidget* form, const QString& section, IniFile& ini)
{
    // Only actions marked with the "shortcutChangedByUser" property are written; others keep what
    // the file already has.
    for (QAction* action : form->findChildren<QAction*>())
        if (action->property("shortcutChangedByUser").toBool() && !action->objectName().isEmpty())
            ini.writeString(section, action->objectName() + QStringLiteral(".ShortCut"),
                            action->shortcut().toString(QKeySequence::PortableText));
}

bool isOwnWindow(QWidget* form, QWidget* w)
{
    // The window's own widgets, not those of a dialog it owns. A work window is no window of its
    // own (it lives in a sub-window of the main window), so window() cannot tell.
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        // Walking up the parents, reaching the form first means the widget is the form's own.
        if (p == form)
            return true;
        // Another window is reached before the form, so the widget belongs to a dialog the form
        // owns.
        if (p->isWindow())
            return false;
    }
    return false;
}

}  // namespace

// --- data grids

void ApplyDBGrid(TDBGridH* grid, const QString& section, const IniFile& ini)
{
    // Column keys use the field name, not the column index, so a column keeps its settings when
    // the design order changes.
    const QString g = grid->objectName();
    // Columns widen to their content unless the user switched that off.
    grid->AutoColumnWidth = ini.readBool(section, g + QStringLiteral(".AutoColumnWidth"), true);
    // Only columns with a stored font take part in the largest size.
    int largestFont = 0;
    QList<QPair<int, int>> positions;  // column, stored position
    for (int i = 0; i < grid->columnCount(); ++i) {
        const QString p = g + u'.' + grid->fieldName(i);
        // setColumnWidthOrHidden receives the stored width, where -1 stands for a hidden column.
        if (stored(ini, section, p + QStringLiteral(".Width")))
            grid->setColumnWidthOrHidden(i, ini.readInteger(section, p + QStringLiteral(".Width"), 64));
        if (stored(ini, section, p + QStringLiteral(".Alignment")))
            grid->setColumnAlignment(i, AlignmentFromNumber(ini.readInteger(section, p + QStringLiteral(".Alignment"), 0)));
        if (stored(ini, section, p + QStringLiteral(".Title.Alignment")))
            grid->setTitleAlignment(i, AlignmentFromNumber(ini.readInteger(section, p + QStringLiteral(".Title.Alignment"), 0)));
        const StoredFont data = readFont(ini, section, p, grid->columnFont(i), false);
        if (data.any) {
            grid->setColumnFont(i, data.font);
            largestFont = std::max(largestFont, data.font.pointSize());
        }
        const StoredFont title = readFont(ini, section, p + QStringLiteral(".Title"), grid->titleFont(i), false);
        if (title.any)
            grid->setTitleFont(i, title.font);
        // Positions are collected here and applied after the loop, once every column has its other
        // settings.
        if (stored(ini, section, p + QStringLiteral(".Index")))
            positions.append({i, ini.readInteger(section, p + QStringLiteral(".Index"), i)});
    }
    // The grid font is at least the largest column font, so rows are high enough.
    if (largestFont > grid->font().pointSize()) {
        QFont f = grid->font();
        f.setPointSize(largestFont);
        grid->setFont(f);
    }
    // Moves run in ascending stored position, so a later move does not disturb a column already
    // placed before it. Example: column 3 at 0 and column 0 at 2 moves column 3 first, then column
    // 0.
    std::sort(positions.begin(), positions.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [col, position] : positions)
        grid->moveToPosition(col, std::clamp(position, 0, grid->columnCount() - 1));
}

void SaveDBGrid(TDBGridH* grid, const QString& section, IniFile& ini)
{
    const QString g = grid->objectName();
    ini.writeBool(section, g + QStringLiteral(".AutoColumnWidth"), grid->AutoColumnWidth);
    for (int i = 0; i < grid->columnCount(); ++i) {
        const QString p = g + u'.' + grid->fieldName(i);
        // The design index, which Apply also writes before applying, so other code can find a
        // column's design title.
        ini.writeInteger(section, p + QStringLiteral(".OriginalIndex"), i);
        // After the first save every key exists, so every branch of ApplyDBGrid applies a value
        // next time.
        ini.writeInteger(section, p + QStringLiteral(".Width"), grid->columnWidthOrHidden(i));
        ini.writeInteger(section, p + QStringLiteral(".Alignment"), AlignmentNumber(grid->columnAlignment(i)));
        ini.writeInteger(section, p + QStringLiteral(".Title.Alignment"), AlignmentNumber(grid->titleAlignment(i)));
        // Data-grid fonts are stored without a colour.
        writeFont(ini, section, p, grid->columnFont(i), QColor(), false);
        writeFont(ini, section, p + QStringLiteral(".Title"), grid->titleFont(i), QColor(), false);
        ini.writeInteger(section, p + QStringLiteral(".Index"), grid->visualPosition(i));
    }
}

// --- string grids

void ApplyStringGrid(TImpStringgrid* grid, const QString& section, const IniFile& ini)
{
    const QString g = grid->objectName();
    if (stored(ini, section, g + QStringLiteral(".DefaultRowHeight")))
        grid->setDefaultRowHeight(std::max(22, ini.readInteger(section, g + QStringLiteral(".DefaultRowHeight"), 22)));
    grid->setAutoColumnWidth(ini.readBool(section, g + QStringLiteral(".AutoColumnWidth"), true));
    for (int i = 0; i < grid->colCount(); ++i) {
        const QString w = g + QStringLiteral(".ColWidths[%1]").arg(i);
        if (stored(ini, section, w)) {
            const int width = ini.readInteger(section, w, 64);
            // Fixed columns keep their design width unless the stored width is -1.
            if (i >= grid->fixedCols() || width == -1)
                grid->setColWidth(i, width);
        }
        TImpColumn& c = grid->column(i);
        const QString p = g + QStringLiteral(".Columns[%1]").arg(i);
        // A column with '*' as its password character is treated as masked for the colour rules
        // below.
        const bool masked = c.PasswordChar == u'*';
        bool changed = false;
        if (stored(ini, section, p + QStringLiteral(".Alignment"))) {
            c.Alignment = AlignmentFromNumber(ini.readInteger(section, p + QStringLiteral(".Alignment"), 0));
            changed = true;
        }
        if (stored(ini, section, p + QStringLiteral(".Title.Alignment"))) {
            c.Title.Alignment = AlignmentFromNumber(ini.readInteger(section, p + QStringLiteral(".Title.Alignment"), 0));
            changed = true;
        }
        // A masked column keeps its white-on-white font colour whatever is stored.
        const StoredFont data = readFont(ini, section, p, c.Font, !masked);
        if (data.any) {
            c.Font = data.font;
            changed = true;
        }
        // A stored colour counts as a change on its own, even when no font part was stored.
        if (data.color.isValid()) {
            c.FontColor = data.color;
            changed = true;
        }
        // The title font is read with its colour, but only the font is used here.
        const StoredFont title = readFont(ini, section, p + QStringLiteral(".Title"), c.Title.Font, true);
        if (title.any) {
            c.Title.Font = title.font;
            changed = true;
        }
        // The grid is told once per column, and only when something was applied.
        if (changed)
            grid->columnChanged(i);
    }
}

void SaveStringGrid(TImpStringgrid* grid, const QString& section, IniFile& ini)
{
    const QString g = grid->objectName();
    // Everything is written on every save, including the fixed columns' widths.
    ini.writeInteger(section, g + QStringLiteral(".DefaultRowHeight"), grid->defaultRowHeight());
    ini.writeBool(section, g + QStringLiteral(".AutoColumnWidth"), grid->autoColumnWidth());
    for (int i = 0; i < grid->colCount(); ++i) {
        ini.writeInteger(section, g + QStringLiteral(".ColWidths[%1]").arg(i), grid->colWidth(i));
        const TImpColumn& c = grid->column(i);
        const QString p = g + QStringLiteral(".Columns[%1]").arg(i);
        const bool masked = c.PasswordChar == u'*';
        ini.writeInteger(section, p + QStringLiteral(".Alignment"), AlignmentNumber(c.Alignment));
        ini.writeInteger(section, p + QStringLiteral(".Title.Alignment"), AlignmentNumber(c.Title.Alignment));
        writeFont(ini, section, p, c.Font, c.FontColor, !masked);
        // QColor() is passed, so the title colour is always written as 0.
        writeFont(ini, section, p + QStringLiteral(".Title"), c.Title.Font, QColor(), true);
    }
}

// --- whole windows

void Apply(QWidget* form, const QString& section, bool mdiChild, const QSize& designSize)
{
    // One read-only copy of the file serves the whole pass.
    const IniFile ini(ColWidthIniPath());
    // A work window is sized by its sub-window in the main window, so only its grids and panels
    // are applied.
    if (!mdiChild)
        applyWindow(form, section, ini, designSize);
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Unnamed widgets are skipped because all their keys would start with an empty name.
        if (!isOwnWindow(form, w) || w->objectName().isEmpty())
            continue;
        if (auto* grid = qobject_cast<TDBGridH*>(w)) {
            // The design position of each column, so error texts and the column dialog find its title.
            IniFile writable(ColWidthIniPath());
            for (int i = 0; i < grid->columnCount(); ++i)
                writable.writeInteger(section, grid->objectName() + u'.' + grid->fieldName(i) + QStringLiteral(".OriginalIndex"), i);
            writable.save();
            ApplyDBGrid(grid, section, ini);
        } else if (auto* sg = qobject_cast<TImpStringgrid*>(w)) {
            // sgTotal is skipped here, in Save and in InstallGridMenus alike.
            if (sg->objectName() != QLatin1String("sgTotal"))
                ApplyStringGrid(sg, section, ini);
        } else if (auto* list = qobject_cast<QTreeWidget*>(w)) {
            applyListView(list, section, ini);
        } else if (IsFlowPanel(w)) {
            applyFlowPanel(w, section, ini);
        }
    }
    // Short cuts are applied after all widgets, for every action of the form.
    applyActions(form, section, ini);
}

void Save(QWidget* form, const QString& section, bool mdiChild, const QSize& designSize)
{
    // One writable copy collects all keys and is saved once at the end.
    IniFile ini(ColWidthIniPath());
    if (!mdiChild)
        saveWindow(form, section, ini, designSize);
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!isOwnWindow(form, w) || w->objectName().isEmpty())
            continue;
        if (auto* grid = qobject_cast<TDBGridH*>(w)) {
            SaveDBGrid(grid, section, ini);
        } else if (auto* sg = qobject_cast<TImpStringgrid*>(w)) {
            if (sg->objectName() != QLatin1String("sgTotal"))
                SaveStringGrid(sg, section, ini);
        } else if (auto* list = qobject_cast<QTreeWidget*>(w)) {
            saveListView(list, section, ini);
        } else if (IsFlowPanel(w)) {
            saveFlowPanel(w, section, ini);
        }
    }
    saveActions(form, section, ini);
    ini.save();
}

// --- pop-up menus

namespace {

QMenu* editMenu(QWidget* parent)
{
    // The object name lets captionGridItems find this submenu to re-caption it.
    auto* menu = new QMenu(TextByKey(QStringLiteral("edit")), parent);
    menu->setObjectName(QStringLiteral("GridEditMenu"));
    struct Item {
        const char* name;
        QKeySequence::StandardKey key;
        const char* slot;
    } items[] = {
        {"EditUndo1", QKeySequence::Undo, "undo"},     {"EditCut1", QKeySequence::Cut, "cut"},
        {"EditCopy1", QKeySequence::Copy, "copy"},     {"EditPaste1", QKeySequence::Paste, "paste"},
        {"EditSelectAll1", QKeySequence::SelectAll, "selectAll"},
    };
    // The count matches the five entries of items.
    for (int i = 0; i < 5; ++i) {
        // "<name>.Caption" of the language file (the language key test checks both files have it).
        QAction* action = menu->addAction(TextByKey(QString::fromLatin1(items[i].name) + QStringLiteral(".Caption")));
        action->setObjectName(QString::fromLatin1(items[i].name));
        action->setShortcut(items[i].key);
        const char* slot = items[i].slot;
        // The slot is called by name; a focus widget without such a slot makes invokeMethod return
        // false and nothing happens.
        QObject::connect(action, &QAction::triggered, menu, [slot] {
            // The standard edit commands act on the widget that has the focus.
            if (QWidget* focus = QApplication::focusWidget())
                QMetaObject::invokeMethod(focus, slot);
        });
    }
    return menu;
}

void addGridItems(QWidget* grid, QMenu* menu)
{
    // The separator appears only when the grid brought actions of its own.
    if (!menu->actions().isEmpty())
        menu->addSeparator();
    QAction* property = menu->addAction(TextByKey(QStringLiteral("columnproperty")));
    property->setObjectName(QStringLiteral("columnproperty"));
    // The grid is the context object, so the connection ends with the grid.
    QObject::connect(property, &QAction::triggered, grid, [grid] { TFrmColumnProperty::EditGrid(grid); });
    menu->addMenu(editMenu(menu));
}

// A grid where several rows can be selected offers to select them all, captioned like the main
// window's select-all command.
void addSelectAllRows(TDBGridH* grid, QMenu* menu)
{
    // Single-row grids get no select-all item.
    const QAbstractItemView::SelectionMode mode = grid->selectionMode();
    if (mode != QAbstractItemView::ExtendedSelection && mode != QAbstractItemView::MultiSelection)
        return;
    // The main window's command takes its caption from the same language entry.
    QAction* item = menu->addAction(LangFormValue(QStringLiteral("FrmMain"), QStringLiteral("EditSelectAll1.Caption")));
    item->setObjectName(QStringLiteral("SelectAllRows"));
    QObject::connect(item, &QAction::triggered, grid, [grid] { grid->selectAll(); });
}

// The layout items of a grid's pop-up, captioned anew in the current language (the list's own
// actions caption themselves).
void captionGridItems(QMenu* menu)
{
    // findChildren is recursive, so the edit submenu's actions are re-captioned too; the grid's
    // own actions are not children of this menu and are left alone.
    for (QAction* action : menu->findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (name == QLatin1String("columnproperty"))
            action->setText(TextByKey(name));
        else if (name == QLatin1String("SelectAllRows"))
            action->setText(LangFormValue(QStringLiteral("FrmMain"), QStringLiteral("EditSelectAll1.Caption")));
        else if (name.startsWith(QLatin1String("Edit")) && name.endsWith(u'1'))
            action->setText(TextByKey(name + QStringLiteral(".Caption")));
    }
    if (auto* edit = menu->findChild<QMenu*>(QStringLiteral("GridEditMenu")))
        edit->setTitle(TextByKey(QStringLiteral("edit")));
    if (auto* columns = menu->findChild<QMenu*>(QStringLiteral("ShowHideColumns")))
        columns->setTitle(TextByKey(QStringLiteral("showhidecolumn")));
}

void addShowHideColumns(QTreeWidget* list, QMenu* menu)
{
    // The submenu is refilled each time it opens, so its items follow the current columns and
    // header texts.
    QMenu* sub = menu->addMenu(TextByKey(QStringLiteral("showhidecolumn")));
    sub->setObjectName(QStringLiteral("ShowHideColumns"));
    QObject::connect(sub, &QMenu::aboutToShow, list, [list, sub] {
        sub->clear();
        for (int i = 0; i < list->columnCount(); ++i) {
            QAction* item = sub->addAction(list->headerItem()->text(i));
            item->setCheckable(true);
            // A column of width 0 counts as hidden even when it is not marked hidden.
            item->setChecked(!list->isColumnHidden(i) && list->columnWidth(i) > 0);
            QObject::connect(item, &QAction::toggled, list, [list, i](bool on) {
                list->setColumnHidden(i, !on);
                // Shown again, a column gets width 100, since it may have been stored with width
                // 0.
                if (on)
                    list->setColumnWidth(i, 100);
            });
        }
    });
}

}  // namespace

void KeepOwnContextMenu(QWidget* view)
{
    // InstallGridMenus skips any widget carrying this property.
    view->setProperty("songdaGridMenu", true);
}

void InstallGridMenus(QWidget* form)
{
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Setting the same property below also keeps a second call from adding a second menu.
        if (!isOwnWindow(form, w) || w->property("songdaGridMenu").toBool())
            continue;
        const bool dataGrid = qobject_cast<TDBGridH*>(w) != nullptr;
        auto* stringGrid = qobject_cast<TImpStringgrid*>(w);
        auto* list = qobject_cast<QTreeWidget*>(w);
        // Only data grids, string grids other than sgTotal and list views get a menu.
        if (!dataGrid && !(stringGrid && stringGrid->objectName() != QLatin1String("sgTotal")) && !list)
            continue;
        w->setProperty("songdaGridMenu", true);
        // Parented to the widget, the menu is deleted with it.
        auto* menu = new QMenu(w);
        menu->setObjectName(w->objectName() + QStringLiteral("Popup"));
        // Actions the grid already carries stay first.
        for (QAction* a : w->actions())
            menu->addAction(a);
        if (dataGrid)
            addSelectAllRows(static_cast<TDBGridH*>(w), menu);
        if (list)
            addShowHideColumns(list, menu);
        else
            addGridItems(w, menu);
        // Tied to the menu, the re-captioning stops when the menu is deleted.
        QObject::connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, menu, [menu] { captionGridItems(menu); });
        // With a custom context menu policy the widget emits its click position, which is mapped
        // to global coordinates for popup().
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        QObject::connect(w, &QWidget::customContextMenuRequested, menu,
                         [w, menu](const QPoint& pos) { menu->popup(w->mapToGlobal(pos)); });
    }
}

}  // namespace layout
