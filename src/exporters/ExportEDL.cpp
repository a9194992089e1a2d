/*
 * Builds one edit decision list per entry of ExportTracks and writes it to two places. EDLText
 * turns an entry into the whole list: session heading lines, then one numbered event per clip,
 * with CueInfo supplying the reel and the four timecodes. WriteEDLFiles calls EDLText once per
 * entry, encodes the text once, and saves those same bytes to the EDL folder path and to the
 * grouped report path.
 */
#include "ExportEDL.h"

#include "ExportFiles.h"
#include "ExportHost.h"
#include "ExportLists.h"
#include "StringUtils.h"

#include <QStringBuilder>

// The reel field is the cue number passed through MakeLegalFileName; source in/out come from the
// clip's source timecodes and record in/out from its timeline start and end.
TCueInfo TEDLExport::CueInfo(const TClipData& cue) {
    return {MakeLegalFileName(cue.CueNumber), cue.StartTC, cue.EndTC, cue.SourceStartTC, cue.SourceEndTC};
}

QString TEDLExport::EDLText(int32_t entry) const {
    const TExportTrack& e = session.ExportTracks.at(entry);
    const TSessionData& info = session.Info;
    QString out;
    out += QStringLiteral("TITLE:   ") + info.Title + u'\n';
    out += info.DropFrame ? QStringLiteral("FCM: DROP FRAME\n") : QStringLiteral("FCM: NON DROP FRAME\n");
    out += QStringLiteral("* TC rate: ") + info.TCFormat + u'\n';
    out += QStringLiteral("* CHARACTER: ") + e.Character + u'\n';
    out += QStringLiteral("* ACTOR: ") + e.Actor + u'\n';
    // Events are numbered from 1 and padded to four digits, so the first clip's line starts "0001"
    // and the twelfth's "0012".
    int32_t n = 0;
    for (const TClipData& cue : e.Clips) {
        const TCueInfo c = CueInfo(cue);
        // "%4.4d  %s A     C        %s %s %s %s"
        out += QString::number(++n).rightJustified(4, u'0') % u"  " % c.Reel % u" A     C        " %
               c.SourceIn % u' ' % c.SourceOut % u' ' % c.RecordIn % u' ' % c.RecordOut % u'\n' %
               u"* FROM CLIP NAME:  " % cue.Name % u'\n';
    }
    return out;
}

void TEDLExport::WriteEDLFiles(const QString& exportFolder) {
    for (int32_t i = 0; i < session.ExportTracks.size(); ++i) {
        // Called with the entry index and the entry count before that entry's two files are saved.
        BeforeCharacterFiles(i, session.ExportTracks.size());
        // Encoding happens once per entry, so the EDL folder copy and the grouped copy are byte
        // for byte the same.
        const QByteArray bytes = EncodeLegacyText(EDLText(i));
        SaveReportFile(
            TrackReportPath(session, exportFolder + QStringLiteral("/EDL"), QStringLiteral(".edl"), i),
            bytes);
        SaveReportFile(GroupedReportPath(session, exportFolder, QStringLiteral(".edl"), i), bytes);
    }
}
