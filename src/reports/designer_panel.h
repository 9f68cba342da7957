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
    QGroupBox *m_geometryGroup, *m_textGroup, *m_fontGroup, *m_frameGroup, *m_formatGroup, *m_lineGroup, *m_pictureGroup, *m_bandGroup, *m_pageGroup;
    QDoubleSpinBox *m_xSpin, *m_ySpin, *m_widthSpin, *m_heightSpin;
    QPlainTextEdit* m_textEdit;
    QLineEdit* m_variableFilterEdit;
    QListWidget* m_variablesList;
    QToolButton* m_insertVariableButton;
    QComboBox* m_fontCombo;
    QDoubleSpinBox* m_fontSizeSpin;
    QToolButton *m_boldButton, *m_italicButton, *m_underlineButton;
    designer::ColorButton* m_textColorButton;
    QComboBox *m_hAlignCombo, *m_vAlignCombo;
    QCheckBox* m_wrapCheck;
    QCheckBox *m_frameLeftCheck, *m_frameTopCheck, *m_frameRightCheck, *m_frameBottomCheck;
    QDoubleSpinBox* m_frameWidthSpin;
    designer::ColorButton* m_textFillButton;
    QComboBox* m_formatCombo;
    QFormLayout* m_formatForm;
    QSpinBox* m_decimalsSpin;
    QCheckBox *m_thousandsCheck, *m_hideZeroCheck;
    QLineEdit* m_patternEdit;
    QFormLayout* m_lineForm;
    QDoubleSpinBox* m_lineWidthSpin;
    designer::ColorButton *m_lineColorButton, *m_rectFillButton;
    QComboBox* m_pictureVariableCombo;
    QLineEdit* m_pictureFileEdit;
    QCheckBox* m_keepAspectCheck;
    QFormLayout* m_bandForm;
    QDoubleSpinBox* m_bandHeightSpin;
    QComboBox* m_dataSetCombo;
    QLineEdit* m_reportNameEdit;
    QComboBox *m_paperCombo, *m_orientationCombo;
    QDoubleSpinBox *m_paperWidthSpin, *m_paperHeightSpin, *m_marginLeftSpin, *m_marginTopSpin, *m_marginRightSpin, *m_marginBottomSpin;
};

} // namespace reports
