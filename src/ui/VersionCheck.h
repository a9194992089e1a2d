#pragma once
// The version check: asks the maker's server which version is current, in the background.

#include "UiRules.h"

#include <QObject>

class QNetworkAccessManager;

class TVersionCheck : public QObject {
    Q_OBJECT
  public:
    explicit TVersionCheck(QObject* parent = nullptr);
    // Issues the request; one of the signals follows on this thread.
    void Start(const QString& url, const QString& ownVersion);

  Q_SIGNALS:
    void Finished(const TVersionResult& result);
    void Failed(const QString& message);

  private:
    QNetworkAccessManager* manager;
};

// Deployment settings of this build; empty when the build names none.
QString VersionURL();
QString ProductPageURL();
