/*
 * Runs a gRPC server on a loopback port and plays a scripted Pro Tools host against it. Each
 * request's header and JSON body become a TStandInCall, which TPtslStandIn::Answer records under
 * the owner's lock and answers from Script, Locations and ClipNames. TServer holds the gRPC server
 * and a watchdog thread: the constructor starts both, Stop wakes the watchdog and then shuts the
 * server down, and the destructor stops before it joins the watchdog. Past the host-ready check, a
 * command succeeds only with the session id handed out by the latest RegisterConnection.
 */
#include "PtslStandIn.h"

#include "PtslEnvelope.grpc.pb.h"

#include <QFile>
#include <chrono>
#include <condition_variable>
#include <grpcpp/grpcpp.h>
#include <thread>

namespace {
// Command ids as they arrive in the request header's command field.
constexpr int32_t HostReadyCheck = 13, ExportSessionInfoAsText = 30, GetPTSLVersion = 55,
                  RenameTargetClip = 63, EditMemoryLocation = 68, GetMemoryLocations = 69,
                  RegisterConnection = 70, CreateMemoryLocation = 71;
// Status values for the response header; TAnswer's default Status of 3 means an answer that is not
// failed reports Completed.
constexpr int32_t Completed = 3, Failed = 4;

// Builds an error body with one non-warning entry in its "errors" array.
std::string ErrorBody(const char* type, const QString& message) {
    return nlohmann::json{{"errors",
                           {{{"command_error_type", type},
                             {"command_error_message", message.toStdString()},
                             {"is_warning", false}}}}}
        .dump();
}

// Gives an empty string for a non-object body, which includes the null left by an empty or
// unparsable body, and for a missing or non-string key.
QString Str(const nlohmann::json& body, const char* key) {
    if (!body.is_object() || !body.contains(key) || !body[key].is_string()) return {};
    return QString::fromStdString(body[key].get<std::string>());
}

// end_time takes the start time, so every location is reported as a zero-length marker.
nlohmann::json LocationJson(const TStandInLocation& l) {
    return {{"number", l.Number},
            {"name", l.Name.toStdString()},
            {"start_time", l.StartTime.toStdString()},
            {"end_time", l.StartTime.toStdString()},
            {"time_properties", "TP_Marker"},
            {"reference", "MLR_Absolute"},
            {"comments", l.Comments.toStdString()},
            {"location", "MLC_MainRuler"}};
}
} // namespace

struct TPtslStandIn::TServer : public ptsl::PTSL::Service {
    explicit TServer(TPtslStandIn& owner) : owner(owner) {}

    grpc::Status SendGrpcRequest(grpc::ServerContext*, const ptsl::Request* request,
                                 ptsl::Response* response) override {
        TStandInCall call;
        call.Command = request->header().command();
        call.SessionId = QString::fromStdString(request->header().session_id());
        call.Version = request->header().version();
        call.VersionMinor = request->header().version_minor();
        const std::string& body = request->request_body_json();
        // With exceptions off, malformed JSON becomes a discarded value rather than throwing
        // inside the handler; an empty body leaves Body null.
        if (!body.empty()) call.Body = nlohmann::json::parse(body, nullptr, false);
        const TAnswer a = owner.Answer(call);
        // A gone answer returns a gRPC error with no response header, the way a vanished server
        // looks to a client.
        if (a.Gone) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "the stand-in has quit");
        // The delay runs after Answer has released the lock, so other calls are still answered
        // while this one sleeps.
        if (a.DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(a.DelayMs));
        ptsl::ResponseHeader* h = response->mutable_header();
        h->set_command(call.Command);
        h->set_status(a.Status);
        h->set_version(a.Year);
        h->set_version_minor(a.Minor);
        response->set_response_body_json(a.Body);
        response->set_response_error_json(a.Error);
        return grpc::Status::OK;
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(stopMutex);
            // Under the mutex the flag makes Stop run once: the destructor's call after an
            // explicit Stop returns here.
            if (stopped) return;
            stopped = true;
        }
        // Wakes the watchdog so it returns without issuing its own shutdown.
        stopSignal.notify_all();
        // In-flight calls get a short grace, then are cancelled.
        server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
        server->Wait();
    }

    TPtslStandIn& owner;
    std::unique_ptr<grpc::Server> server;
    std::thread watchdog;
    std::mutex stopMutex;
    std::condition_variable stopSignal;
    bool stopped = false;
};

TPtslStandIn::TPtslStandIn(int lifetimeMs) : server(std::make_unique<TServer>(*this)) {
    grpc::ServerBuilder builder;
    // Port 0 lets the system pick a free port, and BuildAndStart writes the chosen one into port.
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(server.get());
    server->server = builder.BuildAndStart();
    // Stops by itself even when a test forgets it.
    server->watchdog = std::thread([s = server.get(), lifetimeMs] {
        std::unique_lock<std::mutex> lock(s->stopMutex);
        if (s->stopSignal.wait_for(lock, std::chrono::milliseconds(lifetimeMs), [s] { return s->stopped; }))
            return;
        lock.unlock();
        s->server->Shutdown(std::chrono::system_clock::now());
    });
}

TPtslStandIn::~TPtslStandIn() {
    Stop();
    // Joining after Stop is needed because an un-woken watchdog would hold the destructor for the
    // rest of its lifetime.
    if (server->watchdog.joinable()) server->watchdog.join();
}

void TPtslStandIn::Stop() {
    if (server->server) server->Stop();
}

