/*
 * Builds the dynamic server's two-page window, tray icon and tray menu in code, loads the saved
 * switches and port, then may start the HTTP service and begin registering with the directory
 * service. The window owns the dserver::HttpService while it runs and creates a new one on each
 * start. The service's log lines arrive from its threads through queueLogLine and reach the memo
 * only in flushLogLines, which a 200 ms timer calls on the window's thread. Registration answers
 * are likewise posted back to the window's thread before ShowRegistration touches widgets. Closing
 * stops both the service and the registration, then emits closed.
 */
#include "dserver_ui/dserver_window.h"

#include "core/help_topics.h"
#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/resolve_host.h"
#include "core/texts.h"
#include "core/user_messages.h"
#include "dserver/autostart.h"
#include "dserver/service_settings.h"
#include "language/language.h"
#include "shell/icons.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Reads a text from the FrmDServer section of the current language files; LangFormValue prefers a
// non-empty value from the override file.
QString formText(const char* key)
{
    return LangFormValue(QStringLiteral("FrmDServer"), QLatin1String(key));
}

// The round light of the registration state.
void paintLight(QLabel* light, bool green)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(green ? QColor(0x2e, 0xa0, 0x43) : QColor(0xd0, 0x30, 0x30));
    p.setPen(Qt::NoPen);
    p.drawEllipse(1, 1, 14, 14);
    light->setPixmap(pixmap);
    // The state is also kept as the property green, since the pixmap alone does not show which
    // colour was painted.
    light->setProperty("green", green);
}

QIcon trayIcon()
{
    // Uses the application's window icon when one is set; otherwise a drawn blue disc, so the tray
    // entry gets an icon either way.
    const QIcon app = QApplication::windowIcon();
    if (!app.isNull())
        return app;
    return DrawnIcon([](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor(0x1f, 0x5f, 0xa8));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, 1, 14, 14));
    });
}

}  // namespace

