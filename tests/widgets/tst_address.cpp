#include "support/LogCatcher.h"
#include "widgets/DNSAnalysisTool.h"
#include <QTest>

using ServiceVisualized::DNSAnalysisTool;
using ServiceVisualized::URL_RESULT_T;

// No case reaches a resolver: hosts are addresses, or names that are refused before a question is asked.
class TestAddress : public QObject
{
    Q_OBJECT
private slots:
    void parsed_data();
    void parsed();
    void refused_data();
    void refused();
    void passwordsStayOutOfTheLog();
    void addressesAndNames();
    void hostileNames();
    void failedLookup();
};

void TestAddress::parsed_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("path");
    const QString ip = QStringLiteral("192.0.2.7");
    const QString http = QStringLiteral("http");
    const QString https = QStringLiteral("https");
    QTest::newRow("port") << QStringLiteral("http://192.0.2.7:8080") << http << ip << 8080 << QStringLiteral("/");
    QTest::newRow("empty port") << QStringLiteral("https://192.0.2.7:/a") << https << ip << 443 << QStringLiteral("/a");
    QTest::newRow("query only") << QStringLiteral("http://192.0.2.7?c=d") << http << ip << 80
                                << QStringLiteral("/?c=d");
    QTest::newRow("at sign in the path") << QStringLiteral("http://192.0.2.7/a@b:c") << http << ip << 80
                                         << QStringLiteral("/a@b:c");
    QTest::newRow("v6") << QStringLiteral("https://[2001:db8::1]:8443/x") << https << QStringLiteral("2001:db8::1")
                        << 8443 << QStringLiteral("/x");
}

void TestAddress::parsed()
{
    QFETCH(QString, url);
    URL_RESULT_T result;
    QVERIFY(DNSAnalysisTool::ParseDomainAddress(url, &result));
    QTEST(result.scheme, "scheme");
    QTEST(result.host, "host");
    QTEST(result.port, "port");
    QTEST(result.path, "path");
    QCOMPARE(result.address, result.host);
    QVERIFY(DNSAnalysisTool::ParseDomainAddress(url, nullptr));
}

void TestAddress::refused_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("log");
    const QString parts = QStringLiteral("invalid url3: host, port or user name");
    QTest::newRow("other scheme") << QStringLiteral("ftp://192.0.2.7")
                                  << QStringLiteral("invalid url1: ftp://192.0.2.7");
    QTest::newRow("nothing after https") << QStringLiteral("https://") << QStringLiteral("invalid url2: https://");
    QTest::newRow("no host") << QStringLiteral("http:///path") << parts;
    QTest::newRow("port too large") << QStringLiteral("http://192.0.2.7:65536") << parts;
    QTest::newRow("port no number") << QStringLiteral("http://192.0.2.7:http") << parts;
    QTest::newRow("bare v6") << QStringLiteral("http://2001:db8::1/") << parts;
    QTest::newRow("v4 in brackets") << QStringLiteral("http://[192.0.2.7]") << parts;
    QTest::newRow("hidden end") << QStringLiteral("http://192.0.2.7") + QChar(0) + QStringLiteral(".evil.example")
                                << parts;
    QTest::newRow("neither address nor name") << QStringLiteral("http://-") << QStringLiteral("invalid url4: -");
    QTest::newRow("placeholder in the text") << QStringLiteral("%1%2") << QStringLiteral("invalid url1: %1%2");
}

void TestAddress::refused()
{
    QFETCH(QString, url);
    QFETCH(QString, log);
    const LogCatcher logs;
    URL_RESULT_T result;
    QVERIFY(!DNSAnalysisTool::ParseDomainAddress(url, &result));
    QCOMPARE(logs.texts(QtWarningMsg), QStringList(log));
    QVERIFY(result.address.isEmpty());
}

void TestAddress::passwordsStayOutOfTheLog()
{
    const LogCatcher logs;
    URL_RESULT_T result;
    QVERIFY(!DNSAnalysisTool::ParseDomainAddress(QStringLiteral("https://user:secret@192.0.2.7/"), &result));
    QVERIFY(!DNSAnalysisTool::ParseDomainAddress(QStringLiteral("https://secret@192.0.2.7/"), &result));
    QCOMPARE(logs.texts(QtWarningMsg).size(), 2);
    QVERIFY(!logs.texts(QtWarningMsg).join(QLatin1Char(' ')).contains(QLatin1String("secret")));
}

void TestAddress::addressesAndNames()
{
    for (const char *address : {"0.0.0.0", "255.255.255.255", "10.99.100.249"})
        QVERIFY2(DNSAnalysisTool::IsIp(address), address);
    for (const char *other : {"256.1.1.1", "01.1.1.1", "1.1.1", "1.1.1.1.1", "1.1.1.1x", "x1.1.1.1", "1.1.1.1\n", ""})
        QVERIFY2(!DNSAnalysisTool::IsIp(other), other);
    for (const char *name : {"www.example.com", "www.example.com.cn", "a-b_c.D.example.com"})
        QVERIFY2(DNSAnalysisTool::IsDomain(name), name);
    for (const char *other : {"example.com", "localhost", "www.example.online", "www.example.COM", "www.exa mple.com",
                              "www.example.com\n", ""})
        QVERIFY2(!DNSAnalysisTool::IsDomain(other), other);
}

void TestAddress::hostileNames()
{
    QVERIFY(!DNSAnalysisTool::IsIp(nullptr));
    QVERIFY(!DNSAnalysisTool::IsDomain(nullptr));
    const QByteArray tail(".example.com");
    QVERIFY(DNSAnalysisTool::IsDomain(QByteArray(253 - tail.size(), 'a') + tail));
    QVERIFY(!DNSAnalysisTool::IsDomain(QByteArray(254 - tail.size(), 'a') + tail)); // longer than DNS allows
    QVERIFY(!DNSAnalysisTool::IsDomain(QByteArray(10 * 1024 * 1024, '.')));         // neither slow nor out of stack

    const LogCatcher logs;
    const QString name = QString(300, QLatin1Char('a')) + QStringLiteral(".example.com");
    QVERIFY(!DNSAnalysisTool::ParseDomainAddress(QStringLiteral("http://") + name, nullptr));
    QCOMPARE(logs.texts(QtWarningMsg), QStringList(QStringLiteral("invalid url4: ") + name));
    QVERIFY(logs.texts(QtCriticalMsg).isEmpty()); // nobody was asked
}

void TestAddress::failedLookup()
{
    const LogCatcher logs;
    QCOMPARE(DNSAnalysisTool::DomainToIp(std::string()), std::string()); // an empty name fails without a question
    QCOMPARE(logs.texts(QtCriticalMsg).size(), 1);
    QVERIFY(!logs.texts(QtCriticalMsg).constFirst().isEmpty());
    QCOMPARE(DNSAnalysisTool::DomainToIp("127.0.0.1"), std::string("127.0.0.1"));
}

QTEST_GUILESS_MAIN(TestAddress)
#include "tst_address.moc"