QString TPtslStandIn::Address() const {
    return QString("127.0.0.1:%1").arg(port);
}

std::vector<TStandInCall> TPtslStandIn::CallsOf(int32_t command) {
    // Handler threads append to Calls, so the copy is made under the lock.
    auto lock = Lock();
    std::vector<TStandInCall> out;
    for (const TStandInCall& c : Calls)
        if (c.Command == command) out.push_back(c);
    return out;
}

TPtslStandIn::TAnswer TPtslStandIn::Answer(const TStandInCall& call) {
    auto lock = Lock();
    // Every call is recorded before any check, so gone, failed and unknown-session calls also
    // appear in Calls.
    Calls.push_back(call);
    TAnswer a;
    a.Year = Script.Year;
    a.Minor = Script.Minor;
    const auto fail = [&a](const std::string& error) {
        a.Status = Failed;
        a.Error = error;
        return a;
    };
    // Gone sticks: after the GoneFrom command arrives once, every later call is gone, whatever its
    // command.
    if (Script.GoneFrom != 0 && call.Command == Script.GoneFrom) gone = true;
    if (gone) {
        a.Gone = true;
        return a;
    }
    // Only sets the delay; the call still goes through every check below.
    if (call.Command == Script.SlowCommand) a.DelayMs = Script.SlowMs;
    // restarted makes this happen once; clearing sessionId fails later calls until the client
    // registers again.
    if (call.Command == Script.RestartBefore && !restarted) {
        restarted = true;
        sessionId.clear();
        return fail(ErrorBody("PT_InvalidParameter", "Unknown session id"));
    }
    // Each call of FailCommand fails with FailError, before the session check.
    if (call.Command == Script.FailCommand) return fail(Script.FailError.toStdString());
    if (call.Command == HostReadyCheck) return a;
    if (call.Command == RegisterConnection) {
        if (Script.RefuseRegistration)
            return fail(ErrorBody("PT_UnknownError", "Registration refused by the stand-in"));
        // Each registration replaces the previous id, so the second gives "standin-session-2" and
        // the old id stops working.
        sessionId = QString("standin-session-%1").arg(++Registrations);
        a.Body = nlohmann::json{{"session_id", sessionId.toStdString()}}.dump();
        return a;
    }
    if (sessionId.isEmpty() || call.SessionId != sessionId)
        return fail(ErrorBody("PT_InvalidParameter", "Unknown session id"));
    const nlohmann::json& b = call.Body;
    switch (call.Command) {
    case GetPTSLVersion:
        a.Body =
            nlohmann::json{{"version", Script.Year}, {"version_minor", Script.Minor}, {"version_revision", 0}}
                .dump();
        return a;
    case ExportSessionInfoAsText:
        // For a file request the text goes to output_path and the body stays empty; any other
        // output type gets the text inline.
        if (Str(b, "output_type") == u"ESI_File") {
            QFile f(Str(b, "output_path"));
            if (!f.open(QIODevice::WriteOnly) || f.write(Script.SessionText.toUtf8()) < 0)
                return fail(ErrorBody("PT_UnknownError", "cannot write the file"));
            return a;
        }
        a.Body = nlohmann::json{{"session_info",
                                 Script.EmptyStringText ? std::string() : Script.SessionText.toStdString()}}
                     .dump();
        return a;
    case GetMemoryLocations: {
        const nlohmann::json page = b.is_object() ? b.value("pagination_request", nlohmann::json::object())
                                                  : nlohmann::json::object();
        // Defaults are limit 1000 and offset 0; with 5 locations, offset 2 and limit 2, entries 2
        // and 3 come back with total 5.
        const size_t limit = page.value("limit", 1000), offset = page.value("offset", 0);
        nlohmann::json list = nlohmann::json::array();
        for (size_t i = offset; i < Locations.size() && i < offset + limit; ++i)
            list.push_back(LocationJson(Locations[i]));
        a.Body = nlohmann::json{{"memory_locations", list},
                                {"pagination_response",
                                 {{"total", Locations.size()}, {"limit", limit}, {"offset", offset}}}}
                     .dump();
        return a;
    }
    case CreateMemoryLocation: {
        // The new number is one above the largest existing one, so an empty list gives 1.
        TStandInLocation l;
        for (const TStandInLocation& o : Locations)
            l.Number = std::max(l.Number, o.Number);
        ++l.Number;
        l.Name = Script.DropMarkerNames ? QString() : Str(b, "name");
        l.StartTime = Script.MarkersAtZero ? QStringLiteral("00:00:00:00") : Str(b, "start_time");
        l.Comments = Str(b, "comments");
        Locations.push_back(l);
        return a;
    }
    case EditMemoryLocation:
        for (TStandInLocation& l : Locations)
            if (b.is_object() && l.Number == b.value("number", -2)) {
                l.Name = Str(b, "name");
                l.StartTime = Str(b, "start_time");
                l.Comments = Str(b, "comments");
                return a;
            }
        return fail(ErrorBody("PT_InvalidParameter", "No such memory location"));
    case RenameTargetClip: {
        // Only the first clip with that name is renamed.
        const qsizetype at = ClipNames.indexOf(Str(b, "clip_name"));
        if (at < 0) return fail(ErrorBody("PT_InvalidParameter", "Clip not found"));
        ClipNames[at] = Str(b, "new_name");
        return a;
    }
    default:
        // Every command not handled above fails as unsupported.
        return fail(ErrorBody("PT_UnsupportedCommand", "The stand-in does not play this command"));
    }
}
