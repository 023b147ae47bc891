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
    void parsed()
    {
        const QMap<QString, QString> expected = {{"http://192.0.2.7:8080", "http 192.0.2.7 8080 /"},
                                                 {"https://192.0.2.7:/a", "https 192.0.2.7 443 /a"}, // an empty port
                                                 {"http://192.0.2.7?c=d", "http 192.0.2.7 80 /?c=d"},
                                                 {"http://192.0.2.7/a@b:c?d#e", "http 192.0.2.7 80 /a@b:c?d#e"},
                                                 {"https://[2001:db8::1]:8443/x", "https 2001:db8::1 8443 /x"}};
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            URL_RESULT_T result;
            QVERIFY(DNSAnalysisTool::ParseDomainAddress(it.key(), &result));
            QCOMPARE(QStringList({result.scheme, result.host, QString::number(result.port), result.path}).join(' '),
                     it.value());
            QCOMPARE(result.address, result.host);
        }
    }

    void refused()
    {
        const QString parts = "invalid url3: host, port or user name";
        const QMap<QString, QString> lines = {{"ftp://192.0.2.7", "invalid url1: ftp://192.0.2.7"},
                                              {"%1%2", "invalid url1: %1%2"},
                                              {"https://", "invalid url2: https://"},
                                              {"http:///path", parts},
                                              {"http://192.0.2.7:65536", parts},
                                              {"http://192.0.2.7:http", parts},
                                              {"http://2001:db8::1/", parts},
                                              {"http://[192.0.2.7]", parts},
                                              {QString("http://192.0.2.7") + QChar(0) + ".evil.example", parts},
                                              {"http://-", "invalid url4: -"}};
        for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
            const LogCatcher logs;
            URL_RESULT_T result;
            QVERIFY2(!DNSAnalysisTool::ParseDomainAddress(it.key(), &result), qPrintable(it.key()));
            QCOMPARE(logs.texts(QtWarningMsg), QStringList(it.value()));
            QVERIFY(result.address.isEmpty());
        }
    }

    void passwordsStayOutOfTheLog()
    {
        const LogCatcher logs;
        URL_RESULT_T result;
        QVERIFY(!DNSAnalysisTool::ParseDomainAddress(QStringLiteral("https://user:secret@192.0.2.7/"), &result));
        QVERIFY(!DNSAnalysisTool::ParseDomainAddress(QStringLiteral("https://secret@192.0.2.7/"), &result));
        QCOMPARE(logs.texts(QtWarningMsg).size(), 2);
        QVERIFY(!logs.texts(QtWarningMsg).join(QLatin1Char(' ')).contains(QLatin1String("secret")));
    }

    void addressesAndNames()
    {
        for (const char *address : {"0.0.0.0", "255.255.255.255", "10.99.100.249"})
            QVERIFY2(DNSAnalysisTool::IsIp(address), address);
        for (const char *other :
             {"256.1.1.1", "01.1.1.1", "1.1.1", "1.1.1.1.1", "1.1.1.1x", "x1.1.1.1", "1.1.1.1\n", ""})
            QVERIFY2(!DNSAnalysisTool::IsIp(other), other);
        for (const char *name : {"www.example.com", "www.example.com.cn", "a-b_c.D.example.com"})
            QVERIFY2(DNSAnalysisTool::IsDomain(name), name);
        for (const char *other : {"example.com", "localhost", "www.example.online", "www.example.COM",
                                  "www.exa mple.com", "www.example.com\n", ""})
            QVERIFY2(!DNSAnalysisTool::IsDomain(other), other);
    }

    void hostileNames()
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

    void failedLookup()
    {
        const LogCatcher logs;
        QCOMPARE(DNSAnalysisTool::DomainToIp(std::string()), std::string()); // an empty name fails without a question
        QCOMPARE(logs.texts(QtCriticalMsg).size(), 1);
        QVERIFY(!logs.texts(QtCriticalMsg).constFirst().isEmpty());
        QCOMPARE(DNSAnalysisTool::DomainToIp("127.0.0.1"), std::string("127.0.0.1"));
    }
};

QTEST_GUILESS_MAIN(TestAddress)
#include "tst_address.moc"
