#include "OrnData.h"

#include "AppVersion.h"
#include "EditHistory.h"
#include "OrnPrefs.h"
#include "PtslLink.h"

TOrnPTData::TOrnPTData() : AppVersion(::AppVersion()), Session(std::make_unique<TPTSessionData>()) {
    const TPrefs& prefs = Prefs();
    for (int n = 1; n <= ReasonCount; ++n)
        Session->SetReasonText(n, prefs.ADRReason(n).Value());
    Session->Info.DefaultSupervisor = prefs.DefaultSupervisor.Value();
    History = std::make_unique<TEditHistory>(*Session);
    ProToolsLink = std::make_unique<TPtslLink>(QString::fromLatin1(DefaultProToolsAddress));
}

TOrnPTData::~TOrnPTData() = default;

QString MainCaption(const QString& appVersion) {
    const QString caption = QStringLiteral("Loopline");
    return appVersion.isEmpty() ? caption : caption + QStringLiteral(" : Version ") + appVersion;
}
