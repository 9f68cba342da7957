/*
 * Builds the property panel beside the report designer's canvas: a scrolling column of groups for
 * an object's geometry, text, font, frame, format, line and picture settings, a band's settings
 * and the page's settings. showSelection reads the window's selection, shows only the groups that
 * fit it and fills their widgets from the template, with m_filling set so the widgets' change
 * signals do not write back. Each edit goes through change, changeBand or changePage, which open a
 * change on the window with a key, run a lambda on the model and then tell the window whether only
 * the objects or the whole structure changed. ColorButton is the colour picker used by the font,
 * frame and line groups.
 */
#include "reports/designer_panel.h"

#include "core/texts.h"
#include "reports/designer_support.h"
#include "reports/report_designer.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPageSize>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace reports {

namespace designer {

// A colour chosen from a small palette (or the colour dialog); "none" where a colour may be absent.
class ColorButton : public QToolButton {
public:
    // The menu opens on a plain click. It offers an optional "none" entry that picks the invalid
    // QColor, sixteen fixed colours each labelled with its hex name, and an entry for the colour
    // dialog.
    ColorButton(const char* name, bool allowNone, QWidget* parent) : QToolButton(parent)
    {
        setObjectName(QString::fromLatin1(name));
        setPopupMode(QToolButton::InstantPopup);
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setMinimumWidth(110);
        auto* menu = new QMenu(this);
        // The text colour button is built without this entry, while the fill and line colour
        // buttons are built with it.
        if (allowNone) {
            QAction* none = menu->addAction(swatch(QColor()), sectionText("NoColor"));
            none->setObjectName(QStringLiteral("none"));
            connect(none, &QAction::triggered, this, [this] { choose(QColor()); });
            menu->addSeparator();
        }
        static const char* palette[] = {"#000000", "#404040", "#808080", "#c0c0c0", "#ffffff", "#c00000", "#e26b0a", "#ffd700",
                                        "#2e7d32", "#00838f", "#1f4e9c", "#000080", "#6a1b9a", "#7f4f24", "#e8eef6", "#fdf2d0"};
        for (const char* c : palette) {
            const QColor color = QColor::fromString(QLatin1String(c));
            QAction* a = menu->addAction(swatch(color), QString::fromLatin1(c));
            connect(a, &QAction::triggered, this, [this, color] { choose(color); });
        }
        menu->addSeparator();
        QAction* other = menu->addAction(sectionText("OtherColor"));
        // The dialog starts from the current colour, or from black when there is none. A cancelled
        // dialog returns an invalid colour, so nothing is chosen.
        connect(other, &QAction::triggered, this, [this] {
            const QColor c = QColorDialog::getColor(m_color.isValid() ? m_color : Qt::black, this);
            if (c.isValid())
                choose(c);
        });
        setMenu(menu);
        // A new button shows no colour until showSelection gives it the model's colour.
        setColor(QColor());
    }

    // Only updates the icon and text and never calls chosen, so showSelection can fill the button
    // without writing to the model.
    void setColor(const QColor& c)
    {
        m_color = c;
        setIcon(swatch(c));
        setText(c.isValid() ? c.name() : sectionText("NoColor"));
    }
    QColor color() const { return m_color; }
    // Called only when the user picks from the menu. If it is left unset, a pick just updates the
    // button.
    std::function<void(const QColor&)> chosen;

private:
    void choose(const QColor& c)
    {
        setColor(c);
        if (chosen)
            chosen(c);
    }
    // Draws a 16×16 grey-outlined square filled with the colour. An invalid colour is drawn white
    // with a red diagonal stroke to mean "none".
    static QIcon swatch(const QColor& c)
    {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.setBrush(c.isValid() ? QBrush(c) : QBrush(Qt::white));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        if (!c.isValid()) {
            p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 1.5));
            p.drawLine(QPointF(3, 13), QPointF(13, 3));
        }
        return QIcon(pm);
    }
    QColor m_color;
};

} // namespace designer

using namespace designer;

