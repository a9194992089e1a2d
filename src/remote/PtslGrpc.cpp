// The only file of the program that speaks gRPC: the plain request and answer of PtslLink.h
// carried in the server's envelope.
#include "PtslEnvelope.grpc.pb.h"
#include "PtslLink.h"

#include <chrono>
#include <grpcpp/grpcpp.h>

namespace {
// Sends each TPtslRequest passed to Call to address over an unencrypted channel, as one
// SendGrpcRequest call.
class TGrpcTransport : public IPtslTransport {
  public:
    // gRPC channels connect lazily, so an unreachable server shows up in Call, not here.
    explicit TGrpcTransport(const QString& address)
        : stub(ptsl::PTSL::NewStub(
              grpc::CreateChannel(address.toStdString(), grpc::InsecureChannelCredentials()))) {}

    TPtslResponse Call(const TPtslRequest& r, int timeoutMs) override {
        // The header fields are copied one to one; the body stays JSON text.
        ptsl::Request request;
        ptsl::RequestHeader* h = request.mutable_header();
        h->set_command(r.Command);
        h->set_session_id(r.SessionId.toStdString());
        h->set_version(r.Version);
        h->set_version_minor(r.VersionMinor);
        h->set_version_revision(r.VersionRevision);
        request.set_request_body_json(r.BodyJson.toStdString());

        grpc::ClientContext context;
        // The deadline applies to each call separately; going past it maps to TimedOut.
        context.set_deadline(std::chrono::system_clock::now() + std::chrono::milliseconds(timeoutMs));
        ptsl::Response response;
        const grpc::Status status = stub->SendGrpcRequest(&context, request, &response);

        TPtslResponse out;
        // On a transport failure only Transport and TransportMessage are set. UNAVAILABLE and
        // DEADLINE_EXCEEDED are told apart, and every other code is Broken.
        if (!status.ok()) {
            out.TransportMessage = QString::fromStdString(status.error_message());
            switch (status.error_code()) {
            case grpc::StatusCode::UNAVAILABLE:
                out.Transport = TPtslResponse::Unavailable;
                break;
            case grpc::StatusCode::DEADLINE_EXCEEDED:
                out.Transport = TPtslResponse::TimedOut;
                break;
            default:
                out.Transport = TPtslResponse::Broken;
                break;
            }
            return out;
        }
        // A reply that arrived is copied whole, including the server's own status and error body;
        // Call does not judge them.
        const ptsl::ResponseHeader& rh = response.header();
        out.Status = rh.status();
        out.Version = rh.version();
        out.VersionMinor = rh.version_minor();
        out.VersionRevision = rh.version_revision();
        out.BodyJson = QByteArray::fromStdString(response.response_body_json());
        out.ErrorJson = QByteArray::fromStdString(response.response_error_json());
        return out;
    }

  private:
    std::unique_ptr<ptsl::PTSL::Stub> stub;
};
} // namespace

std::unique_ptr<IPtslTransport> CreateGrpcTransport(const QString& address) {
    return std::make_unique<TGrpcTransport>(address);
}
