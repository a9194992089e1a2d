#include "ExportRun.h"

#include "BkpRestoreJSON.h"
#include "ExportChanges.h"
#include "ExportCheck.h"
#include "ExportEDL.h"
#include "ExportExcel.h"
#include "ExportFiles.h"
#include "ExportMidi.h"
#include "ExportPDF.h"
#include "ExportText.h"
#include "ExportZip.h"
#include "LooplineError.h"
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

TExportSwitches TExportSwitches::Read() {
    const TPrefs& p = Prefs();
    TExportSwitches s;
    s.Midi = p.ExportMIDIFiles.Value() && MidiTracksOn();
    s.Json = p.ExportJSONFile.Value();
    s.MasterPdf = p.ExportMasterPDF.Value();
    const bool characterPdf =
        p.ExportActorPDF.Value() || p.ExportDetailedPDF.Value() || p.ExportEngineerPDF.Value();
    s.Pdf = s.MasterPdf || characterPdf;
    s.CharacterFiles = characterPdf || s.Midi || p.ExportIndividualExcelADR.Value() ||
                       p.ExportADRTextFiles.Value() || p.ExportTrackEDLFile.Value();
    s.ListFiles = s.MasterPdf || s.Midi || s.Json || p.ExportMusicExcelFile.Value() ||
                  p.ExportSortedMusicExcelFile.Value() || p.ExportADRExcelFile.Value() ||
                  p.ExportADRTextFiles.Value() || p.ExportMusicTextFiles.Value() || p.ZipSession.Value();
    return s;
}

QString ReportNameClashText(const TPTSessionData& session, int32_t entry, int32_t earlier) {
    const TExportTrack &e = session.ExportTracks[entry], &other = session.ExportTracks[earlier];
    return QStringLiteral("The reports of %1 (%2) and of %3 (%4) get the same file name \"%5\"; one would "
                          "overwrite the other.")
        .arg(VisibleText(e.Character), VisibleText(e.Actor), VisibleText(other.Character),
             VisibleText(other.Actor), CharacterReportName(session, entry).Name);
}

QString ExportSession(TPTSessionData& session, const QString& chosenFolder, const TExportFilter& filter,
                      TExportHost& host) {
    const QString folder = ExportFolderPath(session, chosenFolder);
    CreateFolder(folder);

    TRunScope run(host);
    PrepareExportLists(session, filter);
    // Refused before a report is written: one character's paperwork would silently replace another's.
    if (const auto clashes = ReportNameClashes(session);
        !clashes.isEmpty() && TExportSwitches::Read().CharacterFiles)
        throw ELooplineError(QStringLiteral("Cannot export: ") +
                             ReportNameClashText(session, clashes[0].first, clashes[0].second) +
                             QStringLiteral(" Rename one of the characters or actors."));
    host.Progress(QStringLiteral("Prepared tracks"));
    LetPendingEventsRun();

    const TPrefs& p = Prefs();
    const QString prefix = ReportPrefix(session).Name;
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
    if (p.ExportMasterPDF.Value()) {
        host.Progress(QStringLiteral("Exporting general PDF files..."));
        TSaveBatch saves;
        TPDFExport pdf(session);
        pdf.WriteGeneralPDFs(folder);
        host.Progress(QStringLiteral("Completed general PDFs"));
        pdf.WriteMasterPDF(folder);
        host.Progress(QStringLiteral("Completed master PDFs"));
        pdf.WriteMasterTimelinePDF(folder);
        saves.Finish();
        host.Progress(QStringLiteral("Completed master TC PDF"));
    }
    Step(
        host, p.ExportActorPDF.Value(), "Exporting actor PDF files...",
        [&] { TPDFExport(session).WriteActorPDFs(folder); }, "Completed actor PDFs");
    Step(
        host, p.ExportDetailedPDF.Value(), "Exporting detailed PDF files...",
        [&] { TPDFExport(session).WriteDetailedPDFs(folder); }, "Completed detailed PDFs");
    Step(
        host, p.ExportEngineerPDF.Value(), "Exporting engineer PDF files...",
        [&] { TPDFExport(session).WriteEngineerPDFs(folder); }, "Completed engineer PDFs");
    // Numbers kept from an earlier version: what changed since its paperwork.
    Step(
        host, !session.Info.NumbersKeptFrom.isEmpty(), "Exporting change list...",
        [&] { TChangesExport(session).WriteChangeList(folder); }, "Completed change list");
    Step(
        host, p.ExportTrackEDLFile.Value(), "Exporting EDL files...",
        [&] { TEDLExport(session).WriteEDLFiles(folder); }, "Completed EDLs");
    Step(
        host, p.ZipSession.Value(), "Zipping the lot...",
        [&] { ZipFolder(folder, folder + u'/' + prefix + QStringLiteral(".zip")); }, "Completed zip");
    run.completed = true;
    return folder;
}
