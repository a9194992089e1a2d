#include "ExportRun.h"

#include "BkpRestoreJSON.h"
#include "ExportEDL.h"
#include "ExportExcel.h"
#include "ExportFiles.h"
#include "ExportMidi.h"
#include "ExportText.h"
#include "ExportZip.h"
#include "OrnPrefs.h"

const char* const ExportCompletedText = "Export completed";

namespace {
// The closing step runs however the run ends.
class TRunScope {
  public:
    explicit TRunScope(TExportHost& host) : host(host), scope(&host) { host.BeginExport(); }
    ~TRunScope() { host.EndExport(completed); }
    bool completed = false;

  private:
    TExportHost& host;
    TExportHostScope scope;
};

template <class F> void Step(TExportHost& host, bool on, const char* before, F&& call, const char* after) {
    if (!on) return;
    host.Progress(QString::fromUtf8(before));
    TSaveBatch saves;
    call();
    saves.Finish();
    host.Progress(QString::fromUtf8(after));
}
} // namespace

QString ExportSession(TPTSessionData& session, const QString& chosenFolder, const TExportFilter& filter,
                      TExportHost& host) {
    const QString folder = ExportFolderPath(session, chosenFolder);
    CreateFolder(folder);

    TRunScope run(host);
    PrepareExportLists(session, filter);
    host.Progress(QStringLiteral("Prepared tracks"));
    LetPendingEventsRun();

    const TPrefs& p = Prefs();
    const QString prefix = ReportFileName(ProductionPrefix(session));
    Step(
        host, p.ExportMusicExcelFile.Value(), "Exporting Music Excel file...",
        [&] { TPTExcelExport(session).WriteMusicWorkbook(folder); }, "Completed Music Excel");
    Step(
        host, p.ExportSortedMusicExcelFile.Value(), "Exporting Timecode Order Music Excel file...",
        [&] { TPTExcelExport(session).WriteTimelineMusicWorkbook(folder); },
        "Completed Timecode Order Music Excel");
    Step(
        host, p.ExportADRExcelFile.Value(), "Exporting ADR Excel file...",
        [&] { TPTExcelExport(session).WriteADRWorkbooks(folder); }, "Completed ADR Excel");
    Step(
        host, p.ExportIndividualExcelADR.Value(), "Exporting character Excel files...",
        [&] { TPTExcelExport(session).WriteCharacterWorkbooks(folder); }, "Completed character Excels");
    Step(
        host, p.ExportADRTextFiles.Value(), "Exporting ADR Text files...",
        [&] { TTextExport(session).WriteADRTextFiles(folder); }, "Completed ADR Text");
    Step(
        host, p.ExportMusicTextFiles.Value(), "Exporting Music Text files...",
        [&] { TTextExport(session).WriteMusicTextFiles(folder); }, "Completed Music Text");
    Step(
        host, p.ExportMIDIFiles.Value(), "Exporting MIDI files...", [&] { WriteMidiFiles(session, folder); },
        "Completed MIDI files");
    Step(
        host, p.ExportJSONFile.Value(), "Exporting Loopline Backup file...",
        [&] {
            WriteJSONBackup(session, folder + u'/' + prefix + QStringLiteral(" SESSION BACKUP.json"),
                            LetPendingEventsRun);
        },
        "Completed Loopline Backup file");
    Step(
        host, p.ExportTrackEDLFile.Value(), "Exporting EDL files...",
        [&] { TEDLExport(session).WriteEDLFiles(folder); }, "Completed EDLs");
    Step(
        host, p.ZipSession.Value(), "Zipping the lot...",
        [&] { ZipFolder(folder, folder + u'/' + prefix + QStringLiteral(".zip")); }, "Completed zip");
    run.completed = true;
    return folder;
}
