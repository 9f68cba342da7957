/*
 * Derives the server ID from the machine id, fetches the directory service's bindip.asp for it,
 * keeps the answer as bindip.xml and parses its result and address. RegistrationThread repeats
 * RegisterOnce on its own thread, waiting on a condition variable between rounds so stop() can end
 * the wait at once and join.
 */
#include "dserver/registration.h"

#include <QCryptographicHash>
#include <QFile>
#include <QUrl>
#include <QXmlStreamReader>

#include <httplib.h>

namespace dserver {

quint32 ServerIdFromMachineId(const QByteArray& machineId)
{
    const QByteArray hash = QCryptographicHash::hash(machineId.trimmed(), QCryptographicHash::Sha256);
    // The hash is of the trimmed id, so a trailing newline in the file does not change the number;
    // bytes 0 to 3 are read as one big-endian unsigned number.
    return (quint32(quint8(hash[0])) << 24) | (quint32(quint8(hash[1])) << 16) | (quint32(quint8(hash[2])) << 8)
           | quint32(quint8(hash[3]));
}

QString ServerId()
{
    // The first of the two files that opens and holds a non-empty id decides; with neither the ID
    // is empty.
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray id = file.readAll().trimmed();
        if (!id.isEmpty())
            return QString::number(ServerIdFromMachineId(id));
    }
    return QString();
}

RegistrationReply ParseRegistrationReply(const QByteArray& xml)
{
    RegistrationReply reply;
    QXmlStreamReader reader(xml);
    int depth = 0;
    while (!reader.atEnd()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Only children of the root (depth 2) are read; deeper elements and other names are
            // ignored, and a repeated child overwrites the earlier value.
            if (depth != 2)
                continue;
            if (reader.name() == QLatin1String("result")) {
                reply.success = reader.readElementText().trimmed().compare(QLatin1String("Success"), Qt::CaseInsensitive) == 0;
                // readElementText consumes the closing tag, so no EndElement arrives for this
                // element and the depth is lowered here.
                --depth;
            } else if (reader.name() == QLatin1String("ip")) {
                reply.text = reader.readElementText().trimmed();
                --depth;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return reply;
}

bool RegistrationThread::RegisterOnce(const QString& baseUrl, const QString& serverId, const QString& folder,
                                      RegistrationReply* reply)
{
    // A trailing slash makes the service path relative to BaseURL's path: a base path "/d" gives
    // the request path "/d/bindip.asp?sid=" followed by the percent-encoded ID.
    const QUrl url(baseUrl.endsWith(u'/') ? baseUrl : baseUrl + u'/');
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        return false;
    const QString target = (folder.endsWith(u'/') ? folder : folder + u'/') + QStringLiteral("bindip.xml");
    // The old bindip.xml is removed first, so after a failed fetch the folder holds no earlier
    // answer.
    QFile::remove(target);
    try {
        httplib::Client client(QString(url.scheme() + QStringLiteral("://") + url.authority()).toStdString());
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(10, 0);
        const std::string path = QString(url.path() + QStringLiteral("bindip.asp?sid=")
                                         + QString::fromLatin1(QUrl::toPercentEncoding(serverId)))
                                     .toStdString();
        const auto answer = client.Get(path);
        // Any status other than 200 counts as a failed fetch; a 200 answer returns true even when
        // its result is not Success, so the callback still runs.
        if (!answer || answer->status != 200)
            return false;
        QFile file(target);
        if (file.open(QIODevice::WriteOnly))
            file.write(answer->body.data(), qint64(answer->body.size()));
        *reply = ParseRegistrationReply(QByteArray::fromStdString(answer->body));
        return true;
    } catch (...) {
        return false;
    }
}

RegistrationThread::~RegistrationThread()
{
    // stop() joins the thread; destroying a joinable std::thread would terminate the program.
    stop();
}

bool RegistrationThread::start(const QString& baseUrl, const QString& serverId, const QString& folder, Callback callback,
                               int intervalSeconds)
{
    if (baseUrl.trimmed().isEmpty() || m_thread.joinable())
        return false;
    m_stop = false;
    m_thread = std::thread([=, this] {
        for (;;) {
            RegistrationReply reply;
            if (RegisterOnce(baseUrl.trimmed(), serverId, folder, &reply) && callback)
                callback(reply);
            std::unique_lock lock(m_mutex);
            // True only when stop() set m_stop, during the wait or before it; otherwise the next
            // round starts after intervalSeconds.
            if (m_wake.wait_for(lock, std::chrono::seconds(intervalSeconds), [this] { return m_stop; }))
                return;
        }
    });
    return true;
}

void RegistrationThread::stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace dserver
