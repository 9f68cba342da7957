#pragma once
// The script page's editor: plain text with line numbers in a margin and SQL key words, strings
// and comments coloured, so a long script can be read and an error's line found.
#include <QPlainTextEdit>

class TSqlEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TSqlEditor(QWidget* parent = nullptr);

    int lineNumberAreaWidth() const;
    void paintLineNumbers(QPaintEvent* event);
    // Puts the cursor at the start of `line` (from 1) and shows it.
    void goToLine(int line);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_lineNumbers;
};
