#pragma once
// Handing an attachment to the desktop's program for its type: a stored file is first copied
// into the program's private folder under a safe name; programs and scripts are never handed on
// (the operator is told to save them and open them deliberately). Every failure is told in the
// user's language.
#include "core/data_module.h"

#include <QString>

#include <functional>

class QWidget;

// The desktop's "open" of a file (QDesktopServices by default); tests install their own.
using DesktopOpener = std::function<bool(const QString& file)>;
void SetDesktopOpener(DesktopOpener opener);

// Opens stored file `id` of `table`, named `fileName`. True when it was handed to the desktop.
bool OpenStoredAttachment(QWidget* parent, TDM& dm, const QString& table, qint64 id, const QString& fileName);
// Opens a local file not yet stored, named `fileName` in the list.
bool OpenLocalAttachment(QWidget* parent, const QString& localFile, const QString& fileName);

// The icon of a file type by its extension, from the desktop's icon theme, looked up once per
// extension.
class QIcon;
QIcon AttachmentIcon(const QString& fileName);
