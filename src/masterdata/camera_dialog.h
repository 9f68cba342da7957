#pragma once
// The camera dialog (摄像头拍照 beta, TFrmCamera): a live preview of the first camera of the machine
// and, on OK, the frame being shown. A machine without a camera (or one that cannot be opened)
// gets a message inside the dialog instead of the preview; OK then brings no frame, so the
// photograph it was opened for stays as it was.
#include "shell/base_form.h"

#include <QImage>

#include <functional>

class QCamera;
class QImageCapture;
class QLabel;
class QMediaCaptureSession;
class QStackedWidget;

class TFrmCamera : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmCamera(QWidget* parent = nullptr);
    ~TFrmCamera() override;

    // Whether a camera is connected and shows its preview.
    bool hasCamera() const { return m_camera != nullptr; }
    // The frame taken by OK; empty when none was taken.
    QImage frame() const { return m_frame; }
    QLabel* LabelNoCamera;

public Q_SLOTS:
    // Takes the frame (waits a few seconds for it); without a camera it just closes.
    void accept() override;

protected:
    void FormShow() override;

private:
    void showProblem(const QString& text);

    QStackedWidget* m_stack = nullptr;
    QCamera* m_camera = nullptr;
    QImageCapture* m_capture = nullptr;
    QMediaCaptureSession* m_session = nullptr;
    QImage m_frame;
};

// For tests: works the dialog instead of showing it modally; returns the dialog's result.
void SetCameraDialogHook(std::function<int(TFrmCamera&)> hook);
int RunCameraDialog(TFrmCamera& dialog);