TFrmDServer::TFrmDServer(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("Songda动态服务器"));
    setProperty("helpContext", help_context::DynamicServer);
    auto* body = new QVBoxLayout(m_clientPanel);
    body->setContentsMargins(0, 0, 0, 0);
    m_pages = new QTabWidget(m_clientPanel);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    body->addWidget(m_pages);

    // Page 0: the dynamic-ID registration.
    auto* idPage = new QWidget(m_pages);
    idPage->setObjectName(QStringLiteral("TabSheet1"));
    auto* idBox = new QVBoxLayout(idPage);
    auto* idForm = new QFormLayout;
    m_serverIdEdit = new QLineEdit(idPage);
    m_serverIdEdit->setObjectName(QStringLiteral("edtServerID"));
    m_serverIdEdit->setReadOnly(true);
    auto* idLabel = new QLabel(QStringLiteral("服务器ID："), idPage);
    idLabel->setObjectName(QStringLiteral("lblServerID"));
    idForm->addRow(idLabel, m_serverIdEdit);
    auto* resultRow = new QHBoxLayout;
    m_connectionLight = new QLabel(idPage);
    m_connectionLight->setObjectName(QStringLiteral("ShapeConn"));
    m_registrationLabel = new QLabel(QStringLiteral("尚未注册"), idPage);
    m_registrationLabel->setObjectName(QStringLiteral("lbResult"));
    m_registrationLabel->setWordWrap(true);
    // The directory service's answer is shown as the text it is, never as markup.
    m_registrationLabel->setTextFormat(Qt::PlainText);
    resultRow->addWidget(m_connectionLight);
    resultRow->addWidget(m_registrationLabel, 1);
    auto* resultLabel = new QLabel(QStringLiteral("注册结果："), idPage);
    resultLabel->setObjectName(QStringLiteral("lblRegistration"));
    idForm->addRow(resultLabel, resultRow);
    idBox->addLayout(idForm);
    m_instructions = new QPlainTextEdit(idPage);
    m_instructions->setObjectName(QStringLiteral("memInstructions"));
    m_instructions->setReadOnly(true);
    // Language files hold each value on one line, so the instructions carry literal backslash-n
    // pairs that are turned into real line breaks here.
    m_instructions->setPlainText(formText("Instructions").replace(QStringLiteral("\\n"), QStringLiteral("\n")));
    idBox->addWidget(m_instructions, 1);
    m_autoStartCheck = new QCheckBox(QStringLiteral("起动电脑时自动起动动态服务器"), idPage);
    m_autoStartCheck->setObjectName(QStringLiteral("chkAutoStart"));
    m_hideWhenStartCheck = new QCheckBox(QStringLiteral("起动动态服务器时缩小到托盘"), idPage);
    m_hideWhenStartCheck->setObjectName(QStringLiteral("chkHideWhenStart"));
    idBox->addWidget(m_autoStartCheck);
    idBox->addWidget(m_hideWhenStartCheck);
    m_pages->addTab(idPage, QStringLiteral("动态ID解析服务"));

    // Page 1: the HTTP middle layer.
    auto* httpPage = new QWidget(m_pages);
    httpPage->setObjectName(QStringLiteral("TabSheet2"));
    auto* httpBox = new QVBoxLayout(httpPage);
    auto* portRow = new QHBoxLayout;
    auto* portLabel = new QLabel(QStringLiteral("HTTP服务端口"), httpPage);
    portLabel->setObjectName(QStringLiteral("lblPort"));
    m_portEdit = new QLineEdit(httpPage);
    m_portEdit->setObjectName(QStringLiteral("lbePort"));
    m_portEdit->setMaxLength(5);
    // The validator admits only ASCII digits typed by the user, and five characters cap the value
    // at 99999; text set from code is not validated, which the textChanged filter below covers.
    m_portEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_portEdit));
    m_startButton = new QPushButton(QStringLiteral("开始服务"), httpPage);
    m_startButton->setObjectName(QStringLiteral("btnStart"));
    m_stopButton = new QPushButton(QStringLiteral("停止服务"), httpPage);
    m_stopButton->setObjectName(QStringLiteral("btnStop"));
    portRow->addWidget(portLabel);
    portRow->addWidget(m_portEdit);
    portRow->addWidget(m_startButton);
    portRow->addWidget(m_stopButton);
    portRow->addStretch(1);
    httpBox->addLayout(portRow);
    auto* switchRow = new QHBoxLayout;
    m_logCheck = new QCheckBox(QStringLiteral("记录日志"), httpPage);
    m_logCheck->setObjectName(QStringLiteral("chkLog"));
    m_autoStartServiceCheck = new QCheckBox(QStringLiteral("自动开始服务"), httpPage);
    m_autoStartServiceCheck->setObjectName(QStringLiteral("chkAutoStartSrv"));
    switchRow->addWidget(m_logCheck);
    switchRow->addWidget(m_autoStartServiceCheck);
    switchRow->addStretch(1);
    httpBox->addLayout(switchRow);
    auto* clientRow = new QHBoxLayout;
    auto* clientLabel = new QLabel(QStringLiteral("手机客户端："), httpPage);
    clientLabel->setObjectName(QStringLiteral("lblClients"));
    m_androidButton = new QPushButton(QStringLiteral("Android客户端"), httpPage);
    m_androidButton->setObjectName(QStringLiteral("btnAndroid"));
    m_iphoneButton = new QPushButton(QStringLiteral("iPhone客户端"), httpPage);
    m_iphoneButton->setObjectName(QStringLiteral("btnIPhone"));
    m_webButton = new QPushButton(QStringLiteral("手机网页版"), httpPage);
    m_webButton->setObjectName(QStringLiteral("btnWeb"));
    clientRow->addWidget(clientLabel);
    clientRow->addWidget(m_androidButton);
    clientRow->addWidget(m_iphoneButton);
    clientRow->addWidget(m_webButton);
    clientRow->addStretch(1);
    httpBox->addLayout(clientRow);
    m_logMemo = new QPlainTextEdit(httpPage);
    m_logMemo->setObjectName(QStringLiteral("MemoLog"));
    m_logMemo->setReadOnly(true);
    httpBox->addWidget(m_logMemo, 1);
    // Without the log the rows stay at the top instead of spreading over the page.
    httpBox->addStretch(0);
    m_pages->addTab(httpPage, QStringLiteral("HTTP中间层服务"));

    // The bottom buttons: to the tray, and exit.
    m_okButton->setText(QStringLiteral("缩小到托盘(&T)"));
    m_okButton->setDefault(false);
    m_cancelButton->setText(QStringLiteral("退出(ES&C)"));
    m_helpButton->hide();
    // Any connections the base form made from these buttons to this window are dropped first, so
    // each click does only what is connected next: OK hides to the tray, Cancel closes the window,
    // which also stops the service.
    disconnect(m_okButton, nullptr, this, nullptr);
    connect(m_okButton, &QPushButton::clicked, this, &QWidget::hide);
    disconnect(m_cancelButton, nullptr, this, nullptr);
    connect(m_cancelButton, &QPushButton::clicked, this, &QWidget::close);
    setEscapeCloses(EscapeCloses::WithoutModifiers);

    // The tray icon and its menu.
    m_tray = new QSystemTrayIcon(trayIcon(), this);
    m_trayMenu = new QMenu(this);
    QAction* show = m_trayMenu->addAction(formText("TrayShow"));
    show->setObjectName(QStringLiteral("actTrayShow"));
    QAction* quit = m_trayMenu->addAction(formText("TrayExit"));
    quit->setObjectName(QStringLiteral("actTrayExit"));
    connect(show, &QAction::triggered, this, &TFrmDServer::showFromTray);
    connect(quit, &QAction::triggered, this, &QWidget::close);
    m_tray->setContextMenu(m_trayMenu);
    // A single or double click on the tray icon brings the window back; other activations, such as
    // opening the context menu, are left to the menu.
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            showFromTray();
    });

    // Settings and state.
    const dserver::WindowSwitches switches = dserver::ReadWindowSwitches();
    m_serverIdEdit->setText(dserver::ServerId());
    m_autoStartCheck->setChecked(dserver::AutostartEnabled());
    m_hideWhenStartCheck->setChecked(switches.hideWhenStart);
    m_logCheck->setChecked(switches.log);
    m_autoStartServiceCheck->setChecked(switches.autoStartService);
    m_portEdit->setText(dserver::ReadPortText());
    m_logMemo->setVisible(switches.log);
    paintLight(m_connectionLight, false);

    // Shared by the switch handlers: a failed write of a switch is shown to the user with the
    // error text the writer filled in, while the checkbox keeps its new state.
    auto report = [](bool saved, const QString& error) {
        if (!saved)
            ShowUserMessage(MessageKind::Error, ErrorTitle(), error);
    };
    connect(m_hideWhenStartCheck, &QCheckBox::clicked, this, [report](bool on) {
        QString error;
        report(dserver::WriteHideWhenStart(on, &error), error);
    });
    // Turning the log on or off also shows or hides the memo and switches logging in a running
    // service at once, without a restart.
    connect(m_logCheck, &QCheckBox::clicked, this, [this, report](bool on) {
        QString error;
        report(dserver::WriteLogSwitch(on, &error), error);
        m_logMemo->setVisible(on);
        if (m_service)
            m_service->setLogEnabled(on);
    });
    connect(m_autoStartServiceCheck, &QCheckBox::clicked, this, [report](bool on) {
        QString error;
        report(dserver::WriteAutoStartService(on, &error), error);
    });
    connect(m_autoStartCheck, &QCheckBox::clicked, this, [this](bool on) {
        QString error;
        // When the autostart entry cannot be changed, the detailed error goes to the program's
        // log, the user is shown the entry's path, and the box is set back to its previous state
        // so it matches the entry; setChecked does not re-enter this clicked handler.
        if (!dserver::SetAutostart(on, QCoreApplication::applicationFilePath(), &error)) {
            WriteLog(QStringLiteral("Autostart entry: %1").arg(error));
            ShowUserMessage(MessageKind::Error, ErrorTitle(), FormatText(formText("AutostartFailed"), {dserver::AutostartEntryPath()}));
            m_autoStartCheck->setChecked(!on);
        }
    });
    // Keeps only ASCII digits, also in text set by code such as the saved port: "80a80" becomes
    // "8080". The setText call fires this handler once more, which then finds nothing to strip.
    connect(m_portEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
        QString digits;
        for (const QChar c : text)
            if (c.isDigit() && c.unicode() < 128)
                digits += c;
        if (digits != text)
            m_portEdit->setText(digits);
    });
    // An emptied field is refilled with the default port when editing ends, so the port shown
    // matches what startService would use.
    connect(m_portEdit, &QLineEdit::editingFinished, this, [this] {
        if (m_portEdit->text().isEmpty())
            m_portEdit->setText(QString::number(dserver::kDefaultPort));
    });
    connect(m_startButton, &QPushButton::clicked, this, &TFrmDServer::StartService);
    connect(m_stopButton, &QPushButton::clicked, this, &TFrmDServer::StopService);
    connect(m_androidButton, &QPushButton::clicked, this, [this] { openClient(QStringLiteral("AndroidURL")); });
    connect(m_iphoneButton, &QPushButton::clicked, this, [this] { openClient(QStringLiteral("iPhoneURL")); });
    connect(m_webButton, &QPushButton::clicked, this, [this] { openClient(QStringLiteral("WebURL")); });

    // The caption from the language file, when it has one, replaces the built-in title; the
    // application display name and the tray tooltip then follow whichever title is set.
    FormCreate();
    setWindowTitle(formText("Caption").isEmpty() ? windowTitle() : formText("Caption"));
    QApplication::setApplicationDisplayName(windowTitle());
    m_tray->setToolTip(windowTitle());
    m_tray->show();
    // Sets the start, stop and port controls for a stopped service before any automatic start.
    updateButtons();

    // The flush timer is started before the automatic start, so log lines from a service started
    // here are shown within 200 ms.
    m_logFlushTimer = new QTimer(this);
    m_logFlushTimer->setInterval(200);
    connect(m_logFlushTimer, &QTimer::timeout, this, &TFrmDServer::flushLogLines);
    m_logFlushTimer->start();
    // A failure of this automatic start shows no message; only the program's log has the reason.
    if (switches.autoStartService)
        startService(false);
    // Hiding is deferred by a zero-interval timer until the event loop runs, so a show() made by
    // whoever created the window right after construction does not undo it.
    m_hideTimer = new QTimer(this);
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(0);
    connect(m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    if (switches.hideWhenStart)
        m_hideTimer->start();

    // With no directory service address the registration is not started and the label says so;
    // otherwise the registration thread gets the server ID and the program path.
    const QString baseUrl = DirectoryServiceUrl();
    if (baseUrl.isEmpty()) {
        m_registrationLabel->setText(formText("RegistrationOff"));
    } else {
        m_registration.start(baseUrl, m_serverIdEdit->text(), AppPath(), [this](const dserver::RegistrationReply& reply) {
            // The reply callback may run off the window's thread, so it posts a copy of the reply
            // to the window as a queued call, and ShowRegistration runs on the window's thread.
            QMetaObject::invokeMethod(this, [this, reply] { ShowRegistration(reply.success, reply.text); }, Qt::QueuedConnection);
        });
    }
}

