#pragma once
// TFrmOdbcSources (ODBC数据源): the wizard option of the import's first step. Lists the ODBC data
// sources configured on this computer and gives the connection string of the chosen one.
#include "shell/base_form.h"

class QListWidget;

class TFrmOdbcSources : public TBaseModalForm {
    Q_OBJECT
public:
    explicit TFrmOdbcSources(QWidget* parent = nullptr);
    // The data sources as listed ("name - description").
    QListWidget* lstSources;
    // "DSN=name;" of the chosen source; empty when none is chosen.
    QString connectionString() const;
};

// Shows the dialog; the connection string of the chosen source, empty when cancelled.
QString ChooseOdbcDataSource(QWidget* parent);
