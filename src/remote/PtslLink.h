#pragma once
// The live link to Pro Tools' scripting server (PTSL): one command at a time, a JSON body each
// way. The transport underneath is an interface so that nothing outside its own file sees gRPC.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>

// The command ids of the server that this program sends.
namespace PtslCommand {
enum : int32_t {
    HostReadyCheck = 13,
    ExportSessionInfoAsText = 30,
    GetSessionFeetFramesRate = 39,
    GetPTSLVersion = 55,
    RenameTargetClip = 63,
    EditMemoryLocation = 68,
    GetMemoryLocations = 69,
    RegisterConnection = 70,
    CreateMemoryLocation = 71,
};
}

// The task status of an answer.
enum TPtslStatus : int32_t {
    psQueued = 0,
    psPending = 1,
    psInProgress = 2,
    psCompleted = 3,
    psFailed = 4,
    psWaitingForUserInput = 5,
    psCompletedWithBadResponse = 6,
    psFailedWithBadErrorResponse = 7,
};

struct TPtslRequest {
    int32_t Command = 0;
    QString SessionId;
    QByteArray BodyJson;
    int32_t Version = 0, VersionMinor = 0, VersionRevision = 0;
};

struct TPtslResponse {
    // How the call itself went; the fields below count only when it went through.
    enum TTransport { Delivered, Unavailable, TimedOut, Broken } Transport = Delivered;
    QString TransportMessage;
    int32_t Status = psQueued;
    QByteArray BodyJson;
    QByteArray ErrorJson;
    int32_t Version = 0, VersionMinor = 0, VersionRevision = 0;
};

class IPtslTransport {
  public:
    virtual ~IPtslTransport() = default;
    // One call, waiting at most timeoutMs for the answer.
    virtual TPtslResponse Call(const TPtslRequest& request, int timeoutMs) = 0;
};

// The gRPC transport to host:port (plaintext, as the server speaks it).
std::unique_ptr<IPtslTransport> CreateGrpcTransport(const QString& address);

constexpr const char* DefaultProToolsAddress = "localhost:31416";

extern const char* const PtslNotRunningText; // "Pro Tools is not running or its scripting server is off"

// A Pro Tools release as year and month-like minor (2023.6).
struct TProToolsVersion {
    int Year = 0, Minor = 0, Revision = 0;
    bool Known() const { return Year > 0; }
    bool AtLeast(int year, int minor) const { return Year > year || (Year == year && Minor >= minor); }
    QString Text() const; // "2024.10"
};

// The release a GetPTSLVersion answer names: the body's version fields, else the answer
// header's; the plain protocol numbers of the first releases (1 = 2022.12 ...) are mapped.
TProToolsVersion VersionFromAnswer(const nlohmann::json& body, int32_t headerVersion, int32_t headerMinor);

// The server's own error text from an error body (either its list of errors or one error).
QString PtslErrorText(const QByteArray& errorJson);

// A connection to one running Pro Tools: the handshake, then commands under its session id.
class TPtslLink {
  public:
    explicit TPtslLink(std::unique_ptr<IPtslTransport> transport);
    explicit TPtslLink(const QString& address);

    // HostReadyCheck, RegisterConnection and GetPTSLVersion. False with Error set.
    bool Connect();
    bool Connected() const { return !sessionId.isEmpty(); }
    // Connects when needed, sends one command and reads its answer into reply (null for an
    // empty body). A Pro Tools that restarted forgot our registration: then the link registers
    // again and sends the command once more. False with Error set.
    bool Send(int32_t command, const nlohmann::json& body, nlohmann::json* reply = nullptr);
    // False with Error "this needs Pro Tools <version> or later" when the running one is older.
    bool Needs(int year, int minor);

    TProToolsVersion Version;
    QString Error;
    // The longest wait for one answer: Pro Tools may be waiting for the user in a dialog.
    int TimeoutMs = 30000;

  private:
    // One call under the current session id; retry: whether registering again may help.
    bool SendOnce(int32_t command, const nlohmann::json& body, nlohmann::json* reply, bool& retry);

    std::unique_ptr<IPtslTransport> transport;
    QString sessionId;
    int32_t lastHeaderVersion = 0, lastHeaderMinor = 0;
};

// The name a command id is shown by in messages.
QString PtslCommandName(int32_t command);
