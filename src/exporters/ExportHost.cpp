#include "ExportHost.h"

namespace {
// Everything of an export runs on one thread; the host is per thread so that tests can run side by side.
thread_local TExportHost* CurrentHost = nullptr;
} // namespace

void LetPendingEventsRun() {
    if (CurrentHost) CurrentHost->ProcessPendingEvents();
}

void ReportCount(int64_t done, int64_t total, const QString& unit) {
    if (CurrentHost) CurrentHost->Count(done, total, unit);
}

void BeforeCharacterFiles(int64_t entry, int64_t count) {
    ReportCount(2 * entry, 2 * count, QStringLiteral("files written"));
    LetPendingEventsRun();
}

TExportHostScope::TExportHostScope(TExportHost* host) : previous(CurrentHost) {
    CurrentHost = host;
}

TExportHostScope::~TExportHostScope() {
    CurrentHost = previous;
}
