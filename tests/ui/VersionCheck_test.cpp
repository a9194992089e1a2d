// The version check against a local HTTP server started by the test (127.0.0.1 only).
#include "UiFixture.h"
#include "VersionCheck.h"

#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
using TVersionRequestTest = TWindowTest;
// Answers every request with one fixed HTTP response.
class TVersionServer {
  public:
    // The server listens on loopback at whatever port is free. Every connection appends to the one
    // request buffer, so it holds everything that has been received.
    TVersionServer(int status, const QByteArray& body) {
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost));
        QObject::connect(&server, &QTcpServer::newConnection, [this, status, body] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, status, body] {
                request += socket->readAll();
                // The request may arrive in pieces, so the reply waits until the blank line that
                // ends the headers.
                if (!request.contains("\r\n\r\n")) return;
                // Content-Length is taken from the body and Connection: close is sent, so the
                // client knows where the reply ends.
                socket->write("HTTP/1.1 " + QByteArray::number(status) +
                              " X\r\nContent-Type: text/plain\r\n" + "Content-Length: " +
                              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                socket->disconnectFromHost();
            });
        });
    }
    // The port exists only after listen, so the address is built from serverPort each time.
    QString Url() const { return QString("http://127.0.0.1:%1/version.txt").arg(server.serverPort()); }
    QByteArray request;

  private:
    QTcpServer server;
};

struct TVersionCase {
    int status;
    const char* body;
    const char* own;
    const char* text;
    const char* style;
};

class TVersionCheckTest : public TWindowTest, public ::testing::WithParamInterface<TVersionCase> {};

// Each case waits up to 10 s for the button to get text. It then checks the wording, the style
// property, the request line the client sent, and that no error dialog was raised.
TEST_P(TVersionCheckTest, ButtonShowsTheOutcome) {
    const TVersionCase c = GetParam();
    TVersionServer server(c.status, c.body);
    data->AppVersion = c.own;
    Main().CheckVersion(server.Url());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Main().VersionButton->text().isEmpty(); }, 10000));
    EXPECT_EQ(Main().VersionButton->text(), QString(c.text));
    EXPECT_EQ(Main().VersionButton->property("stylename").toString(), QString(c.style));
    EXPECT_TRUE(server.request.startsWith("GET /version.txt HTTP/1.1\r\n"));
    EXPECT_TRUE(errors.isEmpty());
}

// The 404 case sends a readable body, so the status alone must make the outcome unknown.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, TVersionCheckTest,
    ::testing::Values(
        TVersionCase{200, "version=1.4.0", "1.4.0", "Latest version installed: 1.4.0", "buttonstyle"},
        TVersionCase{200, "version=1.5", "1.4.9", "Pre-release version installed: 1.4.9", "buttonstylegreen"},
        TVersionCase{200, "x=1=2.0.0", "1.9.9", "Newer version available: 2.0.0", "buttonstylered"},
        TVersionCase{200, "version=1.4.0\n", "1.4.0", "Latest version installed: 1.4.0", "buttonstyle"},
        TVersionCase{200, "version=0.0.1", "", "Newer version available: 0.0.1", "buttonstylered"},
        TVersionCase{404, "not here", "1.4.0", "Couldn't Get Version Info", "buttonstyle"}));

TEST_F(TVersionRequestTest, VersionRequestThatFailsShowsAMessageOnly) {
    QString url;
    {
        // The server is destroyed at the end of the block, so a connection to its port is refused.
        TVersionServer closed(200, "");
        url = closed.Url(); // nothing listens there once it is gone
    }
    Main().CheckVersion(url);
    // A network failure goes through ShowError as exactly one message, and the button text stays
    // empty.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 10000));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith("Couldn't Get Version Info ")) << errors[0].toStdString();
    EXPECT_EQ(Main().VersionButton->text(), QString());
}

TEST_F(TVersionRequestTest, NoVersionAddressMeansNoRequest) {
    data->AppVersion = "1.2.3";
    // With an empty address the button shows the own version in the plain style straight away.
    Main().CheckVersion(QString());
    EXPECT_EQ(Main().VersionButton->text(), QString("Version 1.2.3"));
    EXPECT_EQ(Main().VersionButton->property("stylename").toString(), QString("buttonstyle"));
    // The short wait gives any late error from a request that should not exist time to arrive.
    QTest::qWait(50);
    EXPECT_TRUE(errors.isEmpty());
}
} // namespace
