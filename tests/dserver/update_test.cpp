// The refresh of websrv.ini (only signed files over HTTPS), HTTPS of the service itself, the
// dynamic-ID registration and the server ID.
#include "service_fixture.h"

#include "dserver/registration.h"
#include "dserver/websrv_update.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <future>
#include <thread>

namespace {

// Runs openssl with `args` in `dir`; the test fails when it does not succeed.
void openssl(const QString& dir, const QStringList& args)
{
    // The working directory is set so that the relative names in the argument lists (key.pem,
    // cert.pem, sign.pem, data, data.sig) are created and read inside the temporary folder.
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    // The wait is capped at 30 seconds. A timeout fails the test just as a non-zero exit does, and
    // for the exit code the tool's error output is attached to the failure.
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as an empty array, so a missing target compares unequal
    // to any non-empty expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A certificate for 127.0.0.1, an Ed25519 signing key and its public key as base64 of the raw
// 32 bytes, made with the openssl tool in a temporary folder.
class Keys {
public:
    Keys()
    {
        // The folder lives as long as this Keys object and is removed with it. Every key,
        // certificate and signature below is a file in it.
        const QString d = dir.path();
        openssl(d, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                    QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                    QStringLiteral("-keyout"), QStringLiteral("key.pem"), QStringLiteral("-out"), QStringLiteral("cert.pem"),
                    QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                    QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        openssl(d, {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"), QStringLiteral("-out"),
                    QStringLiteral("sign.pem")});
        openssl(d, {QStringLiteral("pkey"), QStringLiteral("-in"), QStringLiteral("sign.pem"), QStringLiteral("-pubout"),
                    QStringLiteral("-outform"), QStringLiteral("DER"), QStringLiteral("-out"), QStringLiteral("pub.der")});
        // The DER form ends with the 32 raw key bytes.
        publicKey = QString::fromLatin1(readAll(d + QStringLiteral("/pub.der")).right(32).toBase64());
    }
    // This gives the absolute path of a generated file; for example, path("cert.pem") gives the
    // folder path followed by /cert.pem. The certificate serves both as the server's certificate
    // and as the CA file that clients trust.
    QString path(const char* name) const { return dir.path() + u'/' + QLatin1String(name); }
    // The detached signature of `data` (64 raw bytes).
    QByteArray sign(const QByteArray& data) const
    {
        // Every call overwrites the same data and data.sig files, so signatures are taken one at a
        // time, each read back before the next call.
        QFile in(dir.path() + QStringLiteral("/data"));
        in.open(QIODevice::WriteOnly | QIODevice::Truncate);
        in.write(data);
        in.close();
        // With -rawin the message itself is signed rather than a digest, as openssl needs for
        // Ed25519 keys.
        openssl(dir.path(), {QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-inkey"), QStringLiteral("sign.pem"),
                             QStringLiteral("-rawin"), QStringLiteral("-in"), QStringLiteral("data"), QStringLiteral("-out"),
                             QStringLiteral("data.sig")});
        return readAll(dir.path() + QStringLiteral("/data.sig"));
    }
    // Keys must outlive any server or service that was given its paths, since the files vanish
    // with the folder.
    QTemporaryDir dir;
    QString publicKey;
};

// An HTTPS server on a free loopback port that serves fixed files.
class FileServer {
public:
    // The certificate and key go in as local 8-bit paths. The server is bound and listening on its
    // own thread before the constructor returns, so put() and url() can be used at once.
    FileServer(const Keys& keys) : server(keys.path("cert.pem").toLocal8Bit().constData(), keys.path("key.pem").toLocal8Bit().constData())
    {
        // A single handler answers every path by looking up req.path in files. It locks the mutex
        // because it runs on server threads while the test thread calls put() or erases entries.
        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            const auto it = files.find(req.path);
            if (it == files.end()) {
                res.status = 404;
                return;
            }
            // The stored bytes are sent unchanged, so raw binary signatures arrive as they were
            // signed.
            res.set_content(it->second, "text/plain");
        });
        // bind_to_any_port picks a free loopback port and returns it, and url() later embeds that
        // number.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    ~FileServer()
    {
        // stop() makes listen_after_bind return, so the join below finishes. The thread must be
        // joined before the members it uses are destroyed.
        server.stop();
        thread.join();
    }
    void put(const std::string& path, const QByteArray& content)
    {
        std::lock_guard lock(mutex);
        // Any earlier content for the same path is replaced.
        files[path] = content.toStdString();
    }
    QString url(const char* path) const { return QStringLiteral("https://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path)); }

    httplib::SSLServer server;
    std::mutex mutex;
    // The map is keyed by request path including the leading slash. The mutex guards it, and tests
    // also lock it directly to erase entries.
    std::map<std::string, std::string> files;
    int port = 0;
    std::thread thread;
};

// Each file has one section with sql and vars keys. Tests compare the target with these exact
// bytes to tell whether a replacement happened.
const QByteArray kOldFile = "[old]\nsql=select 1 as one\nvars=\n";
const QByteArray kNewFile = "[new]\nsql=select 2 as two\nvars=\n";

}  // namespace

TEST(WebsrvUpdate, OnlyASignedFileFromAnHttpsAddressReplacesTheOldOne)
{
    Keys keys;
    FileServer files(keys);
    QTemporaryDir folder;
    // The target is what UpdateSignedFile overwrites. Each case first resets it to kOldFile.
    const QString target = folder.path() + QStringLiteral("/websrv.ini");
    files.put("/touch/websrv.txt", kNewFile);
    // The file is signed once. The raw signature serves the raw cases, and through toBase64 it
    // also serves the base64 ones.
    const QByteArray signature = keys.sign(kNewFile);
    const QByteArray otherSignature = keys.sign("something else");
    // Only the last two cases replace the file. The others have no signature, sign other data,
    // pair a base64 signature with a wrong key made of 32 'k' bytes, use http instead of https, or
    // pass no key.
    struct Case {
        const char* name;
        QString url;
        QByteArray served;  // the .sig the server holds; empty: none
        // This is the base64 public key handed to the update; an empty QString means no key.
        QString key;
        // This is the expected outcome, and it also decides whether the target must end with
        // kNewFile or kOldFile.
        bool replaced;
    } cases[] = {
        {"unsigned", files.url("/touch/websrv.txt"), {}, keys.publicKey, false},
        {"signature of other data", files.url("/touch/websrv.txt"), otherSignature, keys.publicKey, false},
        {"signature in base64 by another key", files.url("/touch/websrv.txt"), signature.toBase64(),
         QString::fromLatin1(QByteArray(32, 'k').toBase64()), false},
        {"plain http", QStringLiteral("http://127.0.0.1:%1/touch/websrv.txt").arg(files.port), signature, keys.publicKey, false},
        {"no public key", files.url("/touch/websrv.txt"), signature, QString(), false},
        {"signed", files.url("/touch/websrv.txt"), signature, keys.publicKey, true},
        {"signed, base64", files.url("/touch/websrv.txt"), signature.toBase64(), keys.publicKey, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The target is rewritten with kOldFile before each case, so a replacement made by an
        // earlier case cannot carry into the next one.
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write(kOldFile);
        old.close();
        {
            // The .sig entry is erased under the server's own mutex, so a case with no signature
            // gets a 404 instead of a leftover from the previous case.
            std::lock_guard lock(files.mutex);
            files.files.erase("/touch/websrv.txt.sig");
        }
        // An empty served value leaves the .sig absent.
        if (!c.served.isEmpty())
            files.put("/touch/websrv.txt.sig", c.served);
        // The arguments are the address, the public key, the CA file used to verify the server,
        // and the target path.
        const dserver::UpdateOutcome outcome = dserver::UpdateSignedFile(c.url, c.key, keys.path("cert.pem"), target);
        EXPECT_EQ(outcome.replaced, c.replaced) << outcome.message.toStdString();
        EXPECT_EQ(readAll(target), c.replaced ? kNewFile : kOldFile);
    }
    // A file far larger than any websrv.ini is not read to its end, signed or not.
    const QByteArray big = "[big]\nsql=select 1\nvars=\n" + QByteArray(300 * 1024, '#');
    // A valid header is followed by 300 KiB of padding and a valid signature, so the refusal
    // expected below comes from the size.
    files.put("/touch/big.txt", big);
    files.put("/touch/big.txt.sig", keys.sign(big));
    const dserver::UpdateOutcome tooLarge = dserver::UpdateSignedFile(files.url("/touch/big.txt"), keys.publicKey, keys.path("cert.pem"), target);
    EXPECT_FALSE(tooLarge.replaced) << tooLarge.message.toStdString();
    // The target still holds kNewFile from the last case, "signed, base64", which shows the big
    // file did not overwrite it.
    EXPECT_EQ(readAll(target), kNewFile);
    // A server whose certificate is not trusted is not asked at all.
    const dserver::UpdateOutcome untrusted = dserver::UpdateSignedFile(files.url("/touch/websrv.txt"), keys.publicKey, QString(), target);
    // With an empty CA file the self-signed test certificate cannot be verified, so no replacement
    // may be reported.
    EXPECT_FALSE(untrusted.replaced);
}

// Whoever answers the update address cannot bring back an older signed file (say one with a
// statement since withdrawn): a file that carries a version comment is replaced only by one of
// the same or a later version. Files without one keep working as before.
TEST(WebsrvUpdate, AnOlderSignedFileIsNotReplayed)
{
    // No server is involved here. ReplaceIfSigned receives the fetched bytes and their signature
    // directly, so only the signature and version checks are exercised.
    Keys keys;
    QTemporaryDir folder;
    const QString target = folder.path() + QStringLiteral("/websrv.ini");
    // v1 writes "version:" and v2 writes "Version =", so both spellings must yield the number
    // after them. v2again repeats v2's number with different content.
    const QByteArray v1 = "; version: 20261201\n[q]\nsql=select 1 as one\nvars=\n";
    const QByteArray v2 = "; Version = 20261213\n[q]\nsql=select 2 as two\nvars=\n";
    const QByteArray v2again = "; version: 20261213\n[q]\nsql=select 3 as three\nvars=\n";
    const struct {
        const char* name;
        QByteArray current;  // empty: no file yet
        QByteArray fetched;
        bool replaced;
    } cases[] = {
        {"first file", {}, v1, true},
        {"unversioned over unversioned", kOldFile, kNewFile, true},
        {"versioned over unversioned", kOldFile, v1, true},
        {"later version", v1, v2, true},
        {"same version", v2, v2again, true},
        {"older version", v2, v1, false},
        {"no version over a versioned file", v2, kNewFile, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // Each case starts with the target removed, and an empty current leaves no file at all, as
        // in "first file".
        QFile::remove(target);
        if (!k.current.isEmpty()) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(k.current);
        }
        // Each fetched file is signed with the matching key, so the version rule alone decides.
        // For example, "older version" holds 20261213 and is offered 20261201, which must be
        // refused and leave v2 in place.
        const dserver::UpdateOutcome outcome = dserver::ReplaceIfSigned(k.fetched, keys.sign(k.fetched), keys.publicKey, target);
        EXPECT_EQ(outcome.replaced, k.replaced) << outcome.message.toStdString();
        EXPECT_EQ(readAll(target), k.replaced ? k.fetched : k.current);
    }
}

// After a login the service fetches the file itself when UpdateURL is set.
TEST_F(ServiceTest, LoginRefreshesWebsrvIniFromASignedFile)
{
    Keys keys;
    FileServer files(keys);
    const QByteArray fresh = "[items]\nsql=select 'fresh' as f\nvars=\n";
    files.put("/touch/websrv.txt", fresh);
    files.put("/touch/websrv.txt.sig", keys.sign(fresh));
    // The callback fills in the update address, public key and CA file before the service starts.
    startService([&](dserver::ServiceSettings& s) {
        s.updateUrl = files.url("/touch/websrv.txt");
        s.updatePublicKey = keys.publicKey;
        s.updateCaFile = keys.path("cert.pem");
    });
    const std::string token = login();
    Answer a;
    // The loop polls up to 50 times with 100 ms between tries, about five seconds, because the
    // refresh runs after login with no completion signal. It stops at the first answer holding the
    // fresh row.
    for (int i = 0; i < 50; ++i) {
        a = post({{"P-action", "items"}, {"V-token", token}});
        if (a.valid && a.json.contains("data") && a.json["data"] == nlohmann::ordered_json::parse("[[\"fresh\"]]"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The check is repeated after the loop so that a timeout reports the last body received.
    EXPECT_EQ(a.json["data"], nlohmann::ordered_json::parse("[[\"fresh\"]]")) << a.body;
}

TEST_F(ServiceTest, ServesHttpsWhenACertificateIsConfigured)
{
    Keys keys;
    startService([&](dserver::ServiceSettings& s) {
        s.certFile = keys.path("cert.pem");
        s.keyFile = keys.path("key.pem");
    });
    // Encryption is asserted first so that the later checks really go over TLS.
    ASSERT_TRUE(m_service->encrypted());
    // The fixture's client now trusts and verifies the self-signed certificate, so the login must
    // succeed over verified TLS.
    m_client->set_ca_cert_path(keys.path("cert.pem").toStdString());
    m_client->enable_server_certificate_verification(true);
    EXPECT_FALSE(login().empty());
    EXPECT_FALSE(logLines().join(u'\n').contains(QStringLiteral("not encrypted")));
    // A second client speaking plain HTTP to the same port must get no response at all.
    httplib::Client plain("127.0.0.1", m_service->port());
    EXPECT_FALSE(plain.Get("/?P-action=login")) << "no plain HTTP on the HTTPS port";
}

// Over HTTPS too, a request that finds no worker free and no room in the queue hears "busy" at
// once (the connection was closed without a word: there was no TLS session yet to answer in).
TEST_F(ServiceTest, HttpsRequestsHearBusyWhenNoWorkerIsFree)
{
    Keys keys;
    startService([&](dserver::ServiceSettings& s) {
        s.certFile = keys.path("cert.pem");
        s.keyFile = keys.path("key.pem");
        // One worker and a queue of one give room for exactly the two slow requests below, so a
        // third finds no space.
        s.workers = 1;
        s.queueLength = 1;
    });
    const auto client = [&] {
        // Each client opens its own HTTPS connection, verifies against the test certificate and
        // waits up to 30 seconds for a reply.
        auto c = std::make_unique<httplib::Client>("https://127.0.0.1:" + std::to_string(m_service->port()));
        c->set_ca_cert_path(keys.path("cert.pem").toStdString());
        c->enable_server_certificate_verification(true);
        c->set_read_timeout(30, 0);
        return c;
    };
    // Replacing the fixture's client makes login() and post() without a client argument go over
    // HTTPS.
    m_client = client();
    const std::string token = login();
    std::vector<std::future<Answer>> slow;
    for (int i = 0; i < 2; ++i) {
        // Each slow request runs on its own thread with its own client, using action "slow" with
        // s=3.
        slow.push_back(std::async(std::launch::async, [&] {
            const auto own = client();
            return post({{"P-action", "slow"}, {"V-token", token}, {"s", "3"}}, own.get());
        }));
        // The half-second pause spaces the two requests so that they arrive one after the other.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    QElapsedTimer timer;
    // The timer covers only the third request. Staying under 2000 ms shows it was turned away
    // instead of waiting behind the slow ones.
    timer.start();
    const auto extra = client();
    const Answer busy = post({{"P-action", "items"}, {"V-token", token}}, extra.get());
    EXPECT_LT(timer.elapsed(), 2000);
    ASSERT_TRUE(busy.valid) << "no answer heard";
    EXPECT_EQ(busy.result, "32");
    // The message must match the ServiceBusy text of the DServer form in the current language.
    EXPECT_EQ(busy.json["msg"].get<std::string>(), LangFormValue(QStringLiteral("DServer"), QStringLiteral("ServiceBusy")).toStdString());
    // Each get() waits for its slow request, and both must still finish with result 0.
    for (auto& f : slow)
        EXPECT_EQ(f.get().result, "0") << "the waiting requests are served";
}

TEST_F(ServiceTest, PlainHttpSaysSoInTheLog)
{
    // Default settings, with no certificate, give plain HTTP.
    startService();
    EXPECT_TRUE(logLines().join(u'\n').contains(QStringLiteral("not encrypted")));
    EXPECT_TRUE(logLines().first().startsWith(QStringLiteral("Listening for HTTP connections on 127.0.0.1:")));
    // Once stopped, the last log line is the stop message.
    m_service->stop();
    EXPECT_EQ(logLines().last(), QStringLiteral("Stop listening."));
}

TEST(Registration, TellsTheDirectoryServiceAndReportsItsAnswer)
{
    httplib::Server directory;
    std::mutex mutex;
    std::vector<std::string> asked;
    // The fake directory answers the first request with success and an address, and every later
    // one with Failed. The sid parameter of each request is recorded under the mutex.
    directory.Get("/dir/bindip.asp", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard lock(mutex);
        asked.push_back(req.get_param_value("sid"));
        res.set_content(asked.size() == 1 ? "<r><result>success</result><ip>203.0.113.7</ip></r>"
                                          : "<r><result>Failed</result><ip>unknown id</ip></r>",
                        "text/xml");
    });
    const int port = directory.bind_to_any_port("127.0.0.1");
    std::thread listener([&] { directory.listen_after_bind(); });
    QTemporaryDir folder;

    std::mutex replyMutex;
    std::vector<dserver::RegistrationReply> replies;
    dserver::RegistrationThread thread;
    // The base address gets /bindip.asp appended by the thread, as the handler path shows. The
    // test waits for two replies, so the thread must ask at least twice.
    ASSERT_TRUE(thread.start(QStringLiteral("http://127.0.0.1:%1/dir").arg(port), QStringLiteral("12345"), folder.path(),
                             [&](const dserver::RegistrationReply& r) {
                                 std::lock_guard lock(replyMutex);
                                 replies.push_back(r);
                             },
                             1));
    // The loop waits up to 100 times 50 ms, about five seconds, for two replies.
    for (int i = 0; i < 100; ++i) {
        {
            std::lock_guard lock(replyMutex);
            if (replies.size() >= 2)
                break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The registration thread is stopped before the directory server, and the listener thread is
    // joined last.
    thread.stop();
    directory.stop();
    listener.join();
    ASSERT_GE(replies.size(), 2u);
    EXPECT_TRUE(replies[0].success);
    // For both success and failure the reply text is the content of the ip element.
    EXPECT_EQ(replies[0].text, QStringLiteral("203.0.113.7"));
    EXPECT_FALSE(replies[1].success);
    EXPECT_EQ(replies[1].text, QStringLiteral("unknown id"));
    EXPECT_EQ(asked.front(), "12345");
    // A bindip.xml file is left in the folder that was passed to start().
    EXPECT_TRUE(QFile::exists(folder.path() + QStringLiteral("/bindip.xml")));

    dserver::RegistrationThread off;
    // With an empty directory address, start() returns false.
    EXPECT_FALSE(off.start(QString(), QStringLiteral("1"), folder.path(), {})) << "no directory service configured";
}

TEST(Registration, ServerIdIsStableDecimalText)
{
    // A trailing newline in the machine id does not change the derived id.
    EXPECT_EQ(dserver::ServerIdFromMachineId("0123456789abcdef0123456789abcdef\n"),
              dserver::ServerIdFromMachineId("0123456789abcdef0123456789abcdef"));
    EXPECT_NE(dserver::ServerIdFromMachineId("a"), dserver::ServerIdFromMachineId("b"));
    const QString id = dserver::ServerId();
    // Only where /etc/machine-id exists must the id parse as an unsigned number and come out the
    // same on a second call.
    if (QFile::exists(QStringLiteral("/etc/machine-id"))) {
        bool ok = false;
        id.toUInt(&ok);
        EXPECT_TRUE(ok) << id.toStdString();
        EXPECT_EQ(id, dserver::ServerId());
    }
}