TFrmDServer::~TFrmDServer()
{
    // The log sink is cleared before the service is destroyed so that none of its threads calls
    // back into a window that is being torn down; the registration is stopped last.
    if (m_service)
        m_service->setLogSink({});
    m_service.reset();
    m_registration.stop();
}

void TFrmDServer::FormShow()
{
    // Each show opens on the registration page.
    m_pages->setCurrentIndex(0);
}

void TFrmDServer::closeEvent(QCloseEvent* event)
{
    // Stopping here also flushes the last queued log lines; closed is emitted only if the base
    // form accepted the close, so a refused close leaves the run mode going.
    StopService();
    m_registration.stop();
    m_tray->hide();
    TBaseModalInputForm::closeEvent(event);
    if (event->isAccepted())
        Q_EMIT closed();
}

bool TFrmDServer::serviceActive() const
{
    return m_service && m_service->isActive();
}

int TFrmDServer::servicePort() const
{
    // Reports 0 whenever there is no running service, including after a failed start.
    return serviceActive() ? m_service->port() : 0;
}

void TFrmDServer::updateButtons()
{
    const bool active = serviceActive();
    m_startButton->setEnabled(!active);
    m_stopButton->setEnabled(active);
    // The port field is locked while the service runs, because the port is read only when a
    // service is created.
    m_portEdit->setEnabled(!active);
}

