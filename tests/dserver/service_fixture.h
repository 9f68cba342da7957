/*
 * Starts the HTTP service under test against a freshly connected company database and talks to it
 * through an httplib client. SetUp seeds the database with two operators and two items, writes a
 * websrv.ini of named queries and copies the mobile page's files, but it does not start the
 * service. Each test calls startService itself, optionally changing settings first. The requests
 * go through post, get or postOnNewConnection, each of which turns the reply into an Answer via
 * answer. The service's log lines collect in m_log, which a mutex guards, and logLines reads them.
 */
#pragma once
// The service started on a free loopback port against a company database from the creation
// script, with operators, items and a websrv.ini of its own; requests go through a real HTTP
// client.
#include "core/db/sql.h"
#include "core/app_paths.h"
#include "core/ini_file.h"
#include "core/log.h"
#include "core/texts.h"
#include "language/language.h"
#include "dserver/http_service.h"
#include "dserver/request_handler.h"
#include "dserver/service_settings.h"
#include "support/test_env.h"
#include "users/password_hash.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

// One reply flattened for assertions; when no reply arrives every field keeps its default, so
// status 0 with valid false means the request itself failed.
struct Answer {
    int status = 0;
    std::string result;  // P-Result
    std::string body;
    httplib::Headers headers;
    nlohmann::ordered_json json;
    bool valid = false;  // a reply arrived and its body is JSON
    // Returns the value stored under the name, or an empty string when the reply lacks the header,
    // so a test can compare with "" to assert that a header is absent.
    std::string header(const char* name) const
    {
        const auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

using Params = std::vector<std::pair<std::string, std::string>>;

class ServiceTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // The language is set before InitLanguage so the texts tests look up with TextByKey and
        // LangFormValue are the English ones; an ASSERT here ends only SetUp, and gtest then skips
        // the test body.
        SetCurrentLanguage(QStringLiteral("ENGLISH"));
        InitLanguage();
        ASSERT_TRUE(connectCompany());
        db::Connection& c = company.connection();
        // The returned IDs are kept so tests can query the operator's own user and login rows.
        m_salesId = addOperator(QStringLiteral("sales"), MakeStoredPassword(QStringLiteral("s3cret")), QString());
        // An old row that still holds its password in plain text, and may see neither prices nor
        // confidential items.
        m_restrictedId = addOperator(QStringLiteral("restricted"), QStringLiteral("pl@in"),
                                     QStringLiteral(",HidePrice=1,HideSellingPrice=1,HideEncryptGoods=1"));
        // A1's name holds a double quote and a backslash-n that the database stores as a line
        // break, and its memo a slash, so answers can be checked for JSON escaping; E1 has
        // encrypt=1.
        c.exec(QStringLiteral("insert into wz (PartNumber,Name,Specification,UnitPrice,SellingPrice,encrypt,Memo) values "
                              "('A1','Bolt \"M8\"\\nzinc','8 mm',1.25,2.50,0,'a/b'),"
                              "('E1','Secret alloy','x',7,9.5,1,'hidden')"));
        // Each section pairs an sql with bracketed placeholders and a vars list of the names to
        // replace: a LIKE filter, values in both quote kinds, a bare number in LIMIT, 20,000 rows,
        // a sleep, and a placeholder that vars does not list.
        writeWebsrv(QStringLiteral(
            "[items]\nsql=select PartNumber,Name,SellingPrice from wz where Name like \"%[name]%\" order by PartNumber\nvars=name\n"
            "[echo]\nsql=select \"[v]\" as v, '[w]' as w, concat('<',\"[v]\",'>') as framed\nvars=v,w\n"
            "[firstn]\nsql=select seq from seq_1_to_100 order by seq limit [n]\nvars=n\n"
            "[many]\nsql=select seq, 'row' as t from seq_1_to_20000\nvars=\n"
            "[slow]\nsql=select sleep([s]) as slept\nvars=s\n"
            "[unlisted]\nsql=select \"[x]\" as x\nvars=\n"));
        // The page files go into the folder's m/ subfolder; the results of mkpath and copy are not
        // checked.
        QDir().mkpath(folder.path() + QStringLiteral("m"));
        for (const char* name : {"index.html", "app.js", "style.css"})
            QFile::copy(testenv::ResourcesDir() + QStringLiteral("m/") + QLatin1String(name),
                        folder.path() + QStringLiteral("m/") + QLatin1String(name));
    }

    void TearDown() override
    {
        // The client is released before the service stops; the if covers tests that never called
        // startService.
        m_client.reset();
        if (m_service)
            m_service->stop();
        m_service.reset();
    }

