/*
 * A modal camera dialog whose stacked widget holds a message label (page 0) and, when a default
 * video input exists, a video preview (page 1) fed through a media capture session. FormShow
 * starts the camera and the destructor stops it. A camera error shows the message and drops the
 * camera, so hasCamera turns false from then on. OK takes one still: it waits in a local event
 * loop for up to five seconds and closes only once a frame has arrived, but it closes at once when
 * there is no camera. A test hook can stand in for the modal run.
 */
#include "masterdata/camera_dialog.h"

#include "core/help_topics.h"
#include "core/log.h"
#include "core/texts.h"

#include <QCamera>
#include <QCameraDevice>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImageCapture>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace {

// How long OK waits for the camera to deliver the frame.
constexpr int kCaptureWaitMs = 5000;

std::function<int(TFrmCamera&)>& cameraHook()
{
    // Empty until SetCameraDialogHook sets it; RunCameraDialog then falls back to exec.
    static std::function<int(TFrmCamera&)> hook;
    return hook;
}

}  // namespace

void SetCameraDialogHook(std::function<int(TFrmCamera&)> hook)
{
    cameraHook() = std::move(hook);
}

int RunCameraDialog(TFrmCamera& dialog)
{
    return cameraHook() ? cameraHook()(dialog) : dialog.exec();
}

TFrmCamera::TFrmCamera(QWidget* parent) : TBaseModalInputForm(parent)
{
    setWindowTitle(QStringLiteral("摄像头拍照 beta"));
    setProperty("helpContext", help_context::ItemEditor);
    auto* layout = new QVBoxLayout(m_clientPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(m_clientPanel);
    layout->addWidget(m_stack);
    LabelNoCamera = new QLabel(m_stack);
    LabelNoCamera->setObjectName(QStringLiteral("LabelNoCamera"));
    LabelNoCamera->setAlignment(Qt::AlignCenter);
    LabelNoCamera->setWordWrap(true);
    LabelNoCamera->setText(TextByKey(QStringLiteral("NoCamera")));
    m_stack->addWidget(LabelNoCamera);
    resize(456, 324 + 40);

    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    // Without a default device m_camera stays null, so only the message page exists and OK closes
    // with no frame.
    if (device.isNull())
        return;  // the message stays
    auto* preview = new QVideoWidget(m_stack);
    preview->setObjectName(QStringLiteral("RaCameraEye1"));
    preview->setAspectRatioMode(Qt::KeepAspectRatio);
    m_stack->addWidget(preview);
    m_camera = new QCamera(device, this);
    m_capture = new QImageCapture(this);
    m_capture->setFileFormat(QImageCapture::JPEG);
    m_session = new QMediaCaptureSession(this);
    m_session->setCamera(m_camera);
    m_session->setImageCapture(m_capture);
    m_session->setVideoOutput(preview);
    // An error is logged and shown, and showProblem then releases the camera.
    connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& text) {
        WriteLog(QLatin1String("Camera: ") + text);
        showProblem(TextByKey(QStringLiteral("NoCamera")) + u'\n' + text);
    });
    m_stack->setCurrentWidget(preview);
}

TFrmCamera::~TFrmCamera()
{
    if (m_camera)
        m_camera->stop();
}

void TFrmCamera::FormShow()
{
    if (m_camera)
        m_camera->start();
}

void TFrmCamera::showProblem(const QString& text)
{
    LabelNoCamera->setText(text);
    m_stack->setCurrentWidget(LabelNoCamera);
    if (m_camera) {
        m_camera->stop();
        // deleteLater is used because this may run inside the camera's own error signal.
        m_camera->deleteLater();
        m_camera = nullptr;
    }
}

void TFrmCamera::accept()
{
    if (!m_camera || !m_capture) {
        TBaseModalInputForm::accept();  // nothing to take: the caller keeps its picture
        return;
    }
    // done catches a result delivered during capture() itself, so the loop is not entered after
    // quit was already called. The timer is parented to the loop, so it dies with it.
    QEventLoop loop;
    bool done = false;
    const auto captured = connect(m_capture, &QImageCapture::imageCaptured, this, [&](int, const QImage& image) {
        m_frame = image;
        done = true;
        loop.quit();
    });
    const auto failed = connect(m_capture, &QImageCapture::errorOccurred, this, [&](int, QImageCapture::Error, const QString& text) {
        WriteLog(QLatin1String("Camera capture: ") + text);
        done = true;
        loop.quit();
    });
    QTimer::singleShot(kCaptureWaitMs, &loop, &QEventLoop::quit);
    // The loop runs only when the capture is ready and capture() returned a request id of 0 or
    // above.
    if (m_capture->isReadyForCapture() && m_capture->capture() >= 0 && !done)
        loop.exec();
    // Both lambdas capture locals by reference, so they must be disconnected before this function
    // returns.
    disconnect(captured);
    disconnect(failed);
    // A null frame means a timeout, a capture error or no capture at all.
    if (m_frame.isNull()) {
        // The dialog stays open: the operator may try again or cancel.
        LabelNoCamera->setText(TextByKey(QStringLiteral("CameraCaptureFailed")));
        m_stack->setCurrentWidget(LabelNoCamera);
        QTimer::singleShot(2000, this, [this] {
            // After two seconds the preview page comes back, unless an error has dropped the
            // camera meanwhile.
            if (m_camera)
                m_stack->setCurrentIndex(1);
        });
        return;
    }
    TBaseModalInputForm::accept();
}