void TFrmDServer::StartService()
{
    startService(true);
}

void TFrmDServer::startService(bool tellUser)
{
    // A second start while running does nothing, so the running service and its settings stay as
    // they are.
    if (serviceActive())
        return;
    auto failed = [this, tellUser](const QString& reason) {
        if (tellUser)
            ShowUserMessage(MessageKind::Error, ErrorTitle(), FormatText(formText("StartFailed"), {reason}));
    };
    dserver::ServiceSettings settings;
    try {
        // Reading the settings may throw; the exception text goes to the program's log and, when
        // asked, to the user, and no service is created.
        settings = dserver::ReadServiceSettings();
    } catch (const std::exception& e) {
        Log(QStringLiteral("Connect database failed."));
        WriteLog(QStringLiteral("HTTP service settings: %1").arg(QString::fromUtf8(e.what())));
        failed(QString::fromUtf8(e.what()));
        return;
    }
    // The port comes from the field, not from the settings: an empty field gives kDefaultPort,
    // "8080" gives 8080.
    settings.port = m_portEdit->text().isEmpty() ? dserver::kDefaultPort : m_portEdit->text().toInt();
    m_service = std::make_unique<dserver::HttpService>(settings, AppPath());
    m_service->setLogEnabled(m_logCheck->isChecked());
    // Called on the service's threads: the memo is written on the window's.
    m_service->setLogSink([this](const QString& text) {
        queueLogLine(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) + u' ' + text);
    });
    // On a failed start the service object is released right away, so serviceActive stays false
    // and the buttons stay as for a stopped service; the reason is read from lastError before that
    // release.
    if (!m_service->start()) {
        const QString reason = m_service->lastError();
        m_service.reset();
        updateButtons();
        failed(reason);
        return;
    }
    updateButtons();
}

