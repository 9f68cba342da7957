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
    ColorButton(const char* name, bool allowNone, QWidget* parent) : QToolButton(parent)
    {
        setObjectName(QString::fromLatin1(name));
        setPopupMode(QToolButton::InstantPopup);
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setMinimumWidth(110);
        auto* menu = new QMenu(this);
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
        connect(other, &QAction::triggered, this, [this] {
            const QColor c = QColorDialog::getColor(m_color.isValid() ? m_color : Qt::black, this);
            if (c.isValid())
                choose(c);
        });
        setMenu(menu);
        setColor(QColor());
    }

    void setColor(const QColor& c)
    {
        m_color = c;
        setIcon(swatch(c));
        setText(c.isValid() ? c.name() : sectionText("NoColor"));
    }
    QColor color() const { return m_color; }
    std::function<void(const QColor&)> chosen;

private:
    void choose(const QColor& c)
    {
        setColor(c);
        if (chosen)
            chosen(c);
    }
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

struct Paper {
    const char* name;
    QPageSize::PageSizeId id;
};
const Paper kPapers[] = {{"A3", QPageSize::A3}, {"A4", QPageSize::A4}, {"A5", QPageSize::A5}, {"B5", QPageSize::B5},
                         {"Letter", QPageSize::Letter}};

} // namespace

