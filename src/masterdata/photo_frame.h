#pragma once
// The photograph of a record in its editor (items and employees alike): the picture box with the
// buttons open a file, copy, paste, clear and take a photo with the camera; a click on the
// picture opens it in the desktop's picture viewer. The frame remembers whether the operator
// replaced or cleared the picture, and gives the bytes to store: the picture as supplied (a file
// keeps its own bytes, a pasted picture is stored as PNG, a camera frame as JPEG of quality 80)
// and the thumbnail 320 pixels wide.
#include <QByteArray>
#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

class TFramePhoto : public QWidget {
    Q_OBJECT
public:
    explicit TFramePhoto(QWidget* parent = nullptr, QSize box = QSize(160, 160));

    QLabel* LabelPhoto;
    QLabel* Image1;
    QToolButton *btnOpenPicture, *btnCopyPicture, *btnPastePicture, *btnClearPicture, *btnTakePhoto;

    // The record's code, for the names of the files written for the viewer and the camera.
    void setKeyProvider(std::function<QString()> key) { m_key = std::move(key); }
    // The stored picture shown when the editor opens; `writeStored` writes the stored full
    // picture to a file (base name given, extension its own) for the viewer, returning its name.
    void showStored(const QImage& picture, std::function<QString(const QString& baseName)> writeStored);
    void setReadOnly(bool readOnly);

    bool changed() const { return m_changed; }
    bool isEmpty() const { return m_picture.isNull(); }
    QImage picture() const { return m_picture; }
    // What saving stores for a changed picture (both empty when it was cleared).
    QByteArray photoBytes() const { return m_bytes; }
    QByteArray thumbnailBytes() const;

    // The buttons' work; false (with the message shown) when nothing changed.
    bool openFile(const QString& file);
    void copyToClipboard() const;
    bool pasteFromClipboard();
    void clear();
    void takePhoto();
    // A frame of the camera: written as JPEG of quality 80 to a file of its own in the private
    // picture folder, checked to exist and loaded from there.
    bool takeFrame(const QImage& frame);
    // Writes the picture to be viewed (a changed one from memory, an unchanged one from the
    // stored record) and returns the file's name; empty when there is nothing to show.
    QString viewFile() const;
    void view() const;
    // Puts a decoded picture in (stored as PNG).
    void setPicture(const QImage& picture);

Q_SIGNALS:
    void pictureChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool take(const QByteArray& bytes, const QImage& picture);
    void showPicture();
    QString key() const;

    std::function<QString()> m_key;
    std::function<QString(const QString&)> m_writeStored;
    QImage m_picture;
    QByteArray m_bytes;
    bool m_changed = false;
};

// For tests: what opens a file in the desktop's viewer (default: the desktop's association).
void SetPictureViewer(std::function<void(const QString& file)> viewer);
