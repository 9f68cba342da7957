// The report designer's property panel: what the selected object, band or page has, edited in
// place; every change goes through the designer window as one undo step.
#pragma once

#include "reports/report_template.h"

#include <QRectF>
#include <QScrollArea>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QToolButton;
class TFrmReportDesigner;

namespace reports {

namespace designer {
class ColorButton;
} // namespace designer

// The properties of what is selected: an object (position and size, then what its kind has), a
// band (height, data source) or the page (size, orientation, margins).
class PropertyPanel : public QScrollArea {
public:
    explicit PropertyPanel(TFrmReportDesigner* form);

    void showSelection();      // the whole panel, after a change of selection or structure
    void showGeometry();       // position and size only, while the mouse or keys move things
    void showGeometry(const QRectF& g);
    void refreshVariables();
    void focusText();

private:
    ReportObject* object();
    ReportBand* band();
    void change(const QString& key, const std::function<void(ReportObject&)>& f);
    void changeBand(const QString& key, const std::function<void(ReportBand&)>& f, bool structure);
    void changePage(const QString& key, const std::function<void(ReportTemplate&)>& f);
    void insertVariable();
    void filterVariables();
    void showFormatRows();
    void showPaper();

    TFrmReportDesigner* m_form;
    bool m_filling = false;
    int m_band = -1, m_object = -1;

    QLabel* m_title;
    QGroupBox *grpGeometry, *grpText, *grpFont, *grpFrame, *grpFormat, *grpLine, *grpPicture, *grpBand, *grpPage;
    QDoubleSpinBox *spnX, *spnY, *spnWidth, *spnHeight;
    QPlainTextEdit* edtText;
    QLineEdit* edtVariableFilter;
    QListWidget* lstVariables;
    QToolButton* btnInsertVariable;
    QComboBox* cbFont;
    QDoubleSpinBox* spnFontSize;
    QToolButton *btnBold, *btnItalic, *btnUnderline;
    designer::ColorButton* btnTextColor;
    QComboBox *cbHAlign, *cbVAlign;
    QCheckBox* chkWrap;
    QCheckBox *chkFrameLeft, *chkFrameTop, *chkFrameRight, *chkFrameBottom;
    QDoubleSpinBox* spnFrameWidth;
    designer::ColorButton* btnTextFill;
    QComboBox* cbFormat;
    QFormLayout* formatForm;
    QSpinBox* spnDecimals;
    QCheckBox *chkThousands, *chkHideZero;
    QLineEdit* edtPattern;
    QFormLayout* lineForm;
    QDoubleSpinBox* spnLineWidth;
    designer::ColorButton *btnLineColor, *btnRectFill;
    QComboBox* cbPictureVariable;
    QLineEdit* edtPictureFile;
    QCheckBox* chkKeepAspect;
    QFormLayout* bandForm;
    QDoubleSpinBox* spnBandHeight;
    QComboBox* cbDataSet;
    QLineEdit* edtReportName;
    QComboBox *cbPaper, *cbOrientation;
    QDoubleSpinBox *spnPaperWidth, *spnPaperHeight, *spnMarginLeft, *spnMarginTop, *spnMarginRight, *spnMarginBottom;
};

} // namespace reports
