#include "ExportText.h"

#include "ExportFiles.h"
#include "ExportHost.h"
#include "ExportLists.h"
#include "OrnPrefs.h"
#include "StringUtils.h"
#include "Timecode.h"

#include <QStringBuilder>

namespace {
const QChar Tab = u'\t';
const QChar LF = u'\n';

QString TrackColumn(const TClipData& cue) {
    return cue.Character.isEmpty() ? cue.TrackName : cue.Character;
}

QString WithoutBlanks(QString s) {
    return s.remove(u' ');
}

// Restores the switch however the write ends.
class TSwitchOn {
  public:
    explicit TSwitchOn(bool& flag) : flag(flag) { flag = true; }
    ~TSwitchOn() { flag = false; }

  private:
    bool& flag;
};
} // namespace

void TTextExport::ReadSettings() {
    const TPrefs& p = Prefs();
    settings.HideColumnTitles = p.HideColumnTitles.Value();
    settings.HideSectionTrackName = p.HideSectionTrackName.Value();
    settings.HideSectionTrackComments = p.HideSectionTrackComments.Value();
    settings.RemoveSuffixes = p.RemoveCommonSuffixes.Value();
    settings.Encoding = p.TextExportFileEncoding.Value();
}

void TTextExport::Save(const QString& path, const QString& text) const {
    SaveReportFile(path, EncodeSavedText(text, settings.Encoding));
}

QString TTextExport::MinutesSeconds(const QString& durationTC) {
    if (durationTC.mid(9, 2) == u"00") return durationTC.mid(3, 5);
    return TimecodeToText(AddSeconds(ParseTimecode(durationTC), 1)).mid(3, 5);
}

void TTextExport::HeaderBlock(QString& out) const {
    const TSessionData& i = session.Info;
    auto line = [&out](const QString& label, const QString& value) { out += label + value + LF; };
    line(QStringLiteral("Title: "), i.Title);
    if (!i.Episode.isEmpty()) line(QStringLiteral("Episode: "), i.Episode);
    if (!i.Reel.isEmpty()) line(QStringLiteral("Reel: "), i.Reel);
    if (!i.Cut.isEmpty()) line(QStringLiteral("Cut: "), i.Cut);
    if (!i.Version.isEmpty()) line(QStringLiteral("Version: "), i.Version);
    if (!i.Director.isEmpty()) line(QStringLiteral("Director: "), i.Director);
    if (!i.Supervisor.isEmpty()) line(QStringLiteral("Supervisor: "), i.Supervisor + LF);
    if (!i.Note.isEmpty()) line(QStringLiteral("Notes: "), i.Note + LF);
    line(QStringLiteral("START TIMECODE: "), i.StartTC);
    line(QStringLiteral("TIMECODE FORMAT: "), i.TCFormat);
}

QString TTextExport::CueText(const TClipData& cue) const {
    return settings.RemoveSuffixes ? RemoveCommonSuffixes(cue.Name) : cue.Name;
}

QString TTextExport::CharacterFile(const TExportTrack& entry) const {
    QString out;
    out.reserve(entry.Clips.size() * 96);
    for (const TClipData& cue : entry.Clips) {
        out += (cue.Character.isEmpty() ? cue.TrackName : WithoutBlanks(MakeLegalFileName(cue.Character))) %
               Tab % WithoutBlanks(cue.CueNumber) % Tab % cue.StartTC % Tab % cue.EndTC % Tab % cue.Name % LF;
        for (const QString& s : cue.SuppCues)
            out += u"[SUP]\t    \t" % s % Tab % s % Tab % LF;
    }
    return out;
}

namespace {
// Room for the whole list at once: rows of about charsPerRow characters.
void Reserve(QString& out, const QList<TExportTrack>& entries, qsizetype charsPerRow) {
    qsizetype rows = 0;
    for (const TExportTrack& e : entries)
        rows += e.Clips.size() + 4;
    out.reserve(1024 + rows * charsPerRow);
}
} // namespace

