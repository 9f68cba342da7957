#pragma once
// TDBGridH: the read-only data grid of every list. A QTableView over a PagedQueryModel, which
// fetches the rows of a query page by page as the user scrolls, so a list of a million rows
// opens as fast as one of a hundred and holds only what was fetched. Columns are known by their
// field names; titles, widths, order and visibility can be changed and are kept by the layouts.
#include <QTableView>

class PagedQueryModel;

class TDBGridH : public QTableView {
    Q_OBJECT
public:
    explicit TDBGridH(QWidget* parent = nullptr);
    ~TDBGridH() override;

    void setQueryModel(PagedQueryModel* model);  // the grid does not own it
    PagedQueryModel* queryModel() const { return m_model; }

    // The current row (model row index), -1 when none.
    int GetRow() const;
    // Index of the column with that field name (ignoring case); columnCount() when none.
    int ToColIdx(const QString& fieldName) const;
    int columnCount() const;
    QString fieldName(int col) const;

    // Column title (the model's header text unless changed), alignment of data and title, fonts.
    QString columnTitle(int col) const;
    void setColumnTitle(int col, const QString& title);
    Qt::Alignment columnAlignment(int col) const;
    void setColumnAlignment(int col, Qt::Alignment alignment);
    Qt::Alignment titleAlignment(int col) const;
    void setTitleAlignment(int col, Qt::Alignment alignment);
    QFont columnFont(int col) const;  // the grid font unless changed
    void setColumnFont(int col, const QFont& font);
    QFont titleFont(int col) const;
    void setTitleFont(int col, const QFont& font);

    // Width in pixels; -1 = hidden. Position: the visual index of a column.
    int columnWidthOrHidden(int col) const;
    void setColumnWidthOrHidden(int col, int width);
    int visualPosition(int col) const;
    void moveToPosition(int col, int position);

    bool AutoColumnWidth = false;  // the list framework widens columns to their content
    int defaultRowHeight() const;
    void setDefaultRowHeight(int height);  // 24 unless set

Q_SIGNALS:
    // After a data cell was painted: the painter, its rectangle, the column and the row.
    void AfterDrawColumnCell(QPainter* painter, const QRect& rect, int col, int row);

protected:
    void wheelEvent(QWheelEvent* event) override;  // moves the current row by one
    void mousePressEvent(QMouseEvent* event) override;

private:
    class ColumnStyles;
    void moveCurrentRow(int steps);

    PagedQueryModel* m_model = nullptr;
    ColumnStyles* m_styles = nullptr;  // between the query model and the view; owned by the grid
    int m_wheelRemainder = 0;          // wheel turn not yet worth a whole row (fine-grained wheels)
};
