#include "PtslLink.h"

#include <QStringList>

const char* const PtslNotRunningText = "Pro Tools is not running or its scripting server is off";

namespace {
// The releases the handshake tells itself to be before the server knows us; later requests carry
// the server's own release, so it reads them as one of its own.
constexpr int32_t HandshakeYear = 2022, HandshakeMinor = 12;

// The first releases answered GetPTSLVersion with a plain protocol number.
TProToolsVersion ProtocolRelease(int32_t protocol) {
    static const TProToolsVersion releases[] = {{2022, 12}, {2023, 3}, {2023, 6}, {2023, 9}, {2023, 12}};
    if (protocol >= 1 && protocol <= int32_t(std::size(releases))) return releases[protocol - 1];
    return {};
}

int32_t IntMember(const nlohmann::json& body, const char* key) {
    if (!body.is_object()) return 0;
    const auto it = body.find(key);
    return it != body.end() && it->is_number_integer() ? it->get<int32_t>() : 0;
}

QString StringMember(const nlohmann::json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// A lost registration reads like this in the server's errors.
bool NamesRegistration(const QString& error) {
    const QString e = error.toLower();
    return e.contains(u"session_id") || e.contains(u"session id") || e.contains(u"sessionid") ||
           e.contains(u"regist");
}
} // namespace

QString TProToolsVersion::Text() const {
    return Revision > 0 ? QString("%1.%2.%3").arg(Year).arg(Minor).arg(Revision)
                        : QString("%1.%2").arg(Year).arg(Minor);
}

TProToolsVersion VersionFromAnswer(const nlohmann::json& body, int32_t headerVersion, int32_t headerMinor) {
    const int32_t v = IntMember(body, "version");
    if (v >= 2000) return {v, IntMember(body, "version_minor"), IntMember(body, "version_revision")};
    if (headerVersion >= 2000) return {headerVersion, headerMinor, 0};
    return ProtocolRelease(v);
}

QString PtslErrorText(const QByteArray& errorJson) {
    const nlohmann::json e = nlohmann::json::parse(errorJson.constData(),
                                                   errorJson.constData() + errorJson.size(), nullptr, false);
    if (!e.is_object()) return QString::fromUtf8(errorJson).trimmed();
    QStringList texts;
    const auto add = [&texts](const nlohmann::json& one) {
        if (!one.is_object()) return;
        QString text = StringMember(one, "command_error_message");
        if (text.isEmpty()) text = StringMember(one, "command_error_type");
        if (!text.isEmpty() && !texts.contains(text)) texts.append(text);
    };
    if (const auto list = e.find("errors"); list != e.end() && list->is_array())
        for (const nlohmann::json& one : *list)
            add(one);
    add(e);
    return texts.join(u"; ");
}

QString PtslCommandName(int32_t command) {
    switch (command) {
    case PtslCommand::HostReadyCheck:
        return QStringLiteral("HostReadyCheck");
    case PtslCommand::ExportSessionInfoAsText:
        return QStringLiteral("ExportSessionInfoAsText");
    case PtslCommand::GetSessionFeetFramesRate:
        return QStringLiteral("GetSessionFeetFramesRate");
    case PtslCommand::GetPTSLVersion:
        return QStringLiteral("GetPTSLVersion");
    case PtslCommand::RenameTargetClip:
        return QStringLiteral("RenameTargetClip");
    case PtslCommand::EditMemoryLocation:
        return QStringLiteral("EditMemoryLocation");
    case PtslCommand::GetMemoryLocations:
        return QStringLiteral("GetMemoryLocations");
    case PtslCommand::RegisterConnection:
        return QStringLiteral("RegisterConnection");
    case PtslCommand::CreateMemoryLocation:
        return QStringLiteral("CreateMemoryLocation");
    default:
        return QString("command %1").arg(command);
    }
}

TPtslLink::TPtslLink(std::unique_ptr<IPtslTransport> transport) : transport(std::move(transport)) {}
TPtslLink::TPtslLink(const QString& address) : transport(CreateGrpcTransport(address)) {}

bool TPtslLink::Connect() {
    sessionId.clear();
    Version = {};
    bool retry = false;
    if (!SendOnce(PtslCommand::HostReadyCheck, nullptr, nullptr, retry)) return false;
    nlohmann::json reply;
    const nlohmann::json hello = {{"company_name", "Loopline"}, {"application_name", "Loopline"}};
    if (!SendOnce(PtslCommand::RegisterConnection, hello, &reply, retry)) return false;
    const QString id = reply.is_object() ? StringMember(reply, "session_id") : QString();
    if (id.isEmpty()) {
        Error = QStringLiteral("Pro Tools accepted the connection but gave no session id");
        return false;
    }
    sessionId = id;
    if (!SendOnce(PtslCommand::GetPTSLVersion, nullptr, &reply, retry)) {
        sessionId.clear();
        return false;
    }
    Version = VersionFromAnswer(reply, lastHeaderVersion, lastHeaderMinor);
    return true;
}

bool TPtslLink::Needs(int year, int minor) {
    if (!Connected() && !Connect()) return false;
    if (Version.AtLeast(year, minor)) return true;
    Error = QString("this needs Pro Tools %1.%2 or later").arg(year).arg(minor);
    if (Version.Known()) Error += QString(" (this is %1)").arg(Version.Text());
    return false;
}

bool TPtslLink::Send(int32_t command, const nlohmann::json& body, nlohmann::json* reply) {
    if (!Connected() && !Connect()) return false;
    bool retry = false;
    if (SendOnce(command, body, reply, retry)) return true;
    if (!retry) return false;
    // Pro Tools restarted under us: its new run knows nothing of our session id.
    if (!Connect()) return false;
    retry = false;
    return SendOnce(command, body, reply, retry);
}

bool TPtslLink::SendOnce(int32_t command, const nlohmann::json& body, nlohmann::json* reply, bool& retry) {
    Error.clear();
    retry = false;
    if (reply) *reply = nullptr;
    TPtslRequest request;
    request.Command = command;
    request.SessionId = sessionId;
    if (!body.is_null()) request.BodyJson = QByteArray::fromStdString(body.dump());
    if (Version.Known() && command != PtslCommand::HostReadyCheck &&
        command != PtslCommand::RegisterConnection) {
        request.Version = Version.Year;
        request.VersionMinor = Version.Minor;
        request.VersionRevision = Version.Revision;
    } else {
        request.Version = HandshakeYear;
        request.VersionMinor = HandshakeMinor;
    }
    const TPtslResponse response = transport->Call(request, TimeoutMs);
    const QString name = PtslCommandName(command);
    switch (response.Transport) {
    case TPtslResponse::Delivered:
        break;
    case TPtslResponse::Unavailable:
        Error = QString::fromLatin1(PtslNotRunningText);
        retry = Connected();
        return false;
    case TPtslResponse::TimedOut:
        Error = QString("Pro Tools did not answer %1 within %2 seconds (is it waiting in a dialog?)")
                    .arg(name)
                    .arg(TimeoutMs / 1000.0);
        return false;
    case TPtslResponse::Broken:
        Error = QString("The link to Pro Tools failed on %1: %2").arg(name, response.TransportMessage);
        return false;
    }
    lastHeaderVersion = response.Version;
    lastHeaderMinor = response.VersionMinor;
    switch (response.Status) {
    case psCompleted:
        break;
    case psFailed:
    case psFailedWithBadErrorResponse: {
        const QString text = PtslErrorText(response.ErrorJson);
        Error =
            text.isEmpty() ? QString("Pro Tools refused %1").arg(name) : QString("Pro Tools: %1").arg(text);
        retry = Connected() && NamesRegistration(text);
        return false;
    }
    case psWaitingForUserInput:
        Error = QString("Pro Tools is waiting for an answer in one of its dialogs (%1)").arg(name);
        return false;
    default:
        Error = QString("Pro Tools did not complete %1 (status %2)").arg(name).arg(response.Status);
        return false;
    }
    if (response.BodyJson.trimmed().isEmpty()) return true;
    nlohmann::json parsed =
        nlohmann::json::parse(response.BodyJson.constData(),
                              response.BodyJson.constData() + response.BodyJson.size(), nullptr, false);
    if (parsed.is_discarded()) {
        Error = QString("Pro Tools gave an unreadable answer to %1").arg(name);
        return false;
    }
    if (reply) *reply = std::move(parsed);
    return true;
}
