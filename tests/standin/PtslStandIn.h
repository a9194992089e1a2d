#pragma once
// A stand-in for Pro Tools' scripting server: a real gRPC server on a loopback port that speaks
// our envelope, answers as the tests script it and records every request. It stops with its
// owner, or by itself once its lifetime is over. No gRPC header reaches its users.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <vector>

struct TStandInCall {
    int32_t Command = 0;
    QString SessionId;
    nlohmann::json Body; // null for an empty body
    int32_t Version = 0, VersionMinor = 0;
};

struct TStandInLocation {
    int Number = 0;
    QString Name, StartTime, Comments;
};

class TPtslStandIn {
  public:
    explicit TPtslStandIn(int lifetimeMs = 60000);
    ~TPtslStandIn();
    TPtslStandIn(const TPtslStandIn&) = delete;
    TPtslStandIn& operator=(const TPtslStandIn&) = delete;

    // "127.0.0.1:PORT"
    QString Address() const;
    // Shuts the server down now (calls then find nothing listening).
    void Stop();

    // What the stand-in plays; change it between calls (guarded by Lock()).
    struct TScript {
        int Year = 2024, Minor = 10;
        QString SessionText;          // the answer of ExportSessionInfoAsText
        bool EmptyStringText = false; // as before 2023.3: a string request gets ""
        bool RefuseRegistration = false;
        bool DropMarkerNames = false; // created markers come out without their name
        bool MarkersAtZero = false;   // ... or at 00:00:00:00
        // A command that fails with this error body (a JSON text), once or always.
        int32_t FailCommand = 0;
        QByteArray FailError;
        // A command answered only after this many milliseconds.
        int32_t SlowCommand = 0;
        int SlowMs = 0;
        // Before answering this command (its first time) Pro Tools "restarts": the registration is
        // forgotten and that call fails as an unknown session id would.
        int32_t RestartBefore = 0;
        // From this command on every call finds the server gone (as Pro Tools quitting).
        int32_t GoneFrom = 0;
    } Script;
    std::vector<TStandInLocation> Locations;
    QStringList ClipNames; // the clips RenameTargetClip finds
    std::vector<TStandInCall> Calls;
    int Registrations = 0;

    std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(mutex); }
    // The recorded calls of one command.
    std::vector<TStandInCall> CallsOf(int32_t command);

    // Answers one request; the server's handler calls it. Returns false for "gone".
    struct TAnswer {
        int32_t Status = 3;
        std::string Body, Error;
        int DelayMs = 0;
        bool Gone = false;
        int32_t Year = 0, Minor = 0;
    };
    TAnswer Answer(const TStandInCall& call);

  private:
    struct TServer;
    std::unique_ptr<TServer> server;
    std::mutex mutex;
    QString sessionId;
    bool restarted = false;
    bool gone = false;
    int port = 0;
};