namespace {

// The caption comes from sectionText by key, so the key must exist in that section.
QLabel* label(QWidget* parent, const char* key)
{
    return new QLabel(sectionText(key), parent);
}

QGroupBox* group(QWidget* parent, const char* name)
{
    auto* g = new QGroupBox(parent);
    g->setObjectName(QString::fromLatin1(name));
    return g;
}

// Editable combos use NoInsert so typed text is never added as a list entry; the handlers read the
// typed text through currentTextChanged.
QComboBox* combo(QWidget* parent, const char* name, bool editable = false)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(editable);
    if (editable)
        c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QCheckBox* check(QWidget* parent, const char* name)
{
    auto* c = new QCheckBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QFormLayout* form(QGroupBox* g)
{
    auto* f = new QFormLayout(g);
    f->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    f->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    f->setContentsMargins(8, 6, 8, 8);
    f->setHorizontalSpacing(8);
    f->setVerticalSpacing(5);
    return f;
}

// The preset paper sizes. They are added to the paper combo first and in this order, so combo
// index i is kPapers[i]; the custom entry comes last with data -1.
struct Paper {
    const char* name;
    QPageSize::PageSizeId id;
};
const Paper kPapers[] = {{"A3", QPageSize::A3}, {"A4", QPageSize::A4}, {"A5", QPageSize::A5}, {"B5", QPageSize::B5},
                         {"Letter", QPageSize::Letter}};

} // namespace

// Builds every group into one body widget inside the scroll area, then wires each editor to the
// model. Nothing is filled here; showSelection does that.
PropertyPanel::PropertyPanel(TFrmReportDesigner* owner) : QScrollArea(owner), m_form(owner)
{
    setObjectName(QStringLiteral("PropertyPanel"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // With widgetResizable and no horizontal scroll bar, the body always follows the panel's width
    // and only scrolls vertically.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(this);
    auto* v = new QVBoxLayout(body);
    v->setContentsMargins(8, 8, 8, 8);
    v->setSpacing(8);
    m_title = new QLabel(body);
    QFont tf = m_title->font();
    tf.setBold(true);
    tf.setPointSizeF(tf.pointSizeF() * 1.15);
    m_title->setFont(tf);
    v->addWidget(m_title);

    // Position and size.
    m_geometryGroup = group(body, "grpGeometry");
    {
        auto* g = new QGridLayout(m_geometryGroup);
        g->setContentsMargins(8, 6, 8, 8);
        g->setHorizontalSpacing(6);
        m_xSpin = mmBox(m_geometryGroup, "spnX", -1000, 1000);
        m_ySpin = mmBox(m_geometryGroup, "spnY", -1000, 1000);
        // Width and height may go below zero because a line's extent runs from its start point in
        // either direction; showSelection raises the minimum to 0 for other kinds.
        m_widthSpin = mmBox(m_geometryGroup, "spnWidth", -1000, 1000);
        m_heightSpin = mmBox(m_geometryGroup, "spnHeight", -1000, 1000);
        g->addWidget(label(m_geometryGroup, "lblX"), 0, 0, Qt::AlignRight);
        g->addWidget(m_xSpin, 0, 1);
        g->addWidget(label(m_geometryGroup, "lblY"), 0, 2, Qt::AlignRight);
        g->addWidget(m_ySpin, 0, 3);
        g->addWidget(label(m_geometryGroup, "lblWidth"), 1, 0, Qt::AlignRight);
        g->addWidget(m_widthSpin, 1, 1);
        g->addWidget(label(m_geometryGroup, "lblHeight"), 1, 2, Qt::AlignRight);
        g->addWidget(m_heightSpin, 1, 3);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
    }
    v->addWidget(m_geometryGroup);

    // Text and the variables to put into it.
    m_textGroup = group(body, "grpText");
    {
        auto* g = new QVBoxLayout(m_textGroup);
        g->setContentsMargins(8, 6, 8, 8);
        m_textEdit = new QPlainTextEdit(m_textGroup);
        m_textEdit->setObjectName(QStringLiteral("edtText"));
        m_textEdit->setTabChangesFocus(true);
        // Four lines of text tall, plus 12 px for the frame and padding.
        m_textEdit->setFixedHeight(m_textEdit->fontMetrics().lineSpacing() * 4 + 12);
        g->addWidget(m_textEdit);
        auto* row = new QHBoxLayout;
        row->addWidget(label(m_textGroup, "lblVariables"));
        m_variableFilterEdit = new QLineEdit(m_textGroup);
        m_variableFilterEdit->setObjectName(QStringLiteral("edtVariableFilter"));
        m_variableFilterEdit->setPlaceholderText(sectionText("VariableFilter"));
        m_variableFilterEdit->setClearButtonEnabled(true);
        row->addWidget(m_variableFilterEdit, 1);
        g->addLayout(row);
        m_variablesList = new QListWidget(m_textGroup);
        m_variablesList->setObjectName(QStringLiteral("lstVariables"));
        m_variablesList->setMinimumHeight(120);
        m_variablesList->setAlternatingRowColors(true);
        g->addWidget(m_variablesList, 1);
        m_insertVariableButton = new QToolButton(m_textGroup);
        m_insertVariableButton->setObjectName(QStringLiteral("btnInsertVariable"));
        m_insertVariableButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
        g->addWidget(m_insertVariableButton, 0, Qt::AlignRight);
    }
    v->addWidget(m_textGroup);

    // Font and alignment.
    m_fontGroup = group(body, "grpFont");
    {
        auto* f = form(m_fontGroup);
        m_fontCombo = combo(m_fontGroup, "cbFont");
        // The first entry's data is an empty string, which stands for the default font.
        // showSelection's findData on an empty family lands on this entry.
        m_fontCombo->addItem(sectionText("DefaultFont"), QString());
        for (const QString& family : QFontDatabase::families())
            m_fontCombo->addItem(family, family);
        m_fontCombo->setMaxVisibleItems(20);
        m_fontCombo->setMinimumContentsLength(10);
        m_fontCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        f->addRow(label(m_fontGroup, "lblFont"), m_fontCombo);
        auto* row = new QHBoxLayout;
        m_fontSizeSpin = new QDoubleSpinBox(m_fontGroup);
        m_fontSizeSpin->setObjectName(QStringLiteral("spnFontSize"));
        // The C locale makes the decimal separator always '.'. With keyboard tracking off,
        // valueChanged fires only when a value is committed or stepped, not on each keystroke.
        m_fontSizeSpin->setLocale(QLocale::c());
        m_fontSizeSpin->setRange(1, 500);
        m_fontSizeSpin->setDecimals(1);
        m_fontSizeSpin->setKeyboardTracking(false);
        row->addWidget(m_fontSizeSpin, 1);
        // Makes a checkable button whose own font shows the style it toggles, and appends it to
        // the size row (captured by reference).
        auto style = [&](const char* name, const char* glyph, void (*apply)(QFont&)) {
            auto* b = new QToolButton(m_fontGroup);
            b->setObjectName(QString::fromLatin1(name));
            b->setCheckable(true);
            b->setText(QString::fromUtf8(glyph));
            QFont f = b->font();
            apply(f);
            b->setFont(f);
            b->setFixedWidth(28);
            row->addWidget(b);
            return b;
        };
        m_boldButton = style("btnBold", "B", [](QFont& f) { f.setBold(true); });
        m_italicButton = style("btnItalic", "I", [](QFont& f) { f.setItalic(true); });
        m_underlineButton = style("btnUnderline", "U", [](QFont& f) { f.setUnderline(true); });
        f->addRow(label(m_fontGroup, "lblFontSize"), row);
        m_textColorButton = new ColorButton("btnTextColor", false, m_fontGroup);
        f->addRow(label(m_fontGroup, "lblTextColor"), m_textColorButton);
        m_hAlignCombo = combo(m_fontGroup, "cbHAlign");
        // The order Left, Center, Right must match the h[] table in the activated handler below.
        m_hAlignCombo->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
        f->addRow(label(m_fontGroup, "lblHAlign"), m_hAlignCombo);
        m_vAlignCombo = combo(m_fontGroup, "cbVAlign");
        m_vAlignCombo->addItems({QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")});
        f->addRow(label(m_fontGroup, "lblVAlign"), m_vAlignCombo);
        m_wrapCheck = check(m_fontGroup, "chkWrap");
        f->addRow(QString(), m_wrapCheck);
    }
    v->addWidget(m_fontGroup);

    // Frame lines and background.
    m_frameGroup = group(body, "grpFrame");
    {
        auto* f = form(m_frameGroup);
        auto* sides = new QHBoxLayout;
        m_frameLeftCheck = check(m_frameGroup, "chkFrameLeft");
        m_frameTopCheck = check(m_frameGroup, "chkFrameTop");
        m_frameRightCheck = check(m_frameGroup, "chkFrameRight");
        m_frameBottomCheck = check(m_frameGroup, "chkFrameBottom");
        for (QCheckBox* c : {m_frameLeftCheck, m_frameTopCheck, m_frameRightCheck, m_frameBottomCheck})
            sides->addWidget(c);
        sides->addStretch(1);
        f->addRow(label(m_frameGroup, "lblFrameSides"), sides);
        m_frameWidthSpin = mmBox(m_frameGroup, "spnFrameWidth", 0, 50, 0.1);
        f->addRow(label(m_frameGroup, "lblFrameWidth"), m_frameWidthSpin);
        m_textFillButton = new ColorButton("btnTextFill", true, m_frameGroup);
        f->addRow(label(m_frameGroup, "lblFill"), m_textFillButton);
    }
    v->addWidget(m_frameGroup);

    // How values print.
    m_formatGroup = group(body, "grpFormat");
    {
        m_formatForm = form(m_formatGroup);
        m_formatCombo = combo(m_formatGroup, "cbFormat");
        // The row index is cast straight to ValueFormat::Kind, so this order must follow that
        // enum. showFormatRows relies on 1 for numbers and 2 and 3 for dates.
        m_formatCombo->addItems({QStringLiteral("General"), QStringLiteral("Number"), QStringLiteral("Date"), QStringLiteral("Date and time")});
        m_formatForm->addRow(label(m_formatGroup, "lblFormat"), m_formatCombo);
        m_decimalsSpin = new QSpinBox(m_formatGroup);
        m_decimalsSpin->setObjectName(QStringLiteral("spnDecimals"));
        m_decimalsSpin->setRange(0, 10);
        m_formatForm->addRow(label(m_formatGroup, "lblDecimals"), m_decimalsSpin);
        m_thousandsCheck = check(m_formatGroup, "chkThousands");
        m_formatForm->addRow(QString(), m_thousandsCheck);
        m_hideZeroCheck = check(m_formatGroup, "chkHideZero");
        m_formatForm->addRow(QString(), m_hideZeroCheck);
        m_patternEdit = new QLineEdit(m_formatGroup);
        m_patternEdit->setObjectName(QStringLiteral("edtPattern"));
        m_patternEdit->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
        m_formatForm->addRow(label(m_formatGroup, "lblPattern"), m_patternEdit);
    }
    v->addWidget(m_formatGroup);

    // Lines and rectangles.
    m_lineGroup = group(body, "grpLine");
    {
        m_lineForm = form(m_lineGroup);
        m_lineWidthSpin = mmBox(m_lineGroup, "spnLineWidth", 0, 50, 0.1);
        m_lineForm->addRow(label(m_lineGroup, "lblLineWidth"), m_lineWidthSpin);
        m_lineColorButton = new ColorButton("btnLineColor", true, m_lineGroup);
        m_lineForm->addRow(label(m_lineGroup, "lblLineColor"), m_lineColorButton);
        m_rectFillButton = new ColorButton("btnRectFill", true, m_lineGroup);
        m_lineForm->addRow(label(m_lineGroup, "lblFill"), m_rectFillButton);
    }
    v->addWidget(m_lineGroup);

    // Pictures.
    m_pictureGroup = group(body, "grpPicture");
    {
        auto* f = form(m_pictureGroup);
        m_pictureVariableCombo = combo(m_pictureGroup, "cbPictureVariable", true);
        f->addRow(label(m_pictureGroup, "lblPictureVariable"), m_pictureVariableCombo);
        m_pictureFileEdit = new QLineEdit(m_pictureGroup);
        m_pictureFileEdit->setObjectName(QStringLiteral("edtPictureFile"));
        f->addRow(label(m_pictureGroup, "lblPictureFile"), m_pictureFileEdit);
        m_keepAspectCheck = check(m_pictureGroup, "chkKeepAspect");
        f->addRow(QString(), m_keepAspectCheck);
    }
    v->addWidget(m_pictureGroup);

    // Bands.
    m_bandGroup = group(body, "grpBand");
    {
        m_bandForm = form(m_bandGroup);
        m_bandHeightSpin = mmBox(m_bandGroup, "spnBandHeight", 0, 2000);
        m_bandForm->addRow(label(m_bandGroup, "lblBandHeight"), m_bandHeightSpin);
        m_dataSetCombo = combo(m_bandGroup, "cbDataSet", true);
        m_bandForm->addRow(label(m_bandGroup, "lblDataSet"), m_dataSetCombo);
    }
    v->addWidget(m_bandGroup);

    // The page.
    m_pageGroup = group(body, "grpPage");
    {
        auto* f = form(m_pageGroup);
        m_reportNameEdit = new QLineEdit(m_pageGroup);
        m_reportNameEdit->setObjectName(QStringLiteral("edtReportName"));
        f->addRow(label(m_pageGroup, "lblReportName"), m_reportNameEdit);
        m_paperCombo = combo(m_pageGroup, "cbPaper");
        for (const Paper& p : kPapers)
            m_paperCombo->addItem(QString::fromLatin1(p.name), int(p.id));
        // The custom entry's data is -1. Choosing it changes nothing, and the width and height
        // boxes then set a free size.
        m_paperCombo->addItem(sectionText("CustomPaper"), -1);
        f->addRow(label(m_pageGroup, "lblPaper"), m_paperCombo);
        m_paperWidthSpin = mmBox(m_pageGroup, "spnPaperWidth", 10, 1000);
        f->addRow(label(m_pageGroup, "lblPaperWidth"), m_paperWidthSpin);
        m_paperHeightSpin = mmBox(m_pageGroup, "spnPaperHeight", 10, 1000);
        f->addRow(label(m_pageGroup, "lblPaperHeight"), m_paperHeightSpin);
        m_orientationCombo = combo(m_pageGroup, "cbOrientation");
        m_orientationCombo->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
        f->addRow(label(m_pageGroup, "lblOrientation"), m_orientationCombo);
        m_marginLeftSpin = mmBox(m_pageGroup, "spnMarginLeft", 0, 500);
        f->addRow(label(m_pageGroup, "lblMarginLeft"), m_marginLeftSpin);
        m_marginTopSpin = mmBox(m_pageGroup, "spnMarginTop", 0, 500);
        f->addRow(label(m_pageGroup, "lblMarginTop"), m_marginTopSpin);
        m_marginRightSpin = mmBox(m_pageGroup, "spnMarginRight", 0, 500);
        f->addRow(label(m_pageGroup, "lblMarginRight"), m_marginRightSpin);
        m_marginBottomSpin = mmBox(m_pageGroup, "spnMarginBottom", 0, 500);
        f->addRow(label(m_pageGroup, "lblMarginBottom"), m_marginBottomSpin);
    }
    v->addWidget(m_pageGroup);
    v->addStretch(1);
    setWidget(body);

    // ---- edits go into the model
    const auto geometry = [this](const char* key, QDoubleSpinBox* box, double ReportObject::*field) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, key, field](double value) {
            change(QLatin1String(key), [&](ReportObject& o) {
                // Width and height are clamped at 0 for every kind except lines. For example, -5
                // typed as a text object's width is stored as 0, while a line keeps -5.
                if (field == &ReportObject::width || field == &ReportObject::height) {
                    if (o.kind != ReportObject::Kind::Line)
                        value = std::max(0.0, value);
                }
                o.*field = value;
            });
        });
    };
    geometry("x", m_xSpin, &ReportObject::x);
    geometry("y", m_ySpin, &ReportObject::y);
    geometry("width", m_widthSpin, &ReportObject::width);
    geometry("height", m_heightSpin, &ReportObject::height);
    // textChanged also fires on setPlainText. showSelection sets m_filling first, so that fill
    // does not become a model change.
    connect(m_textEdit, &QPlainTextEdit::textChanged, this, [this] {
        change(QStringLiteral("text"), [&](ReportObject& o) { o.text = m_textEdit->toPlainText(); });
    });
    connect(m_variableFilterEdit, &QLineEdit::textChanged, this, [this] { filterVariables(); });
    connect(m_variablesList, &QListWidget::itemActivated, this, [this] { insertVariable(); });
    connect(m_insertVariableButton, &QToolButton::clicked, this, [this] { insertVariable(); });
    // activated fires only on a user choice, not on setCurrentIndex, so combos filled by
    // showSelection never write back.
    connect(m_fontCombo, &QComboBox::activated, this, [this](int i) {
        change(QStringLiteral("font"), [&](ReportObject& o) { o.style.fontFamily = m_fontCombo->itemData(i).toString(); });
    });
    connect(m_fontSizeSpin, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        change(QStringLiteral("fontSize"), [&](ReportObject& o) { o.style.fontSize = v; });
    });
    // Toggles and colour picks pass no key, unlike the typed fields, which pass one naming the
    // field and the object.
    connect(m_boldButton, &QToolButton::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.style.bold = on; }); });
    connect(m_italicButton, &QToolButton::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.style.italic = on; }); });
    connect(m_underlineButton, &QToolButton::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.style.underline = on; }); });
    m_textColorButton->chosen = [this](const QColor& c) { change({}, [&](ReportObject& o) { o.style.color = c; }); };
    connect(m_hAlignCombo, &QComboBox::activated, this, [this](int i) {
        static const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        // Keeps the vertical bits and replaces the horizontal ones. For example,
        // AlignRight|AlignBottom with Center chosen (i = 1) becomes AlignHCenter|AlignBottom.
        change({}, [&](ReportObject& o) { o.style.align = (o.style.align & Qt::AlignVertical_Mask) | h[i]; });
    });
    connect(m_vAlignCombo, &QComboBox::activated, this, [this](int i) {
        static const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        change({}, [&](ReportObject& o) { o.style.align = (o.style.align & Qt::AlignHorizontal_Mask) | v[i]; });
    });
    connect(m_wrapCheck, &QCheckBox::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.style.wordWrap = on; }); });
    // Every side box rebuilds the whole frame string from all four boxes, always in the order l,
    // t, r, b. With left and bottom checked, the string is "lb".
    for (QCheckBox* side : {m_frameLeftCheck, m_frameTopCheck, m_frameRightCheck, m_frameBottomCheck}) {
        connect(side, &QCheckBox::toggled, this, [this] {
            change({}, [&](ReportObject& o) {
                QString f;
                if (m_frameLeftCheck->isChecked())
                    f += u'l';
                if (m_frameTopCheck->isChecked())
                    f += u't';
                if (m_frameRightCheck->isChecked())
                    f += u'r';
                if (m_frameBottomCheck->isChecked())
                    f += u'b';
                o.style.frame = f;
            });
        });
    }
    connect(m_frameWidthSpin, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        change(QStringLiteral("frameWidth"), [&](ReportObject& o) { o.style.frameWidth = v; });
    });
    m_textFillButton->chosen = [this](const QColor& c) { change({}, [&](ReportObject& o) { o.style.fill = c; }); };
    connect(m_formatCombo, &QComboBox::activated, this, [this](int i) {
        // The rows are reshown after the model change because the visible rows depend on the new
        // kind.
        change({}, [&](ReportObject& o) { o.format.kind = ValueFormat::Kind(i); });
        showFormatRows();
    });
    connect(m_decimalsSpin, &QSpinBox::valueChanged, this, [this](int v) {
        change(QStringLiteral("decimals"), [&](ReportObject& o) { o.format.decimals = v; });
    });
    connect(m_thousandsCheck, &QCheckBox::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.format.thousands = on; }); });
    connect(m_hideZeroCheck, &QCheckBox::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.format.hideZero = on; }); });
    // textEdited fires only on user edits, so setText in showSelection does not reach the model.
    // The pattern is stored trimmed.
    connect(m_patternEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        change(QStringLiteral("pattern"), [&](ReportObject& o) { o.format.pattern = t.trimmed(); });
    });
    connect(m_lineWidthSpin, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        change(QStringLiteral("lineWidth"), [&](ReportObject& o) { o.lineWidth = v; });
    });
    m_lineColorButton->chosen = [this](const QColor& c) { change({}, [&](ReportObject& o) { o.lineColor = c; }); };
    m_rectFillButton->chosen = [this](const QColor& c) { change({}, [&](ReportObject& o) { o.fillColor = c; }); };
    // Unlike activated, currentTextChanged also fires on programmatic changes, which is why
    // refreshVariables sets m_filling around its refill. Brackets copied from a text are stripped:
    // "[ Photo ]" is stored as "Photo".
    connect(m_pictureVariableCombo, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        change(QStringLiteral("pictureVariable"), [&](ReportObject& o) {
            QString name = t.trimmed();
            if (name.startsWith(u'[') && name.endsWith(u']'))
                name = name.mid(1, name.size() - 2).trimmed();
            o.variable = name;
        });
    });
    connect(m_pictureFileEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        change(QStringLiteral("pictureFile"), [&](ReportObject& o) { o.file = t.trimmed(); });
    });
    connect(m_keepAspectCheck, &QCheckBox::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.keepAspect = on; }); });

    connect(m_bandHeightSpin, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        // A band height change passes true because bands below it move. changeBand then rebuilds
        // the structure and reselects the band.
        changeBand(QStringLiteral("bandHeight"), [&](ReportBand& b) { b.height = v; }, true);
    });
    connect(m_dataSetCombo, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        changeBand(QStringLiteral("dataSet"), [&](ReportBand& b) { b.dataSet = t.trimmed(); }, false);
    });

    connect(m_reportNameEdit, &QLineEdit::textEdited, this, [this](const QString& t) {
        changePage(QStringLiteral("name"), [&](ReportTemplate& r) { r.name = t; });
    });
    // The preset size is in portrait and is rounded to 0.1 mm, for example A4 stays 210 × 297.
    // Orientation is a separate field, so width and height are not swapped here.
    connect(m_paperCombo, &QComboBox::activated, this, [this](int i) {
        const int id = m_paperCombo->itemData(i).toInt();
        if (id < 0)
            return;
        const QSizeF s = QPageSize::size(QPageSize::PageSizeId(id), QPageSize::Millimeter);
        changePage({}, [&](ReportTemplate& r) {
            r.page.width = std::round(s.width() * 10) / 10;
            r.page.height = std::round(s.height() * 10) / 10;
        });
    });
    // The page counterpart of geometry: it binds one spin box to one PageSetup member, keyed as
    // "page:<field>" by changePage.
    const auto pageBox = [this](const char* key, QDoubleSpinBox* box, double PageSetup::*field) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, key, field](double v) {
            changePage(QLatin1String(key), [&](ReportTemplate& r) { r.page.*field = v; });
        });
    };
    pageBox("paperWidth", m_paperWidthSpin, &PageSetup::width);
    pageBox("paperHeight", m_paperHeightSpin, &PageSetup::height);
    pageBox("marginLeft", m_marginLeftSpin, &PageSetup::marginLeft);
    pageBox("marginTop", m_marginTopSpin, &PageSetup::marginTop);
    pageBox("marginRight", m_marginRightSpin, &PageSetup::marginRight);
    pageBox("marginBottom", m_marginBottomSpin, &PageSetup::marginBottom);
    connect(m_orientationCombo, &QComboBox::activated, this, [this](int i) {
        changePage({}, [&](ReportTemplate& r) { r.page.landscape = i == 1; });
    });
}

