/*
 * A plain-text SQL editor with a line-number gutter on the left and syntax colouring.
 * LineNumberArea is a child widget with no state of its own: it takes its width from
 * lineNumberAreaWidth() and hands its painting back to paintLineNumbers(). The editor reserves a
 * left viewport margin of that width, places the gutter over it in resizeEvent, and scrolls or
 * repaints it on every updateRequest. SqlHighlighter first colours key words with one
 * case-insensitive expression, then scans strings and comments left to right, carrying an unclosed
 * block comment to the next line through block state 1.
 */
#include "dbadmin/sql_editor.h"

#include <QFontDatabase>
#include <QPaintEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QSyntaxHighlighter>
#include <QTextBlock>

namespace {

class LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(TSqlEditor* editor) : QWidget(editor), m_editor(editor) {}
    // The height of 0 is never used, because resizeEvent sets the gutter's geometry directly. Only
    // the width here follows the editor's line count.
    QSize sizeHint() const override { return QSize(m_editor->lineNumberAreaWidth(), 0); }

protected:
    void paintEvent(QPaintEvent* event) override { m_editor->paintLineNumbers(event); }

private:
    TSqlEditor* m_editor;
};

class SqlHighlighter : public QSyntaxHighlighter {
public:
    explicit SqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
    {
        m_keyword.setForeground(QColor(0, 0, 160));
        m_keyword.setFontWeight(QFont::Bold);
        m_string.setForeground(QColor(160, 0, 0));
        m_comment.setForeground(QColor(0, 128, 0));
        m_comment.setFontItalic(true);
        // These words are joined into a single alternation, so each line needs only one
        // regular-expression pass.
        static const char* const words[] = {
            "add", "alter", "and", "as", "asc", "begin", "between", "by", "case", "change", "character", "charset", "column", "commit",
            "constraint", "create", "database", "default", "delete", "delimiter", "desc", "distinct", "drop", "else", "end", "engine",
            "exists", "foreign", "from", "function", "group", "having", "if", "in", "index", "insert", "into", "is", "join", "key",
            "left", "like", "limit", "lock", "modify", "not", "null", "on", "or", "order", "primary", "procedure", "references",
            "rename", "replace", "right", "rollback", "select", "set", "show", "start", "table", "tables", "then", "transaction",
            "trigger", "truncate", "union", "unique", "unlock", "update", "use", "values", "view", "when", "where"};
        QStringList list;
        for (const char* w : words)
            list.append(QLatin1String(w));
        // The \b boundaries stop matches inside longer words, so "selected" and "order_no" stay
        // uncoloured. The case-insensitive option colours SELECT and Select alike.
        m_words = QRegularExpression(QStringLiteral("\\b(") + list.join(u'|') + QStringLiteral(")\\b"), QRegularExpression::CaseInsensitiveOption);
    }

protected:
    void highlightBlock(const QString& text) override
    {
        // Key words are formatted first so that the string and comment formats below overwrite
        // them. For example, 'select' inside quotes ends up string-coloured.
        for (auto it = m_words.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(int(m.capturedStart()), int(m.capturedLength()), m_keyword);
        }
        // Strings and comments, left to right, with block comments over several lines.
        int i = 0;
        setCurrentBlockState(0);
        if (previousBlockState() == 1) {
            const int end = int(text.indexOf(QLatin1String("*/")));
            const int stop = end < 0 ? int(text.size()) : end + 2;
            setFormat(0, stop, m_comment);
            if (end < 0) {
                setCurrentBlockState(1);
                return;
            }
            i = stop;
        }
        while (i < text.size()) {
            const QChar c = text[i];
            // A quote runs to the next matching quote of the same kind, and a backslash skips the
            // character after it. For 'a\'b', j steps 1, 2, 4, 5 and the format covers all 6
            // characters. An unclosed string is coloured to the end of the line, and the min
            // clamps j when a trailing backslash pushes it past the end.
            if (c == u'\'' || c == u'"') {
                int j = i + 1;
                while (j < text.size() && text[j] != c)
                    j += text[j] == u'\\' ? 2 : 1;
                setFormat(i, std::min(int(text.size()), j + 1) - i, m_string);
                i = j + 1;
            } else if (c == u'#' || (c == u'-' && text.mid(i, 3) == QLatin1String("-- "))) {
                setFormat(i, int(text.size()) - i, m_comment);
                return;
            } else if (c == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
                const int end = int(text.indexOf(QLatin1String("*/"), i + 2));
                if (end < 0) {
                    setFormat(i, int(text.size()) - i, m_comment);
                    setCurrentBlockState(1);
                    return;
                }
                setFormat(i, end + 2 - i, m_comment);
                i = end + 2;
            } else {
                ++i;
            }
        }
    }

private:
    QRegularExpression m_words;
    QTextCharFormat m_keyword;
    QTextCharFormat m_string;
    QTextCharFormat m_comment;
};

}  // namespace

