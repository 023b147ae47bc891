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
        const QString parts = "【解析地址】主机、端口或用户名无效。";
        const QList<QPair<QString, QString>> lines = {
            {"http://192.0.2.7:8080", "http 192.0.2.7 192.0.2.7"},
            {"https://192.0.2.7/a@b:c?d#e", "https 192.0.2.7 192.0.2.7"},
            {"http://localhost/", "【解析地址】主机名无法解析：localhost"},
            {"ftp://192.0.2.7", "invalid url1: ftp://192.0.2.7"},
            {"https://", "invalid url2: https://"},
            {"http:///path", parts},
            {"http://192.0.2.7:65536", parts},
            {"https://user:secret@192.0.2.7/", parts}, // the password is not logged
            {QString("http://192.0.2.7") + QChar(0) + ".evil.example", parts}};
        for (const auto &[url, expected] : lines) {
            const LogCatcher logs;
            URL_RESULT_T result;
            const bool isParsed = DNSAnalysisTool::ParseDomainAddress(url, &result);
            QCOMPARE(isParsed ? result.scheme + ' ' + result.host + ' ' + result.address
                              : logs.texts(QtWarningMsg).join(' '),
                     expected);
        }
    }

    void addressesAndNames()
    {
        const QByteArray tail(".example.com");
        const QByteArray longest = QByteArray(253 - tail.size(), 'a') + tail;
        const QByteArray tooLong = 'a' + longest;
        for (const char *address : {"0.0.0.0", "255.255.255.255", "10.99.100.249"})
            QVERIFY2(DNSAnalysisTool::IsIp(address), address);
        for (const char *other : {"256.1.1.1", "01.1.1.1", "1.1.1", "1.1.1.1.1", "x1.1.1.1", "1.1.1.1\n", ""})
            QVERIFY2(!DNSAnalysisTool::IsIp(other), other);
        for (const char *name : {"www.example.com.cn", "a-b_c.D.example.com", longest.constData()})
            QVERIFY2(DNSAnalysisTool::IsDomain(name), name);
        for (const char *other : {"example.com", "www.example.online", "www.exa mple.com", tooLong.constData()})
            QVERIFY2(!DNSAnalysisTool::IsDomain(other), other);
        QVERIFY(!DNSAnalysisTool::IsIp(nullptr) && !DNSAnalysisTool::IsDomain(nullptr));
        const LogCatcher logs;
        QCOMPARE(DNSAnalysisTool::DomainToIp(std::string()), std::string()); // an empty name fails without a question
        QCOMPARE(logs.texts(QtCriticalMsg).size(), 1);
        QCOMPARE(DNSAnalysisTool::DomainToIp("127.0.0.1"), std::string("127.0.0.1"));
    }
};

QTEST_GUILESS_MAIN(TestAddress)
#include "tst_address.moc"