// Returns a pointer into the model's lists, or null when the selection indexes are out of range
// (for example -1 when nothing is selected). The pointer is only good until those lists change.
ReportObject* PropertyPanel::object()
{
    ReportTemplate& r = m_form->model();
    if (m_band < 0 || m_band >= r.bands.size() || m_object < 0 || m_object >= r.bands[m_band].objects.size())
        return nullptr;
    return &r.bands[m_band].objects[m_object];
}

ReportBand* PropertyPanel::band()
{
    ReportTemplate& r = m_form->model();
    if (m_band < 0 || m_band >= r.bands.size())
        return nullptr;
    return &r.bands[m_band];
}

// Edits made while filling, or with no object selected, are dropped. A non-empty key is extended
// with the band and object, for example "x:2:5" for band 2, object 5. The lambda runs on the live
// model between beginChange and objectsChanged.
void PropertyPanel::change(const QString& key, const std::function<void(ReportObject&)>& f)
{
    if (m_filling || !object())
        return;
    m_form->beginChange(key.isEmpty() ? QString() : QStringLiteral("%1:%2:%3").arg(key).arg(m_band).arg(m_object));
    f(*object());
    m_form->objectsChanged();
}

// The key always names the band, for example "bandHeight:3". With structure set, the window
// rebuilds and the same band index is then reselected; m_band is copied first so the index used is
// the one edited.
void PropertyPanel::changeBand(const QString& key, const std::function<void(ReportBand&)>& f, bool structure)
{
    if (m_filling || !band())
        return;
    m_form->beginChange(QStringLiteral("%1:%2").arg(key).arg(m_band));
    f(*band());
    if (structure) {
        const int b = m_band;
        m_form->structureChanged();
        m_form->selectBand(b);
    } else {
        m_form->objectsChanged();
    }
}

