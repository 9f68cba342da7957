/*
 * Lets the user pick one of the ODBC data sources that sheets::OdbcSource::DataSources() lists,
 * and turns the choice into a connection string. The constructor fills the list. connectionString
 * reads the selected item. ChooseOdbcDataSource ties these together and returns an empty string
 * when there is nothing to pick or the user cancels.
 */
#include "sheets_ui/odbc_source_dialog.h"

#include "core/help_topics.h"
#include "core/texts.h"
#include "sheets/odbc_source.h"
#include "shell/ui_dialogs.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TFrmOdbcSources::TFrmOdbcSources(QWidget* parent) : TBaseModalForm(parent)
{
    setWindowTitle(QStringLiteral("ODBC数据源"));
    setProperty("helpContext", help_context::Import);
    auto* layout = new QVBoxLayout(clientArea());
    auto* label = new QLabel(QStringLiteral("请选择一个已配置的ODBC数据源："), clientArea());
    label->setObjectName(QStringLiteral("lblSources"));
    layout->addWidget(label);
    lstSources = new QListWidget(clientArea());
    lstSources->setObjectName(QStringLiteral("lstSources"));
    // The name is the text before the first " - "; the description follows it.
    for (const QString& source : sheets::OdbcSource::DataSources()) {
        auto* item = new QListWidgetItem(source, lstSources);
        // Only the name is kept for lookup. For example, "Sales - Access file" stores "Sales"; a
        // line without " - " keeps its whole text.
        item->setData(Qt::UserRole, source.section(QStringLiteral(" - "), 0, 0));
    }
    // With the first row selected, OK without a click still gives a source. On an empty list no
    // row is current, so connectionString returns empty.
    if (lstSources->count() > 0)
        lstSources->setCurrentRow(0);
    connect(lstSources, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    layout->addWidget(lstSources, 1);
    resize(sizeHint().expandedTo(QSize(420, 300)));
    // FormCreate takes the size hint as the smallest size, so every widget must exist before it
    // runs.
    FormCreate();
}

QString TFrmOdbcSources::connectionString() const
{
    const QListWidgetItem* item = lstSources->currentItem();
    if (!item)
        return {};
    return sheets::OdbcSource::ConnectionStringForDataSource(item->data(Qt::UserRole).toString());
}

QString ChooseOdbcDataSource(QWidget* parent)
{
    TFrmOdbcSources dialog(parent);
    // The list is filled in the constructor, so an empty list is known before showing; the user
    // gets a message instead of an empty dialog.
    if (dialog.lstSources->count() == 0) {
        ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("odbcnosources")), parent);
        return {};
    }
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.connectionString();
}
