#include "VersionCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

TVersionCheck::TVersionCheck(QObject* parent) : QObject(parent), manager(new QNetworkAccessManager(this)) {}

void TVersionCheck::Start(const QString& url, const QString& ownVersion) {
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(5000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(8);
    QNetworkReply* reply = manager->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, ownVersion] {
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // An HTTP answer of any status is a response; only a failed transfer is an error.
        if (!status.isValid()) {
            Q_EMIT Failed(reply->errorString());
            return;
        }
        Q_EMIT Finished(VersionResult(status.toInt(), QString::fromUtf8(reply->readAll()), ownVersion));
    });
}

#ifndef LOOPLINE_VERSION_URL
#define LOOPLINE_VERSION_URL ""
#endif
#ifndef LOOPLINE_PRODUCT_URL
#define LOOPLINE_PRODUCT_URL ""
#endif

QString VersionURL() {
    return QStringLiteral(LOOPLINE_VERSION_URL);
}
QString ProductPageURL() {
    return QStringLiteral(LOOPLINE_PRODUCT_URL);
}