// Renaming the report only needs objectsChanged. Every other page edit (size, orientation,
// margins) goes through structureChanged.
void PropertyPanel::changePage(const QString& key, const std::function<void(ReportTemplate&)>& f)
{
    if (m_filling)
        return;
    m_form->beginChange(key.isEmpty() ? QString() : QStringLiteral("page:%1").arg(key));
    f(m_form->model());
    if (key == QLatin1String("name")) {
        m_form->objectsChanged();
        return;
    }
    m_form->structureChanged();
}

void PropertyPanel::showGeometry()
{
    if (const ReportObject* o = object())
        showGeometry(QRectF(o->x, o->y, o->width, o->height));
}

// Saves and restores m_filling rather than clearing it, so a call made inside showSelection leaves
// filling on. A call from elsewhere still does not echo the values back into the model.
void PropertyPanel::showGeometry(const QRectF& g)
{
    const bool filling = m_filling;
    m_filling = true;
    m_xSpin->setValue(g.x());
    m_ySpin->setValue(g.y());
    m_widthSpin->setValue(g.width());
    m_heightSpin->setValue(g.height());
    m_filling = filling;
}

// Kind 1 (Number) shows decimals, thousands and hide-zero. Kinds 2 and 3 (date, date and time)
// show the pattern. Kind 0 (General) shows none of these rows.
void PropertyPanel::showFormatRows()
{
    const int kind = m_formatCombo->currentIndex();
    m_formatForm->setRowVisible(m_decimalsSpin, kind == 1);
    m_formatForm->setRowVisible(m_thousandsCheck, kind == 1);
    m_formatForm->setRowVisible(m_hideZeroCheck, kind == 1);
    m_formatForm->setRowVisible(m_patternEdit, kind == 2 || kind == 3);
}

