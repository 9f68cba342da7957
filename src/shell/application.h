#pragma once
// The application object of the windowed modes: reports exceptions that escape an event handler
// (logged, and shown in the user's language) instead of ending the program.
#include <QApplication>

class SongdaApplication : public QApplication {
    Q_OBJECT
public:
    SongdaApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // The handling of an unexpected error: the user's text of it, logged and shown; errors
    // without a text (division by zero) only go to the log.
    static void ReportUnexpectedError(const std::exception& error, const QObject* where);
};
