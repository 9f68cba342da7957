/*
 * The photograph box of a record editor, with buttons to open a file, copy, paste, clear and take
 * a camera photo, and a click on the picture to view it. Each replacement by the operator goes
 * through take(), which sets the shown picture, the bytes to store and the changed flag, redraws
 * the box and emits pictureChanged. showStored instead loads the record's picture and resets the
 * flag, so saving stores nothing until the operator acts. viewFile writes a file for viewing and
 * picks its source: the changed bytes, the caller's writer for the stored original, or else the
 * shown image.
 */
#include "masterdata/photo_frame.h"

#include "core/log.h"
#include "core/texts.h"
#include "masterdata/camera_dialog.h"
#include "media/pictures.h"
#include "shell/ui_dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QUrl>

namespace {

// The viewer hook sits in a function-local static, so it exists before any frame is built; while
// it is empty, view() hands the file to the desktop's URL handler.
std::function<void(const QString&)>& viewer()
{
    static std::function<void(const QString&)> v;
    return v;
}

// A text-only tool button whose object name lets tests and stored layouts find it.
QToolButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// Logs the keyed text with the detail appended, then shows the same text with the detail filled in
// as an information message.
void refuse(QWidget* parent, const QString& key, const QString& detail)
{
    WriteLog(TextByKey(key) + QLatin1String(": ") + detail);
    ui::Message(MessageKind::Information, InformationTitle(), FormatText(TextByKey(key), {detail}), parent);
}

}  // namespace

void SetPictureViewer(std::function<void(const QString& file)> v)
{
    viewer() = std::move(v);
}

TFramePhoto::TFramePhoto(QWidget* parent, QSize box) : QWidget(parent)
{
    setObjectName(QStringLiteral("FramePhoto1"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(2);
    LabelPhoto = new QLabel(QStringLiteral("照片(<=32KB)"), this);
    LabelPhoto->setObjectName(QStringLiteral("LabelPhoto"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setMinimumSize(box);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setCursor(Qt::PointingHandCursor);
    // The frame filters the label's events, so a left-button release on the picture opens the
    // viewer (see eventFilter).
    Image1->installEventFilter(this);
    btnOpenPicture = button(this, "btnOpenPicture", QStringLiteral("打开"));
    btnCopyPicture = button(this, "btnCopyPicture", QStringLiteral("复制"));
    btnPastePicture = button(this, "btnPastePicture", QStringLiteral("粘贴"));
    btnClearPicture = button(this, "btnClearPicture", QStringLiteral("清除"));
    btnTakePhoto = button(this, "btnTakePhoto", QStringLiteral("拍照"));
    grid->addWidget(LabelPhoto, 0, 0, 1, 2);
    grid->addWidget(Image1, 1, 0, 1, 2);
    // Two buttons a row under the picture keep the frame narrow in every language.
    int at = 0;
    // The counter puts indexes 0 and 1 in row 2 and indexes 2 and 3 in row 3; index 4 goes to row
    // 2 + 4 / 2 = 4, column 0, so the take-photo button stands alone in the last row.
    for (QToolButton* b : {btnOpenPicture, btnCopyPicture, btnPastePicture, btnClearPicture, btnTakePhoto}) {
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        grid->addWidget(b, 2 + at / 2, at % 2);
        ++at;
    }
    // Only the picture row grows when the frame gets more height than it needs.
    grid->setRowStretch(1, 1);

    connect(btnOpenPicture, &QToolButton::clicked, this, [this] {
        const QString file = ui::OpenFileName(QString(), QString(),
                                              QStringLiteral("*.jpg *.jpeg *.png *.bmp *.gif *.ico"), this);
        // An empty name means the dialog was cancelled, and the picture stays as it was.
        if (!file.isEmpty())
            openFile(file);
    });
    connect(btnCopyPicture, &QToolButton::clicked, this, &TFramePhoto::copyToClipboard);
    connect(btnPastePicture, &QToolButton::clicked, this, &TFramePhoto::pasteFromClipboard);
    connect(btnClearPicture, &QToolButton::clicked, this, &TFramePhoto::clear);
    connect(btnTakePhoto, &QToolButton::clicked, this, &TFramePhoto::takePhoto);
}

QString TFramePhoto::key() const
{
    // Uses the provider's text trimmed, or "photo" when there is no provider or it gives only
    // blanks, so the file names written for viewing and for the camera never lack a base.
    const QString k = m_key ? m_key().trimmed() : QString();
    return k.isEmpty() ? QStringLiteral("photo") : k;
}

void TFramePhoto::showStored(const QImage& picture, std::function<QString(const QString&)> writeStored)
{
    // A picture read from the record clears the bytes and the changed flag: saving stores nothing
    // for it unless the operator replaces it later. writeStored is kept for viewFile.
    m_picture = picture;
    m_bytes.clear();
    m_changed = false;
    m_writeStored = std::move(writeStored);
    showPicture();
}

void TFramePhoto::setReadOnly(bool readOnly)
{
    // Copy stays enabled because it leaves the picture unchanged.
    for (QToolButton* b : {btnOpenPicture, btnPastePicture, btnClearPicture, btnTakePhoto})
        b->setEnabled(!readOnly);
}

QByteArray TFramePhoto::thumbnailBytes() const
{
    return ThumbnailJpeg(m_picture);
}

bool TFramePhoto::take(const QByteArray& bytes, const QImage& picture)
{
    m_picture = picture;
    m_bytes = bytes;
    m_changed = true;
    showPicture();
    Q_EMIT pictureChanged();
    // Returns true, so callers can return its result directly.
    return true;
}

void TFramePhoto::setPicture(const QImage& picture)
{
    // A decoded picture has no bytes of its own, so it is encoded as PNG for storing.
    take(EncodeImage(picture, "PNG"), picture);
}

bool TFramePhoto::openFile(const QString& file)
{
    QFile f(file);
    // A directory, a missing path or a file that cannot be opened shows the message and keeps the
    // current picture.
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly)) {
        refuse(this, QStringLiteral("PictureUnreadable"), file);
        return false;
    }
    const QByteArray bytes = f.readAll();
    // A type the stored pictures know keeps its own bytes; any other (GIF, …) is stored as PNG.
    QImage picture;
    // When ImageFromBytes succeeds, the file's exact bytes are stored; when only
    // ImageFromPictureFile can read it, the decoded result is stored as PNG.
    if (ImageFromBytes(bytes, &picture))
        return take(bytes, picture);
    if (!ImageFromPictureFile(bytes, &picture)) {
        refuse(this, QStringLiteral("PictureUnreadable"), file);
        return false;
    }
    return take(EncodeImage(picture, "PNG"), picture);
}

void TFramePhoto::copyToClipboard() const
{
    if (!m_picture.isNull())
        QApplication::clipboard()->setImage(m_picture);
}

bool TFramePhoto::pasteFromClipboard()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // No image on the clipboard returns false without a message, unlike openFile.
    if (!data || !data->hasImage())
        return false;
    const QImage picture = qvariant_cast<QImage>(data->imageData());
    if (picture.isNull())
        return false;
    setPicture(picture);
    return true;
}

void TFramePhoto::clear()
{
    // A null image with empty bytes still counts as a change, so saving stores the photo as
    // cleared.
    take(QByteArray(), QImage());
}

void TFramePhoto::takePhoto()
{
    TFrmCamera camera(window());
    // The dialog lives on the stack, so delete-on-close is switched off; its frame is read after
    // it closes.
    camera.setAttribute(Qt::WA_DeleteOnClose, false);
    if (RunCameraDialog(camera) != QDialog::Accepted || camera.frame().isNull())
        return;  // cancelled, or no camera: the picture stays as it was
    takeFrame(camera.frame());
}

bool TFramePhoto::takeFrame(const QImage& frame)
{
    // The frame goes through a file of its own, as the camera's picture is stored as taken.
    const QString file = SavePictureToFile(EncodeImage(frame, "JPG", 80), PictureViewBaseName(key()));
    // An empty name, or a file that is not there after writing, shows the message with the key
    // plus ".jpg" as its detail.
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        refuse(this, QStringLiteral("PictureUnreadable"), key() + QStringLiteral(".jpg"));
        return false;
    }
    // Loading the written file sends the camera frame through the same checks and byte handling as
    // an opened file.
    return openFile(file);
}