// Defaults to the custom entry, then picks the preset whose portrait size is within 0.6 mm of both
// stored sides. For example, 210.2 × 296.8 selects A4. Landscape pages match as well, because the
// size is stored unswapped.
void PropertyPanel::showPaper()
{
    const PageSetup& p = m_form->currentTemplate().page;
    int index = m_paperCombo->count() - 1;
    for (int i = 0; i < int(std::size(kPapers)); ++i) {
        const QSizeF s = QPageSize::size(kPapers[i].id, QPageSize::Millimeter);
        if (std::abs(s.width() - p.width) < 0.6 && std::abs(s.height() - p.height) < 0.6)
            index = i;
    }
    m_paperCombo->setCurrentIndex(index);
}

// Gathers the variables from the options, then five built-in names, then the template's subtotals.
// Names that repeat case-insensitively are dropped and the first is kept. Each item shows "display
// [name]" when it has a display text and stores the bare name as data.
void PropertyPanel::refreshVariables()
{
    m_variablesList->clear();
    QStringList names;
    QList<Variable> all = parseVariables(m_form->options().variables);
    for (const char* builtIn : {"Page#", "TotalPages#", "Line#", "Date", "Time"})
        all.append({QString::fromLatin1(builtIn), QString()});
    for (const ReportSubtotal& s : m_form->currentTemplate().subtotals)
        all.append({s.name, QString()});
    QStringList seen;
    for (const Variable& v : std::as_const(all)) {
        if (seen.contains(v.name, Qt::CaseInsensitive))
            continue;
        seen.append(v.name);
        auto* item = new QListWidgetItem(v.display.isEmpty() ? v.name : QStringLiteral("%1  [%2]").arg(v.display, v.name), m_variablesList);
        item->setData(Qt::UserRole, v.name);
        item->setToolTip(QString(u'[' + v.name + u']'));
    }
    // The picture combo is refilled with a blank entry plus every name. The text typed before is
    // put back, and m_filling stops the refill from writing to the model.
    const QString current = m_pictureVariableCombo->currentText();
    const bool filling = m_filling;
    m_filling = true;
    m_pictureVariableCombo->clear();
    m_pictureVariableCombo->addItem(QString());
    m_pictureVariableCombo->addItems(seen);
    m_pictureVariableCombo->setEditText(current);
    m_filling = filling;
    filterVariables();
}

