#pragma once
// The icons of the message lists: a closed envelope for an unread message, an open one for a read
// message, each with a paper clip when files are attached. The index is the one the lists use:
// unread 0, read 1, unread with files 2, read with files 3.
#include <QIcon>

QIcon MessageIcon(int index);
inline int MessageIconIndex(bool read, bool hasAttachments)
{
    return (read ? 1 : 0) + (hasAttachments ? 2 : 0);
}
// The send dialog's attachment button.
QIcon AttachmentButtonIcon();
