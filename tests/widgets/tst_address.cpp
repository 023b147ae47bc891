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
    void addresses_data();
    void addresses();
    void domains_data();
    void domains();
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
    const QString root = QStringLiteral("/");
    QTest::newRow("bare") << QStringLiteral("http://192.0.2.7") << http << ip << 80 << root;
    QTest::newRow("https") << QStringLiteral("https://192.0.2.7/") << https << ip << 443 << root;
    QTest::newRow("port") << QStringLiteral("http://192.0.2.7:8080") << http << ip << 8080 << root;
    QTest::newRow("empty port") << QStringLiteral("https://192.0.2.7:/a") << https << ip << 443 << QStringLiteral("/a");
    QTest::newRow("path") << QStringLiteral("http://192.0.2.7/a/b?c=d#e") << http << ip << 80
                          << QStringLiteral("/a/b?c=d#e");
    QTest::newRow("query only") << QStringLiteral("http://192.0.2.7?c=d") << http << ip << 80
                                << QStringLiteral("/?c=d");
    QTest::newRow("at sign in the path") << QStringLiteral("http://192.0.2.7/a@b:c") << http << ip << 80
                                         << QStringLiteral("/a@b:c");
    QTest::newRow("v6") << QStringLiteral("http://[2001:db8::1]/x") << http << QStringLiteral("2001:db8::1") << 80
                        << QStringLiteral("/x");
    QTest::newRow("v6 with port") << QStringLiteral("https://[::1]:8443") << https << QStringLiteral("::1") << 8443
                                  << root;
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
    QTest::newRow("empty") << QString() << QStringLiteral("invalid url1: ");
    QTest::newRow("other scheme") << QStringLiteral("ftp://192.0.2.7")
                                  << QStringLiteral("invalid url1: ftp://192.0.2.7");
    QTest::newRow("upper case") << QStringLiteral("HTTP://192.0.2.7")
                                << QStringLiteral("invalid url1: HTTP://192.0.2.7");
    QTest::newRow("leading blank") << QStringLiteral(" http://192.0.2.7")
                                   << QStringLiteral("invalid url1:  http://192.0.2.7");
    QTest::newRow("nothing after http") << QStringLiteral("http://") << QStringLiteral("invalid url2: http://");
    QTest::newRow("nothing after https") << QStringLiteral("https://") << QStringLiteral("invalid url2: https://");
    QTest::newRow("no host") << QStringLiteral("http:///path") << parts;
    QTest::newRow("port 0") << QStringLiteral("http://192.0.2.7:0") << parts;
    QTest::newRow("port too large") << QStringLiteral("http://192.0.2.7:65536") << parts;
    QTest::newRow("port no number") << QStringLiteral("http://192.0.2.7:http") << parts;
    QTest::newRow("bare v6") << QStringLiteral("http://2001:db8::1/") << parts;
    QTest::newRow("bad v6") << QStringLiteral("http://[2001:zz::1]") << parts;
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

void TestAddress::addresses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("lowest") << QByteArray("0.0.0.0") << true;
    QTest::newRow("highest") << QByteArray("255.255.255.255") << true;
    QTest::newRow("mixed") << QByteArray("10.99.100.249") << true;
    QTest::newRow("too large") << QByteArray("256.1.1.1") << false;
    QTest::newRow("leading zero") << QByteArray("01.1.1.1") << false;
    QTest::newRow("three parts") << QByteArray("1.1.1") << false;
    QTest::newRow("five parts") << QByteArray("1.1.1.1.1") << false;
    QTest::newRow("text behind") << QByteArray("1.1.1.1x") << false;
    QTest::newRow("text in front") << QByteArray("x1.1.1.1") << false;
    QTest::newRow("line end behind") << QByteArray("1.1.1.1\n") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void TestAddress::addresses()
{
    QFETCH(QByteArray, text);
    QTEST(DNSAnalysisTool::IsIp(text.constData()), "expected");
}

void TestAddress::domains_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("expected");
    QTest::newRow("three labels") << QByteArray("www.example.com") << true;
    QTest::newRow("country below") << QByteArray("www.example.com.cn") << true;
    QTest::newRow("signs in front") << QByteArray("a-b_c.D.example.com") << true;
    QTest::newRow("two labels") << QByteArray("example.com") << false;
    QTest::newRow("one label") << QByteArray("localhost") << false;
    QTest::newRow("long end") << QByteArray("www.example.online") << false;
    QTest::newRow("upper-case end") << QByteArray("www.example.COM") << false;
    QTest::newRow("blank inside") << QByteArray("www.exa mple.com") << false;
    QTest::newRow("line end behind") << QByteArray("www.example.com\n") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void TestAddress::domains()
{
    QFETCH(QByteArray, text);
    QTEST(DNSAnalysisTool::IsDomain(text.constData()), "expected");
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