// Matches the shown text case-insensitively, so a filter finds either the display text or the
// name. An empty filter shows every item.
void PropertyPanel::filterVariables()
{
    const QString f = m_variableFilterEdit->text().trimmed();
    for (int i = 0; i < m_variablesList->count(); ++i) {
        QListWidgetItem* item = m_variablesList->item(i);
        item->setHidden(!f.isEmpty() && !item->text().contains(f, Qt::CaseInsensitive));
    }
}

// The current item can be one the filter has hidden, so hidden items are ignored. Inserting
// "[name]" at the cursor fires textChanged, which stores the text through change.
void PropertyPanel::insertVariable()
{
    QListWidgetItem* item = m_variablesList->currentItem();
    if (!item || item->isHidden() || !object())
        return;
    m_textEdit->insertPlainText(QString(u'[' + item->data(Qt::UserRole).toString() + u']'));
    m_textEdit->setFocus();
}

// The text group is visible only while a single text object is selected, so otherwise this does
// nothing.
void PropertyPanel::focusText()
{
    if (m_textGroup->isVisible()) {
        m_textEdit->setFocus();
        m_textEdit->selectAll();
    }
}

// m_filling stays on for the whole fill, so the setValue, setChecked and setText calls below do
// not create model changes. It is cleared only at the end.
void PropertyPanel::showSelection()
{
    m_band = m_form->selectedBand();
    m_object = m_form->selectedObject();
    m_filling = true;
    const ReportTemplate& r = m_form->currentTemplate();
    const ReportObject* o = object();
    const ReportBand* b = band();
    const bool isText = o && o->kind == ReportObject::Kind::Text;
    const bool isLine = o && o->kind == ReportObject::Kind::Line;
    const bool isRect = o && o->kind == ReportObject::Kind::Rect;
    const bool isPicture = o && o->kind == ReportObject::Kind::Picture;
    const int many = m_form->selectedObjectCount();

    // The band group shows only for a band without an object, and the page group only when there
    // is neither a band nor any selected object.
    m_geometryGroup->setVisible(o);
    m_textGroup->setVisible(isText);
    m_fontGroup->setVisible(isText);
    m_frameGroup->setVisible(isText);
    m_formatGroup->setVisible(isText);
    m_lineGroup->setVisible(isLine || isRect);
    m_pictureGroup->setVisible(isPicture);
    m_bandGroup->setVisible(b && !o);
    m_pageGroup->setVisible(!b && many == 0);

    if (many > 1) {
        m_title->setText(FormatText(sectionText("ManySelected"), {QString::number(many)}));
    } else if (o) {
        // Indexed by the object's kind, so this list must follow the order of ReportObject::Kind.
        // A non-null o implies a non-null b, because object() checks the band index first.
        static const char* kinds[] = {"KindText", "KindLine", "KindRect", "KindPicture"};
        m_title->setText(QStringLiteral("%1 · %2").arg(sectionText(kinds[int(o->kind)]), m_form->bandTitle(*b)));
    } else if (b) {
        m_title->setText(m_form->bandTitle(*b));
    } else {
        m_title->setText(sectionText("PageTitle"));
    }

    if (o) {
        // Only lines may have a negative width or height. Other kinds get a minimum of 0 before
        // their values are set, so a stored negative size shows as 0.
        const double minSize = isLine ? -1000 : 0;
        m_widthSpin->setMinimum(minSize);
        m_heightSpin->setMinimum(minSize);
        showGeometry(QRectF(o->x, o->y, o->width, o->height));
    }
    if (isText) {
        // Setting the same text again would reset the cursor while the user types, so the text is
        // only replaced when it differs.
        if (m_textEdit->toPlainText() != o->text)
            m_textEdit->setPlainText(o->text);
        // A family missing from the font database is added as an extra entry, so the stored name
        // still shows and is kept.
        int font = m_fontCombo->findData(o->style.fontFamily);
        if (font < 0) {
            m_fontCombo->addItem(o->style.fontFamily, o->style.fontFamily);
            font = m_fontCombo->count() - 1;
        }
        m_fontCombo->setCurrentIndex(font);
        m_fontSizeSpin->setValue(o->style.fontSize);
        m_boldButton->setChecked(o->style.bold);
        m_italicButton->setChecked(o->style.italic);
        m_underlineButton->setChecked(o->style.underline);
        m_textColorButton->setColor(o->style.color);
        const Qt::Alignment a = o->style.align;
        // HCenter is tested before Right, and anything else counts as Left. With no vertical flag,
        // Middle is shown. For example, a plain AlignRight shows Right and Middle.
        m_hAlignCombo->setCurrentIndex(a & Qt::AlignHCenter ? 1 : a & Qt::AlignRight ? 2 : 0);
        m_vAlignCombo->setCurrentIndex(a & Qt::AlignTop ? 0 : a & Qt::AlignBottom ? 2 : 1);
        m_wrapCheck->setChecked(o->style.wordWrap);
        m_frameLeftCheck->setChecked(o->style.frame.contains(u'l'));
        m_frameTopCheck->setChecked(o->style.frame.contains(u't'));
        m_frameRightCheck->setChecked(o->style.frame.contains(u'r'));
        m_frameBottomCheck->setChecked(o->style.frame.contains(u'b'));
        m_frameWidthSpin->setValue(o->style.frameWidth);
        m_textFillButton->setColor(o->style.fill);
        m_formatCombo->setCurrentIndex(int(o->format.kind));
        m_decimalsSpin->setValue(o->format.decimals);
        m_thousandsCheck->setChecked(o->format.thousands);
        m_hideZeroCheck->setChecked(o->format.hideZero);
        m_patternEdit->setText(o->format.pattern);
        showFormatRows();
    }
    if (isLine || isRect) {
        m_lineWidthSpin->setValue(o->lineWidth);
        m_lineColorButton->setColor(o->lineColor);
        m_rectFillButton->setColor(o->fillColor);
        // Only rectangles have a fill, so that row is hidden for lines.
        m_lineForm->setRowVisible(m_rectFillButton, isRect);
    }
    if (isPicture) {
        m_pictureVariableCombo->setEditText(o->variable);
        m_pictureFileEdit->setText(o->file);
        m_keepAspectCheck->setChecked(o->keepAspect);
    }
    if (b && !o) {
        m_bandHeightSpin->setValue(b->height);
        // The data set row applies only to master data bands. Its list is the options' data sets
        // plus any data set another band already uses, compared case-insensitively, with the
        // band's own value kept as the edit text.
        const bool master = b->kind == ReportBand::Kind::MasterData;
        m_bandForm->setRowVisible(m_dataSetCombo, master);
        if (master) {
            QStringList sets = m_form->options().dataSets;
            for (const ReportBand& other : r.bands) {
                if (!other.dataSet.isEmpty() && !sets.contains(other.dataSet, Qt::CaseInsensitive))
                    sets.append(other.dataSet);
            }
            m_dataSetCombo->clear();
            m_dataSetCombo->addItems(sets);
            m_dataSetCombo->setEditText(b->dataSet);
        }
    }
    // Shown only when nothing is selected. showPaper runs before the width and height boxes are
    // set and reads the template directly.
    if (!b && many == 0) {
        m_reportNameEdit->setText(r.name);
        showPaper();
        m_paperWidthSpin->setValue(r.page.width);
        m_paperHeightSpin->setValue(r.page.height);
        m_orientationCombo->setCurrentIndex(r.page.landscape ? 1 : 0);
        m_marginLeftSpin->setValue(r.page.marginLeft);
        m_marginTopSpin->setValue(r.page.marginTop);
        m_marginRightSpin->setValue(r.page.marginRight);
        m_marginBottomSpin->setValue(r.page.marginBottom);
    }
    m_filling = false;
}

} // namespace reports