PropertyPanel::PropertyPanel(TFrmReportDesigner* owner) : QScrollArea(owner), m_form(owner)
{
    setObjectName(QStringLiteral("PropertyPanel"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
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
    grpGeometry = group(body, "grpGeometry");
    {
        auto* g = new QGridLayout(grpGeometry);
        g->setContentsMargins(8, 6, 8, 8);
        g->setHorizontalSpacing(6);
        spnX = mmBox(grpGeometry, "spnX", -1000, 1000);
        spnY = mmBox(grpGeometry, "spnY", -1000, 1000);
        spnWidth = mmBox(grpGeometry, "spnWidth", -1000, 1000);
        spnHeight = mmBox(grpGeometry, "spnHeight", -1000, 1000);
        g->addWidget(label(grpGeometry, "lblX"), 0, 0, Qt::AlignRight);
        g->addWidget(spnX, 0, 1);
        g->addWidget(label(grpGeometry, "lblY"), 0, 2, Qt::AlignRight);
        g->addWidget(spnY, 0, 3);
        g->addWidget(label(grpGeometry, "lblWidth"), 1, 0, Qt::AlignRight);
        g->addWidget(spnWidth, 1, 1);
        g->addWidget(label(grpGeometry, "lblHeight"), 1, 2, Qt::AlignRight);
        g->addWidget(spnHeight, 1, 3);
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
    }
    v->addWidget(grpGeometry);

    // Text and the variables to put into it.
    grpText = group(body, "grpText");
    {
        auto* g = new QVBoxLayout(grpText);
        g->setContentsMargins(8, 6, 8, 8);
        edtText = new QPlainTextEdit(grpText);
        edtText->setObjectName(QStringLiteral("edtText"));
        edtText->setTabChangesFocus(true);
        edtText->setFixedHeight(edtText->fontMetrics().lineSpacing() * 4 + 12);
        g->addWidget(edtText);
        auto* row = new QHBoxLayout;
        row->addWidget(label(grpText, "lblVariables"));
        edtVariableFilter = new QLineEdit(grpText);
        edtVariableFilter->setObjectName(QStringLiteral("edtVariableFilter"));
        edtVariableFilter->setPlaceholderText(sectionText("VariableFilter"));
        edtVariableFilter->setClearButtonEnabled(true);
        row->addWidget(edtVariableFilter, 1);
        g->addLayout(row);
        lstVariables = new QListWidget(grpText);
        lstVariables->setObjectName(QStringLiteral("lstVariables"));
        lstVariables->setMinimumHeight(120);
        lstVariables->setAlternatingRowColors(true);
        g->addWidget(lstVariables, 1);
        btnInsertVariable = new QToolButton(grpText);
        btnInsertVariable->setObjectName(QStringLiteral("btnInsertVariable"));
        btnInsertVariable->setToolButtonStyle(Qt::ToolButtonTextOnly);
        g->addWidget(btnInsertVariable, 0, Qt::AlignRight);
    }
    v->addWidget(grpText);

    // Font and alignment.
    grpFont = group(body, "grpFont");
    {
        auto* f = form(grpFont);
        cbFont = combo(grpFont, "cbFont");
        cbFont->addItem(sectionText("DefaultFont"), QString());
        for (const QString& family : QFontDatabase::families())
            cbFont->addItem(family, family);
        cbFont->setMaxVisibleItems(20);
        cbFont->setMinimumContentsLength(10);
        cbFont->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        f->addRow(label(grpFont, "lblFont"), cbFont);
        auto* row = new QHBoxLayout;
        spnFontSize = new QDoubleSpinBox(grpFont);
        spnFontSize->setObjectName(QStringLiteral("spnFontSize"));
        spnFontSize->setLocale(QLocale::c());
        spnFontSize->setRange(1, 500);
        spnFontSize->setDecimals(1);
        spnFontSize->setKeyboardTracking(false);
        row->addWidget(spnFontSize, 1);
        auto style = [&](const char* name, const char* glyph, void (*apply)(QFont&)) {
            auto* b = new QToolButton(grpFont);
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
        btnBold = style("btnBold", "B", [](QFont& f) { f.setBold(true); });
        btnItalic = style("btnItalic", "I", [](QFont& f) { f.setItalic(true); });
        btnUnderline = style("btnUnderline", "U", [](QFont& f) { f.setUnderline(true); });
        f->addRow(label(grpFont, "lblFontSize"), row);
        btnTextColor = new ColorButton("btnTextColor", false, grpFont);
        f->addRow(label(grpFont, "lblTextColor"), btnTextColor);
        cbHAlign = combo(grpFont, "cbHAlign");
        cbHAlign->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
        f->addRow(label(grpFont, "lblHAlign"), cbHAlign);
        cbVAlign = combo(grpFont, "cbVAlign");
        cbVAlign->addItems({QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")});
        f->addRow(label(grpFont, "lblVAlign"), cbVAlign);
        chkWrap = check(grpFont, "chkWrap");
        f->addRow(QString(), chkWrap);
    }
    v->addWidget(grpFont);

    // Frame lines and background.
    grpFrame = group(body, "grpFrame");
    {
        auto* f = form(grpFrame);
        auto* sides = new QHBoxLayout;
        chkFrameLeft = check(grpFrame, "chkFrameLeft");
        chkFrameTop = check(grpFrame, "chkFrameTop");
        chkFrameRight = check(grpFrame, "chkFrameRight");
        chkFrameBottom = check(grpFrame, "chkFrameBottom");
        for (QCheckBox* c : {chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom})
            sides->addWidget(c);
        sides->addStretch(1);
        f->addRow(label(grpFrame, "lblFrameSides"), sides);
        spnFrameWidth = mmBox(grpFrame, "spnFrameWidth", 0, 50, 0.1);
        f->addRow(label(grpFrame, "lblFrameWidth"), spnFrameWidth);
        btnTextFill = new ColorButton("btnTextFill", true, grpFrame);
        f->addRow(label(grpFrame, "lblFill"), btnTextFill);
    }
    v->addWidget(grpFrame);

    // How values print.
    grpFormat = group(body, "grpFormat");
    {
        formatForm = form(grpFormat);
        cbFormat = combo(grpFormat, "cbFormat");
        cbFormat->addItems({QStringLiteral("General"), QStringLiteral("Number"), QStringLiteral("Date"), QStringLiteral("Date and time")});
        formatForm->addRow(label(grpFormat, "lblFormat"), cbFormat);
        spnDecimals = new QSpinBox(grpFormat);
        spnDecimals->setObjectName(QStringLiteral("spnDecimals"));
        spnDecimals->setRange(0, 10);
        formatForm->addRow(label(grpFormat, "lblDecimals"), spnDecimals);
        chkThousands = check(grpFormat, "chkThousands");
        formatForm->addRow(QString(), chkThousands);
        chkHideZero = check(grpFormat, "chkHideZero");
        formatForm->addRow(QString(), chkHideZero);
        edtPattern = new QLineEdit(grpFormat);
        edtPattern->setObjectName(QStringLiteral("edtPattern"));
        edtPattern->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
        formatForm->addRow(label(grpFormat, "lblPattern"), edtPattern);
    }
    v->addWidget(grpFormat);

    // Lines and rectangles.
    grpLine = group(body, "grpLine");
    {
        lineForm = form(grpLine);
        spnLineWidth = mmBox(grpLine, "spnLineWidth", 0, 50, 0.1);
        lineForm->addRow(label(grpLine, "lblLineWidth"), spnLineWidth);
        btnLineColor = new ColorButton("btnLineColor", true, grpLine);
        lineForm->addRow(label(grpLine, "lblLineColor"), btnLineColor);
        btnRectFill = new ColorButton("btnRectFill", true, grpLine);
        lineForm->addRow(label(grpLine, "lblFill"), btnRectFill);
    }
    v->addWidget(grpLine);

    // Pictures.
    grpPicture = group(body, "grpPicture");
    {
        auto* f = form(grpPicture);
        cbPictureVariable = combo(grpPicture, "cbPictureVariable", true);
        f->addRow(label(grpPicture, "lblPictureVariable"), cbPictureVariable);
        edtPictureFile = new QLineEdit(grpPicture);
        edtPictureFile->setObjectName(QStringLiteral("edtPictureFile"));
        f->addRow(label(grpPicture, "lblPictureFile"), edtPictureFile);
        chkKeepAspect = check(grpPicture, "chkKeepAspect");
        f->addRow(QString(), chkKeepAspect);
    }
    v->addWidget(grpPicture);

    // Bands.
    grpBand = group(body, "grpBand");
    {
        bandForm = form(grpBand);
        spnBandHeight = mmBox(grpBand, "spnBandHeight", 0, 2000);
        bandForm->addRow(label(grpBand, "lblBandHeight"), spnBandHeight);
        cbDataSet = combo(grpBand, "cbDataSet", true);
        bandForm->addRow(label(grpBand, "lblDataSet"), cbDataSet);
    }
    v->addWidget(grpBand);

    // The page.
    grpPage = group(body, "grpPage");
    {
        auto* f = form(grpPage);
        edtReportName = new QLineEdit(grpPage);
        edtReportName->setObjectName(QStringLiteral("edtReportName"));
        f->addRow(label(grpPage, "lblReportName"), edtReportName);
        cbPaper = combo(grpPage, "cbPaper");
        for (const Paper& p : kPapers)
            cbPaper->addItem(QString::fromLatin1(p.name), int(p.id));
        cbPaper->addItem(sectionText("CustomPaper"), -1);
        f->addRow(label(grpPage, "lblPaper"), cbPaper);
        spnPaperWidth = mmBox(grpPage, "spnPaperWidth", 10, 1000);
        f->addRow(label(grpPage, "lblPaperWidth"), spnPaperWidth);
        spnPaperHeight = mmBox(grpPage, "spnPaperHeight", 10, 1000);
        f->addRow(label(grpPage, "lblPaperHeight"), spnPaperHeight);
        cbOrientation = combo(grpPage, "cbOrientation");
        cbOrientation->addItems({QStringLiteral("Portrait"), QStringLiteral("Landscape")});
        f->addRow(label(grpPage, "lblOrientation"), cbOrientation);
        spnMarginLeft = mmBox(grpPage, "spnMarginLeft", 0, 500);
        f->addRow(label(grpPage, "lblMarginLeft"), spnMarginLeft);
        spnMarginTop = mmBox(grpPage, "spnMarginTop", 0, 500);
        f->addRow(label(grpPage, "lblMarginTop"), spnMarginTop);
        spnMarginRight = mmBox(grpPage, "spnMarginRight", 0, 500);
        f->addRow(label(grpPage, "lblMarginRight"), spnMarginRight);
        spnMarginBottom = mmBox(grpPage, "spnMarginBottom", 0, 500);
        f->addRow(label(grpPage, "lblMarginBottom"), spnMarginBottom);
    }
    v->addWidget(grpPage);
    v->addStretch(1);
    setWidget(body);

    // ---- edits go into the model
    const auto geometry = [this](const char* key, QDoubleSpinBox* box, double ReportObject::*field) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, key, field](double value) {
            change(QLatin1String(key), [&](ReportObject& o) {
                if (field == &ReportObject::width || field == &ReportObject::height) {
                    if (o.kind != ReportObject::Kind::Line)
                        value = std::max(0.0, value);
                }
                o.*field = value;
            });
        });
    };
    geometry("x", spnX, &ReportObject::x);
    geometry("y", spnY, &ReportObject::y);
    geometry("width", spnWidth, &ReportObject::width);
    geometry("height", spnHeight, &ReportObject::height);
    connect(edtText, &QPlainTextEdit::textChanged, this, [this] {
        change(QStringLiteral("text"), [&](ReportObject& o) { o.text = edtText->toPlainText(); });
    });
    connect(edtVariableFilter, &QLineEdit::textChanged, this, [this] { filterVariables(); });
    connect(lstVariables, &QListWidget::itemActivated, this, [this] { insertVariable(); });
    connect(btnInsertVariable, &QToolButton::clicked, this, [this] { insertVariable(); });
    connect(cbFont, &QComboBox::activated, this, [this](int i) {
        change(QStringLiteral("font"), [&](ReportObject& o) { o.style.fontFamily = cbFont->itemData(i).toString(); });
    });
    connect(spnFontSize, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        change(QStringLiteral("fontSize"), [&](ReportObject& o) { o.style.fontSize = v; });
    });
    connect(btnBold, &QToolButton::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.style.bold = on; }); });
    connect(btnItalic, &QToolButton::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.style.italic = on; }); });
    connect(btnUnderline, &QToolButton::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.style.underline = on; }); });
    btnTextColor->chosen = [this](const QColor& c) { change({}, [&](ReportObject& o) { o.style.color = c; }); };
    connect(cbHAlign, &QComboBox::activated, this, [this](int i) {
        static const Qt::Alignment h[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
        change({}, [&](ReportObject& o) { o.style.align = (o.style.align & Qt::AlignVertical_Mask) | h[i]; });
    });
    connect(cbVAlign, &QComboBox::activated, this, [this](int i) {
        static const Qt::Alignment v[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
        change({}, [&](ReportObject& o) { o.style.align = (o.style.align & Qt::AlignHorizontal_Mask) | v[i]; });
    });
    connect(chkWrap, &QCheckBox::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.style.wordWrap = on; }); });
    for (QCheckBox* side : {chkFrameLeft, chkFrameTop, chkFrameRight, chkFrameBottom}) {
        connect(side, &QCheckBox::toggled, this, [this] {
            change({}, [&](ReportObject& o) {
                QString f;
                if (chkFrameLeft->isChecked())
                    f += u'l';
                if (chkFrameTop->isChecked())
                    f += u't';
                if (chkFrameRight->isChecked())
                    f += u'r';
                if (chkFrameBottom->isChecked())
                    f += u'b';
                o.style.frame = f;
            });
        });
    }
    connect(spnFrameWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        change(QStringLiteral("frameWidth"), [&](ReportObject& o) { o.style.frameWidth = v; });
    });
    btnTextFill->chosen = [this](const QColor& c) { change({}, [&](ReportObject& o) { o.style.fill = c; }); };
    connect(cbFormat, &QComboBox::activated, this, [this](int i) {
        change({}, [&](ReportObject& o) { o.format.kind = ValueFormat::Kind(i); });
        showFormatRows();
    });
    connect(spnDecimals, &QSpinBox::valueChanged, this, [this](int v) {
        change(QStringLiteral("decimals"), [&](ReportObject& o) { o.format.decimals = v; });
    });
    connect(chkThousands, &QCheckBox::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.format.thousands = on; }); });
    connect(chkHideZero, &QCheckBox::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.format.hideZero = on; }); });
    connect(edtPattern, &QLineEdit::textEdited, this, [this](const QString& t) {
        change(QStringLiteral("pattern"), [&](ReportObject& o) { o.format.pattern = t.trimmed(); });
    });
    connect(spnLineWidth, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        change(QStringLiteral("lineWidth"), [&](ReportObject& o) { o.lineWidth = v; });
    });
    btnLineColor->chosen = [this](const QColor& c) { change({}, [&](ReportObject& o) { o.lineColor = c; }); };
    btnRectFill->chosen = [this](const QColor& c) { change({}, [&](ReportObject& o) { o.fillColor = c; }); };
    connect(cbPictureVariable, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        change(QStringLiteral("pictureVariable"), [&](ReportObject& o) {
            QString name = t.trimmed();
            if (name.startsWith(u'[') && name.endsWith(u']'))
                name = name.mid(1, name.size() - 2).trimmed();
            o.variable = name;
        });
    });
    connect(edtPictureFile, &QLineEdit::textEdited, this, [this](const QString& t) {
        change(QStringLiteral("pictureFile"), [&](ReportObject& o) { o.file = t.trimmed(); });
    });
    connect(chkKeepAspect, &QCheckBox::toggled, this, [this](bool on) { change({}, [&](ReportObject& o) { o.keepAspect = on; }); });

    connect(spnBandHeight, &QDoubleSpinBox::valueChanged, this, [this](double v) {
        changeBand(QStringLiteral("bandHeight"), [&](ReportBand& b) { b.height = v; }, true);
    });
    connect(cbDataSet, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        changeBand(QStringLiteral("dataSet"), [&](ReportBand& b) { b.dataSet = t.trimmed(); }, false);
    });

    connect(edtReportName, &QLineEdit::textEdited, this, [this](const QString& t) {
        changePage(QStringLiteral("name"), [&](ReportTemplate& r) { r.name = t; });
    });
    connect(cbPaper, &QComboBox::activated, this, [this](int i) {
        const int id = cbPaper->itemData(i).toInt();
        if (id < 0)
            return;
        const QSizeF s = QPageSize::size(QPageSize::PageSizeId(id), QPageSize::Millimeter);
        changePage({}, [&](ReportTemplate& r) {
            r.page.width = std::round(s.width() * 10) / 10;
            r.page.height = std::round(s.height() * 10) / 10;
        });
    });
    const auto pageBox = [this](const char* key, QDoubleSpinBox* box, double PageSetup::*field) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, key, field](double v) {
            changePage(QLatin1String(key), [&](ReportTemplate& r) { r.page.*field = v; });
        });
    };
    pageBox("paperWidth", spnPaperWidth, &PageSetup::width);
    pageBox("paperHeight", spnPaperHeight, &PageSetup::height);
    pageBox("marginLeft", spnMarginLeft, &PageSetup::marginLeft);
    pageBox("marginTop", spnMarginTop, &PageSetup::marginTop);
    pageBox("marginRight", spnMarginRight, &PageSetup::marginRight);
    pageBox("marginBottom", spnMarginBottom, &PageSetup::marginBottom);
    connect(cbOrientation, &QComboBox::activated, this, [this](int i) {
        changePage({}, [&](ReportTemplate& r) { r.page.landscape = i == 1; });
    });
}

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

