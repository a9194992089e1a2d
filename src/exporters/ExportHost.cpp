#include "ExportHost.h"

namespace {
// Everything of an export runs on one thread; the host is per thread so that tests can run side by side.
thread_local TExportHost* CurrentHost = nullptr;
} // namespace

void LetPendingEventsRun() {
    if (CurrentHost) CurrentHost->ProcessPendingEvents();
}

TExportHostScope::TExportHostScope(TExportHost* host) : previous(CurrentHost) {
    CurrentHost = host;
}

TExportHostScope::~TExportHostScope() {
    CurrentHost = previous;
}