    int addOperator(const QString& name, const QString& stored, const QString& flags)
    {
        db::Connection& c = company.connection();
        // Name and password are quoted with db::sql::text, but flags is appended raw after the SET
        // list, so it must begin with a comma, as in ",HidePrice=1".
        c.exec(QStringLiteral("insert into user set UserName=%1,PassWord=%2").arg(db::sql::text(c, name), db::sql::text(c, stored)) + flags);
        return int(c.lastInsertId());
    }

    void writeWebsrv(const QString& text)
    {
        // Truncating means a second call replaces every section written in SetUp rather than
        // adding to them.
        QFile file(folder.path() + QStringLiteral("websrv.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
    }

    dserver::ServiceSettings settings()
    {
        dserver::ServiceSettings s = dserver::ReadServiceSettings();
        // Port 0 lets the system choose a free port, which the tests then read back through
        // m_service->port().
        s.port = 0;
        s.bindAddress = QStringLiteral("127.0.0.1");
        return s;
    }

    void startService(const std::function<void(dserver::ServiceSettings&)>& tweak = {})
    {
        dserver::ServiceSettings s = settings();
        if (tweak)
            tweak(s);
        m_service = std::make_unique<dserver::HttpService>(s, folder.path());
        m_service->setLogEnabled(true);
        m_service->setLogSink([this](const QString& line) {
            // The sink appends under the same lock that logLines takes, so the log can be read
            // while requests run.
            std::lock_guard lock(m_logMutex);
            m_log.append(line);
        });
        ASSERT_TRUE(m_service->start());
        ASSERT_GT(m_service->port(), 0);
        if (!m_service->encrypted())
            m_client = std::make_unique<httplib::Client>("127.0.0.1", m_service->port());
        else
            m_client = std::make_unique<httplib::Client>("https://127.0.0.1:" + std::to_string(m_service->port()));
        // A 30-second read timeout outlasts the five-second slow query that the limits test sends.
        m_client->set_read_timeout(30, 0);
    }

    static Answer answer(const httplib::Result& r)
    {
        Answer a;
        // A null result, meaning no reply at all, returns the default Answer.
        if (!r)
            return a;
        a.status = r->status;
        a.body = r->body;
        a.headers = r->headers;
        a.result = r->get_header_value("P-Result");
        // A body that is not JSON is swallowed here, leaving valid false with the raw text still
        // in body.
        try {
            a.json = nlohmann::ordered_json::parse(a.body);
            a.valid = true;
        } catch (...) {
        }
        return a;
    }

    // A form-encoded POST.
    Answer post(const Params& params, httplib::Client* client = nullptr)
    {
        // httplib::Params is a multimap, so duplicate names survive but are sent sorted by name
        // rather than in the given order.
        httplib::Params p;
        for (const auto& [k, v] : params)
            p.emplace(k, v);
        return answer((client ? client : m_client.get())->Post("/", p));
    }
    // A POST on a plain connection of its own (not the fixture's client), with the time its answer
    // took in *ms: a client arriving at a crowded service.
    Answer postOnNewConnection(const Params& params, qint64* ms)
    {
        QElapsedTimer timer;
        timer.start();
        // A client of its own opens a new TCP connection, and the 5 s connect and 10 s read
        // timeouts bound the measured time; ms must point to a variable.
        httplib::Client client("127.0.0.1", m_service->port());
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(10, 0);
        Answer a = post(params, &client);
        *ms = timer.elapsed();
        return a;
    }
    // A GET with the parameters in the query string.
    Answer get(const Params& params, const std::string& path = "/")
    {
        std::string query;
        // The first pair starts with "?" and the rest with "&", each name and value encoded, so
        // {{"n","3"},{"m","4"}} on "/" gives "/?n=3&m=4".
        for (const auto& [k, v] : params)
            query += (query.empty() ? "?" : "&") + httplib::detail::encode_query_param(k) + "=" + httplib::detail::encode_query_param(v);
        return answer(m_client->Get(path + query));
    }

    std::string login(const std::string& user = "sales", const std::string& password = "s3cret")
    {
        const Answer a = post({{"P-action", "login"}, {"V-username", user}, {"V-password", password}});
        // EXPECT rather than ASSERT lets the test go on; a failed login returns an empty token,
        // which tests check with empty().
        EXPECT_EQ(a.result, "0") << a.body;
        return a.valid && a.json.contains("token") ? a.json["token"].get<std::string>() : std::string();
    }

    QStringList logLines()
    {
        // Returns a copy taken under the lock, so callers can search it without holding the mutex.
        std::lock_guard lock(m_logMutex);
        return m_log;
    }

    std::unique_ptr<dserver::HttpService> m_service;
    std::unique_ptr<httplib::Client> m_client;
    std::mutex m_logMutex;
    QStringList m_log;
    int m_salesId = 0;
    int m_restrictedId = 0;
};