void PropertyPanel::change(const QString& key, const std::function<void(ReportObject&)>& f)
{
    if (m_filling || !object())
        return;
    m_form->beginChange(key.isEmpty() ? QString() : QStringLiteral("%1:%2:%3").arg(key).arg(m_band).arg(m_object));
    f(*object());
    m_form->objectsChanged();
}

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

void PropertyPanel::showGeometry(const QRectF& g)
{
    const bool filling = m_filling;
    m_filling = true;
    spnX->setValue(g.x());
    spnY->setValue(g.y());
    spnWidth->setValue(g.width());
    spnHeight->setValue(g.height());
    m_filling = filling;
}

void PropertyPanel::showFormatRows()
{
    const int kind = cbFormat->currentIndex();
    formatForm->setRowVisible(spnDecimals, kind == 1);
    formatForm->setRowVisible(chkThousands, kind == 1);
    formatForm->setRowVisible(chkHideZero, kind == 1);
    formatForm->setRowVisible(edtPattern, kind == 2 || kind == 3);
}

void PropertyPanel::showPaper()
{
    const PageSetup& p = m_form->currentTemplate().page;
    int index = cbPaper->count() - 1;
    for (int i = 0; i < int(std::size(kPapers)); ++i) {
        const QSizeF s = QPageSize::size(kPapers[i].id, QPageSize::Millimeter);
        if (std::abs(s.width() - p.width) < 0.6 && std::abs(s.height() - p.height) < 0.6)
            index = i;
    }
    cbPaper->setCurrentIndex(index);
}

