// The baseline of the start-up benchmark: a bare Qt Widgets program that shows one dialog and ends.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QDialog dialog;
    auto* box = new QVBoxLayout(&dialog);
    box->addWidget(new QLabel(QStringLiteral("登录"), &dialog));
    dialog.show();
    QCoreApplication::processEvents();
    return 0;
}