QString TTextExport::MasterList(const QList<TExportTrack>& entries) const {
    QString out;
    Reserve(out, entries, 96);
    HeaderBlock(out);
    for (const TExportTrack& e : entries) {
        if (!settings.HideSectionTrackName)
            out += LF + QStringLiteral("CHARACTER NAME:\t") + e.Character + LF +
                   QStringLiteral("CHARACTER CODE:\t") + e.Tag + LF + QStringLiteral("ACTOR NAME:\t") +
                   e.Actor + LF;
        if (!settings.HideColumnTitles)
            out += (timecodeOrder ? QStringLiteral("TRACK/CHAR:\t") : QString()) +
                   QStringLiteral("CUE:\tSTART:\t\tEND:\t\tTEXT:") + LF;
        for (const TClipData& cue : e.Clips) {
            if (timecodeOrder) out += TrackColumn(cue) % Tab;
            out += cue.CueNumber % Tab % cue.StartTC % Tab % cue.EndTC % Tab % CueText(cue) % LF;
        }
    }
    return out;
}

QString TTextExport::MusicList(const QList<TExportTrack>& entries) const {
    QString out;
    Reserve(out, entries, 128);
    HeaderBlock(out);
    for (const TExportTrack& e : entries) {
        if (!settings.HideSectionTrackName) out += LF + QStringLiteral("TRACK NAME:\t") + e.Name + LF;
        if (!settings.HideSectionTrackComments) out += QStringLiteral("COMMENTS:\t") + e.Comment + LF;
        if (!settings.HideColumnTitles)
            out += (timecodeOrder ? QStringLiteral("TRACK:\t") : QString()) +
                   QStringLiteral("START:\t\tEND:\t\tSOURCE:\t\tDUR:\t\tMM:SS:\tCLIP:") + LF;
        for (const TClipData& cue : e.Clips) {
            if (timecodeOrder) out += TrackColumn(cue) % Tab;
            out += cue.StartTC % Tab % cue.EndTC % Tab % cue.SourceStartTC % Tab % cue.DurationTC % Tab %
                   MinutesSeconds(cue.DurationTC) % Tab % CueText(cue) % LF;
        }
    }
    return out;
}

void TTextExport::WriteADRTextFiles(const QString& folder) {
    ReadSettings();
    for (int32_t i = 0; i < session.ExportTracks.size(); ++i) {
        LetPendingEventsRun();
        const QString path =
            TrackReportPath(session, folder + QStringLiteral("/TEXT"), QStringLiteral(".txt"), i);
        const QString grouped = GroupedReportPath(session, folder, QStringLiteral(".txt"), i);
        const QByteArray bytes = EncodeSavedText(CharacterFile(session.ExportTracks[i]), settings.Encoding);
        SaveReportFile(path, bytes);
        SaveReportFile(grouped, bytes);
    }
    const QString section = QStringLiteral("MASTER SUMMARY TBW ADD FLAG");
    Save(SectionReportPath(session, folder, section) + QStringLiteral("ADR LIST CHARACTER ORDER.txt"),
         MasterList(session.ExportTracks));
    LetPendingEventsRun();
    TSwitchOn on(timecodeOrder);
    Save(SectionReportPath(session, folder, section) + QStringLiteral("ADR LIST TIMECODE ORDER.txt"),
         MasterList(session.ExportTimeline));
}

void TTextExport::WriteMusicTextFiles(const QString& folder) {
    ReadSettings();
    const QString section = QStringLiteral("MUSIC");
    Save(SectionReportPath(session, folder, section) + QStringLiteral("MUSIC LIST TRACK ORDER.txt"),
         MusicList(session.ExportTracks));
    LetPendingEventsRun();
    TSwitchOn on(timecodeOrder);
    Save(SectionReportPath(session, folder, section) + QStringLiteral("MUSIC LIST TIMECODE ORDER.txt"),
         MusicList(session.ExportTimeline));
}