void PropertyPanel::refreshVariables()
{
    lstVariables->clear();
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
        auto* item = new QListWidgetItem(v.display.isEmpty() ? v.name : QStringLiteral("%1  [%2]").arg(v.display, v.name), lstVariables);
        item->setData(Qt::UserRole, v.name);
        item->setToolTip(QString(u'[' + v.name + u']'));
    }
    const QString current = cbPictureVariable->currentText();
    const bool filling = m_filling;
    m_filling = true;
    cbPictureVariable->clear();
    cbPictureVariable->addItem(QString());
    cbPictureVariable->addItems(seen);
    cbPictureVariable->setEditText(current);
    m_filling = filling;
    filterVariables();
}

void PropertyPanel::filterVariables()
{
    const QString f = edtVariableFilter->text().trimmed();
    for (int i = 0; i < lstVariables->count(); ++i) {
        QListWidgetItem* item = lstVariables->item(i);
        item->setHidden(!f.isEmpty() && !item->text().contains(f, Qt::CaseInsensitive));
    }
}

void PropertyPanel::insertVariable()
{
    QListWidgetItem* item = lstVariables->currentItem();
    if (!item || item->isHidden() || !object())
        return;
    edtText->insertPlainText(QString(u'[' + item->data(Qt::UserRole).toString() + u']'));
    edtText->setFocus();
}

