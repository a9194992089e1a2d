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
// A list's text, encoded and written to its file piece by piece as it is built: the list of a
// million cues never exists whole, as text or as bytes.
class TEncodedList {
  public:
    QString text; // the piece being built

    TEncodedList(const QString& path, int encoding) : file(path), encoding(encoding) {}
    void DrainIfLarge() {
        if (text.size() >= (1 << 16)) Drain();
    }
    void Finish() {
        Drain();
        file.Commit();
    }

  private:
    void Drain() {
        if (text.isEmpty()) return;
        // The first piece brings the byte-order mark where the encoding has one.
        file.Write(first           ? EncodeSavedText(text, encoding)
                   : encoding == 1 ? EncodeLegacyText(text)
                                   : text.toUtf8());
        first = false;
        text.clear();
    }

    TReportFileStream file;
    int encoding;
    bool first = true;
};
} // namespace

void TTextExport::WriteMasterList(const QString& path, const QList<TExportTrack>& entries) const {
    TEncodedList list(path, settings.Encoding);
    QString& out = list.text;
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
            list.DrainIfLarge();
        }
    }
    list.Finish();
}

void TTextExport::WriteMusicList(const QString& path, const QList<TExportTrack>& entries) const {
    TEncodedList list(path, settings.Encoding);
    QString& out = list.text;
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
            list.DrainIfLarge();
        }
    }
    list.Finish();
}

void TTextExport::WriteADRTextFiles(const QString& folder) {
    ReadSettings();
    for (int32_t i = 0; i < session.ExportTracks.size(); ++i) {
        BeforeCharacterFiles(i, session.ExportTracks.size());
        const QString path =
            TrackReportPath(session, folder + QStringLiteral("/TEXT"), QStringLiteral(".txt"), i);
        const QString grouped = GroupedReportPath(session, folder, QStringLiteral(".txt"), i);
        const QByteArray bytes = EncodeSavedText(CharacterFile(session.ExportTracks[i]), settings.Encoding);
        SaveReportFile(path, bytes);
        SaveReportFile(grouped, bytes);
    }
    const QString section = QStringLiteral("MASTER SUMMARY TBW ADD FLAG");
    WriteMasterList(SectionReportPath(session, folder, section) +
                        QStringLiteral("ADR LIST CHARACTER ORDER.txt"),
                    session.ExportTracks);
    LetPendingEventsRun();
    TSwitchOn on(timecodeOrder);
    WriteMasterList(SectionReportPath(session, folder, section) +
                        QStringLiteral("ADR LIST TIMECODE ORDER.txt"),
                    session.ExportTimeline);
}

void TTextExport::WriteMusicTextFiles(const QString& folder) {
    ReadSettings();
    const QString section = QStringLiteral("MUSIC");
    WriteMusicList(SectionReportPath(session, folder, section) + QStringLiteral("MUSIC LIST TRACK ORDER.txt"),
                   session.ExportTracks);
    LetPendingEventsRun();
    TSwitchOn on(timecodeOrder);
    WriteMusicList(SectionReportPath(session, folder, section) +
                       QStringLiteral("MUSIC LIST TIMECODE ORDER.txt"),
                   session.ExportTimeline);
}
