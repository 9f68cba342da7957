#pragma once
// TFrmColumnProperty: edits a grid's layout (column visibility, order, titles, widths,
// alignments, fonts, automatic width, paging or row height), the panels of a flow panel and the
// short cuts of the window's actions. Renamed titles go to the user label file.
#include "shell/base_form.h"

#include <QFont>
#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class TDBGridH;
class TImpStringgrid;

class TFrmColumnProperty : public TBaseModalForm {
    Q_OBJECT
public:
    explicit TFrmColumnProperty(QWidget* parent = nullptr);

    struct TCol {
        QString FieldName;
        QString Caption;
        QString DesignCaption;  // the title of the language file, for "restore default"
        int Width = 64;
        int TitleAlign = 0;
        QFont TitleFont;
        int DataAlign = 0;
        QFont DataFont;
        bool Visible = true;
        int SourceIndex = 0;  // the column's index in the grid
    };

    void SetDBGrid(TDBGridH* grid);
    void SetImpStringGrid(TImpStringgrid* grid);
    void SetFlowPanel(QWidget* flowPanel);
    // Applies the changes to the grid, panel and actions (what OK does).
    void ApplyChanges();
    bool isDirty() const { return m_dirty; }

    // Opens the dialog for a grid of a window and applies it on OK.
    static void EditGrid(QWidget* grid);

    // Widgets, named for translation and tests.
    QTabWidget* m_pages;
    QGroupBox* m_gridGroup;
    QListWidget* m_columnList;
    QLineEdit* m_captionEdit;
    QSpinBox* m_widthSpin;
    QComboBox* m_titleAlignCombo;
    QComboBox* m_dataAlignCombo;
    QCheckBox* m_autoWidthCheck;
    QCheckBox* m_pagingCheck;
    QSpinBox* m_pageRowsSpin;
    QSpinBox* m_rowHeightSpin;
    QGroupBox* m_panelGroup;
    QListWidget* m_panelList;
    QTableWidget* m_shortCutGrid;

private:
    void loadColumn(int row);
    void storeColumn(int row);
    void moveCurrent(QListWidget* list, int step);
    void loadActions(QWidget* form);
    void markDirty() { m_dirty = true; }

    QList<TCol> m_cols;
    TDBGridH* m_dbGrid = nullptr;
    TImpStringgrid* m_stringGrid = nullptr;
    QWidget* m_flowPanel = nullptr;
    QList<QAction*> m_actions;
    int m_currentColumn = -1;
    bool m_loading = false;
    bool m_dirty = false;
};