// The highlighter is created with the document as its QObject parent, so the document owns it and
// no member keeps it.
TSqlEditor::TSqlEditor(QWidget* parent) : QPlainTextEdit(parent), m_lineNumbers(new LineNumberArea(this))
{
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    new SqlHighlighter(document());
    // The margin is recomputed whenever the line count changes, because going from 999 to 1000
    // lines adds a digit.
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { setViewportMargins(lineNumberAreaWidth(), 0, 0, 0); });
    // A non-zero dy means the text scrolled vertically, so the gutter scrolls by the same number
    // of pixels. Otherwise only the horizontal band the viewport repaints is repainted in the
    // gutter.
    connect(this, &QPlainTextEdit::updateRequest, this, [this](const QRect& rect, int dy) {
        if (dy)
            m_lineNumbers->scroll(0, dy);
        else
            m_lineNumbers->update(0, rect.y(), m_lineNumbers->width(), rect.height());
    });
    // This sets the margin for the initial empty document, before any blockCountChanged signal
    // arrives.
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

// The width is 8 pixels plus one '9' width per digit of the block count, with at least 3 digits so
// that the width stays fixed below 1000 lines. For 1234 blocks, n goes 1234, 123, 12, 1, giving 4
// digits.
int TSqlEditor::lineNumberAreaWidth() const
{
    int digits = 1;
    for (int n = std::max(1, blockCount()); n >= 10; n /= 10)
        ++digits;
    return 8 + fontMetrics().horizontalAdvance(u'9') * std::max(3, digits);
}

void TSqlEditor::resizeEvent(QResizeEvent* event)
{
    // The base class runs first so that contentsRect() reflects the new size before the gutter is
    // placed over the left margin.
    QPlainTextEdit::resizeEvent(event);
    const QRect r = contentsRect();
    m_lineNumbers->setGeometry(QRect(r.left(), r.top(), lineNumberAreaWidth(), r.height()));
}

// Blocks are walked from the first visible one, with top in viewport pixels via contentOffset().
// The walk stops once top passes the bottom of the dirty rectangle, and a number is drawn only for
// a visible block that reaches into that rectangle. Numbers are 1-based and right-aligned 4 pixels
// short of the gutter's edge.
void TSqlEditor::paintLineNumbers(QPaintEvent* event)
{
    QPainter painter(m_lineNumbers);
    painter.fillRect(event->rect(), palette().color(QPalette::AlternateBase));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    QTextBlock block = firstVisibleBlock();
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    while (block.isValid() && top <= event->rect().bottom()) {
        const int height = qRound(blockBoundingRect(block).height());
        if (block.isVisible() && top + height >= event->rect().top())
            painter.drawText(0, top, m_lineNumbers->width() - 4, fontMetrics().height(), Qt::AlignRight,
                             QString::number(block.blockNumber() + 1));
        block = block.next();
        top += height;
    }
}

void TSqlEditor::goToLine(int line)
{
    // Lines are counted from 1. Zero or a negative line goes to the first block, and a line past
    // the end gives an invalid block, in which case nothing moves.
    const QTextBlock block = document()->findBlockByNumber(std::max(0, line - 1));
    if (!block.isValid())
        return;
    QTextCursor cursor(block);
    setTextCursor(cursor);
    centerCursor();
}
