#pragma once
// A page of the manual is opened at a section by its address's fragment ("…/delivery-note.html#write").
// Desktop launchers drop that fragment from local files (xdg-open's generic path cuts at '#', gio
// refuses such an address), so the browser would open the chapter at its top. The launcher is given
// a small page instead whose only content sends the browser on to the page and its section.
#include <QString>
#include <QUrl>

// Writes the forwarding page for `target` (a local file address with a fragment)
// into `folder`, creating the folder, and returns the page's file; an empty string with the reason
// in *error when it cannot be written. One file per target, so repeated F1 reuses it.
QString WriteHelpRedirect(const QUrl& target, const QString& folder, QString* error);