void TFrmDServer::StopService()
{
    if (m_service) {
        // The sink is cleared after stop and before destruction; lines the service queued before
        // that are still flushed to the memo next.
        m_service->stop();
        m_service->setLogSink({});
        m_service.reset();
    }
    flushLogLines();
    updateButtons();
}

void TFrmDServer::Log(const QString& text)
{
    // Unlike the service's lines, these go straight to the memo, so Log must run on the window's
    // thread; nothing is written while the log box is unchecked.
    if (!m_logCheck->isChecked())
        return;
    WriteLog(text);
    appendLogLine(QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat) + u' ' + text);
}

void TFrmDServer::queueLogLine(const QString& line)
{
    std::lock_guard lock(m_pendingMutex);
    // Runs on the service's threads under the mutex; beyond kMaxPendingLines waiting, lines are
    // only counted, so a flood costs neither memory nor memo time.
    if (m_pendingLines.size() < kMaxPendingLines)
        m_pendingLines.append(line);
    else
        ++m_skippedLines;
}

void TFrmDServer::flushLogLines()
{
    QStringList lines;
    int skipped = 0;
    {
        std::lock_guard lock(m_pendingMutex);
        // The waiting lines and the skip count are taken over in one locked swap, so the service
        // threads wait only for that swap and not for the memo; with 1200 lines in one interval,
        // 1000 are shown followed by "(200 more lines in the log file)".
        lines.swap(m_pendingLines);
        std::swap(skipped, m_skippedLines);
    }
    for (const QString& line : std::as_const(lines))
        appendLogLine(line);
    if (skipped > 0)
        appendLogLine(QStringLiteral("(%1 more lines in the log file)").arg(skipped));
}

void TFrmDServer::appendLogLine(const QString& line)
{
    // Once the memo holds more than kMaxLogLines blocks it is emptied whole before the next line,
    // which keeps its size bounded without trimming line by line.
    if (m_logMemo->document()->blockCount() > kMaxLogLines)
        m_logMemo->clear();
    m_logMemo->appendPlainText(line);
}

void TFrmDServer::ShowRegistration(bool success, const QString& text)
{
    m_registrationLabel->setText(text);
    paintLight(m_connectionLight, success);
    // Each answer also appears as a tray message, so it is seen while the window is hidden.
    m_tray->showMessage(windowTitle(), text);
}

QString TFrmDServer::ClientUrl(const QString& which) const
{
    // A non-empty address in the dserver section of the stock ini file wins for every button;
    // without one, only WebURL gets a built-in address and the others return empty.
    const QString configured = IniReadString(StockIniPath(), QStringLiteral("dserver"), which, QString()).trimmed();
    if (!configured.isEmpty() || which != QLatin1String("WebURL"))
        return configured;
    // The mobile page is served by this service itself.
    const int port = serviceActive() ? m_service->port() : dserver::PortFromText(m_portEdit->text());
    const bool tls = serviceActive() && m_service->encrypted();
    return QStringLiteral("%1://localhost:%2/m/").arg(tls ? QStringLiteral("https") : QStringLiteral("http")).arg(port);
}

void TFrmDServer::openClient(const QString& which)
{
    const QString url = ClientUrl(which);
    // An empty address means nothing is configured for that client; the user is told which setting
    // is missing instead of an empty address being opened.
    if (url.isEmpty()) {
        ShowUserMessage(MessageKind::Information, InformationTitle(), FormatText(formText("NoClientAddress"), {which}));
        return;
    }
    QDesktopServices::openUrl(QUrl(url));
}

void TFrmDServer::showFromTray()
{
    show();
    raise();
    activateWindow();
}