void PropertyPanel::focusText()
{
    if (grpText->isVisible()) {
        edtText->setFocus();
        edtText->selectAll();
    }
}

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

    grpGeometry->setVisible(o);
    grpText->setVisible(isText);
    grpFont->setVisible(isText);
    grpFrame->setVisible(isText);
    grpFormat->setVisible(isText);
    grpLine->setVisible(isLine || isRect);
    grpPicture->setVisible(isPicture);
    grpBand->setVisible(b && !o);
    grpPage->setVisible(!b && many == 0);

    if (many > 1) {
        m_title->setText(FormatText(sectionText("ManySelected"), {QString::number(many)}));
    } else if (o) {
        static const char* kinds[] = {"KindText", "KindLine", "KindRect", "KindPicture"};
        m_title->setText(QStringLiteral("%1 · %2").arg(sectionText(kinds[int(o->kind)]), m_form->bandTitle(*b)));
    } else if (b) {
        m_title->setText(m_form->bandTitle(*b));
    } else {
        m_title->setText(sectionText("PageTitle"));
    }

    if (o) {
        const double minSize = isLine ? -1000 : 0;
        spnWidth->setMinimum(minSize);
        spnHeight->setMinimum(minSize);
        showGeometry(QRectF(o->x, o->y, o->width, o->height));
    }
    if (isText) {
        if (edtText->toPlainText() != o->text)
            edtText->setPlainText(o->text);
        int font = cbFont->findData(o->style.fontFamily);
        if (font < 0) {
            cbFont->addItem(o->style.fontFamily, o->style.fontFamily);
            font = cbFont->count() - 1;
        }
        cbFont->setCurrentIndex(font);
        spnFontSize->setValue(o->style.fontSize);
        btnBold->setChecked(o->style.bold);
        btnItalic->setChecked(o->style.italic);
        btnUnderline->setChecked(o->style.underline);
        btnTextColor->setColor(o->style.color);
        const Qt::Alignment a = o->style.align;
        cbHAlign->setCurrentIndex(a & Qt::AlignHCenter ? 1 : a & Qt::AlignRight ? 2 : 0);
        cbVAlign->setCurrentIndex(a & Qt::AlignTop ? 0 : a & Qt::AlignBottom ? 2 : 1);
        chkWrap->setChecked(o->style.wordWrap);
        chkFrameLeft->setChecked(o->style.frame.contains(u'l'));
        chkFrameTop->setChecked(o->style.frame.contains(u't'));
        chkFrameRight->setChecked(o->style.frame.contains(u'r'));
        chkFrameBottom->setChecked(o->style.frame.contains(u'b'));
        spnFrameWidth->setValue(o->style.frameWidth);
        btnTextFill->setColor(o->style.fill);
        cbFormat->setCurrentIndex(int(o->format.kind));
        spnDecimals->setValue(o->format.decimals);
        chkThousands->setChecked(o->format.thousands);
        chkHideZero->setChecked(o->format.hideZero);
        edtPattern->setText(o->format.pattern);
        showFormatRows();
    }
    if (isLine || isRect) {
        spnLineWidth->setValue(o->lineWidth);
        btnLineColor->setColor(o->lineColor);
        btnRectFill->setColor(o->fillColor);
        lineForm->setRowVisible(btnRectFill, isRect);
    }
    if (isPicture) {
        cbPictureVariable->setEditText(o->variable);
        edtPictureFile->setText(o->file);
        chkKeepAspect->setChecked(o->keepAspect);
    }
    if (b && !o) {
        spnBandHeight->setValue(b->height);
        const bool master = b->kind == ReportBand::Kind::MasterData;
        bandForm->setRowVisible(cbDataSet, master);
        if (master) {
            QStringList sets = m_form->options().dataSets;
            for (const ReportBand& other : r.bands) {
                if (!other.dataSet.isEmpty() && !sets.contains(other.dataSet, Qt::CaseInsensitive))
                    sets.append(other.dataSet);
            }
            cbDataSet->clear();
            cbDataSet->addItems(sets);
            cbDataSet->setEditText(b->dataSet);
        }
    }
    if (!b && many == 0) {
        edtReportName->setText(r.name);
        showPaper();
        spnPaperWidth->setValue(r.page.width);
        spnPaperHeight->setValue(r.page.height);
        cbOrientation->setCurrentIndex(r.page.landscape ? 1 : 0);
        spnMarginLeft->setValue(r.page.marginLeft);
        spnMarginTop->setValue(r.page.marginTop);
        spnMarginRight->setValue(r.page.marginRight);
        spnMarginBottom->setValue(r.page.marginBottom);
    }
    m_filling = false;
}

} // namespace reports
