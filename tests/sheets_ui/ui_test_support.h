#pragma once
// What the wizard and export tests share: acting on the next modal window once its loop runs.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace sheets_ui_test {

// Runs `act` on the next modal window once it is up (the modal loop of the code under test is
// running then); a dialog `act` leaves open is rejected, so no test hangs.
inline void WhenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (!modal)
            return;
        QPointer<QWidget> guard(modal);
        act(modal);
        if (auto* dialog = qobject_cast<QDialog*>(guard.data()); dialog && dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

}  // namespace sheets_ui_test
