/*
 * Builds a placeholder main window listing the connected server, database name, server version and
 * character set as label rows. Texts come from TextByKey, host, port and database from Options(),
 * and version and charset from the data module. All are read once at construction and never
 * refreshed.
 */
#include "app/startup_window.h"

#include "core/data_module.h"
#include "core/settings.h"
#include "core/texts.h"

#include <QFormLayout>
#include <QLabel>

StartupWindow::StartupWindow(TDM& dm, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmMain"));
    auto* central = new QWidget(this);
    auto* form = new QFormLayout(central);
    const ProcessOptions& o = Options();
    const auto add = [&](const char* key, const QString& value) {
        auto* label = new QLabel(value, central);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(TextByKey(QLatin1String(key)), label);
    };
    // An empty host is shown as localhost with the configured port, so an empty host with port
    // 3307 reads localhost:3307.
    add("ConnectedServer", QStringLiteral("%1:%2").arg(o.host.isEmpty() ? QStringLiteral("localhost") : o.host).arg(o.port));
    add("ConnectedDatabase", o.DatabaseName);
    add("ConnectedServerVersion", dm.dmglobal.serverVersion());
    add("ConnectedCharset", dm.databaseCharset());
    setCentralWidget(central);
    resize(640, 360);
}
