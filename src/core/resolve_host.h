#pragma once
// Resolution of the configured database host. A host made only of decimal digits is a service
// identifier, looked up at the directory service configured as [directory] BaseURL in stock.ini
// (no lookup when that is empty). A lookup never blocks start-up for long and never fails
// visibly: on any problem the configured text is used as it stands.
#include <QString>

QString ResolveHost(const QString& configured);

// True when `host` is a service identifier (non-blank, every character a decimal digit).
bool IsServiceIdentifier(const QString& host);

// The server name in the directory service's reply: the text of the root's child element "ip".
QString ParseHostLookupReply(const QByteArray& xml);

// The directory service's base address ("http://host:port/path/"), or empty when not configured.
QString DirectoryServiceUrl();