QString TFramePhoto::viewFile() const
{
    if (m_picture.isNull())
        return QString();
    const QString base = PictureViewBaseName(key());
    if (base.isEmpty())
        return QString();
    QString file;
    // A changed picture is written from its bytes, and an unchanged one through the stored writer.
    // When either gives no name, the image as shown is written instead. A cleared picture never
    // gets here, because its null image returned empty above.
    if (m_changed)
        file = SavePictureToFile(m_bytes, base);
    else if (m_writeStored)
        file = m_writeStored(base);
    if (file.isEmpty())
        file = SavePictureToFile(m_picture, base);  // a stored metafile or a missing original: as shown
    // Only the name of a file that exists is returned.
    return !file.isEmpty() && QFileInfo::exists(file) ? file : QString();
}

void TFramePhoto::view() const
{
    const QString file = viewFile();
    if (file.isEmpty())
        return;
    if (viewer())
        viewer()(file);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void TFramePhoto::showPicture()
{
    if (m_picture.isNull()) {
        Image1->setPixmap(QPixmap());
        return;
    }
    // The room is at least 16 by 16, so a label that is not laid out yet still gets a pixmap.
    // Scaling keeps the aspect ratio and always starts from the full image.
    const QSize room = Image1->contentsRect().size().expandedTo(QSize(16, 16));
    Image1->setPixmap(QPixmap::fromImage(m_picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

bool TFramePhoto::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        view();
    // The event is passed on, so the label still handles the release itself.
    return QWidget::eventFilter(watched, event);
}

void TFramePhoto::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // On each resize the pixmap is scaled again from the kept full image.
    showPicture();
}
