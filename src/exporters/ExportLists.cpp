#include "ExportLists.h"

#include "ExportFiles.h"
#include "OrnPrefs.h"
#include "StringUtils.h"
#include "Timecode.h"

#include <QDir>
#include <functional>
#include <stdexcept>

namespace {
enum class TCueKind { All, Add, TBW, Flag };

TExportTrack MergedTrack() {
    TExportTrack t;
    t.Name = QStringLiteral("MERGED TRACK:");
    t.Comment = QStringLiteral("THIS IS A MERGED TRACK OF MULTIPLE PRO TOOLS TRACKS");
    t.Active = true;
    t.Visible = true;
    t.Included = true;
    return t;
}

bool TrackHasKind(const TTrackData& t, TCueKind kind) {
    switch (kind) {
    case TCueKind::Add:
        return t.AddCount > 0;
    case TCueKind::TBW:
        return t.TBWCount > 0;
    case TCueKind::Flag:
        return t.FlagsCount > 0;
    default:
        return true;
    }
}

bool CueHasKind(const TClipData& c, TCueKind kind) {
    switch (kind) {
    case TCueKind::Add:
        return c.Add;
    case TCueKind::TBW:
        return c.TBW;
    case TCueKind::Flag:
        return !c.Flag.isEmpty();
    default:
        return true;
    }
}

struct TFilterLimits {
    int32_t minPriority;
    bool useStart, useEnd;
    uint32_t start, end;
};

bool Passes(const TClipData& c, const TFilterLimits& f) {
    if (f.minPriority > c.Priority) return false;
    if (f.useStart && TimecodeDigits(c.StartTC) < f.start) return false;
    if (f.useEnd && TimecodeDigits(c.EndTC) > f.end) return false;
    return true;
}

void BuildList(TPTSessionData& s, QList<TExportTrack>& list, TCueKind kind, bool merged,
               const TFilterLimits& f) {
    list.clear();
    if (merged) list.append(MergedTrack());
    // Const access: the entries point into the model's clip lists, which must not detach.
    const QList<TTrackData>& tracks = s.Tracks;
    for (const int32_t index : s.TrackOrder) {
        const TTrackData& t = tracks[index];
        if (!t.Included || t.Clips.isEmpty() || !TrackHasKind(t, kind)) continue;
        if (!merged) {
            TExportTrack e;
            static_cast<TTrackHeader&>(e) = t;
            e.Included = true;
            e.IsScenesTrack = false;
            e.IsProdInfoTrack = false;
            list.append(std::move(e));
        }
        TClipRefs& clips = list.last().Clips;
        if (!merged) clips.reserve(t.Clips.size());
        for (const TClipData& c : t.Clips)
            if (CueHasKind(c, kind) && Passes(c, f)) clips.append(c);
        if (!merged && clips.isEmpty()) list.removeLast();
    }
    if (merged || Prefs().CueSorting.Value() != AscendingTC)
        for (int32_t i = 0; i < list.size(); ++i)
            SortClips(list, i);
}

const TExportTrack& Entry(const TPTSessionData& s, int32_t entry) {
    if (entry < 0 || entry >= s.ExportTracks.size())
        throw std::out_of_range("export entry index out of range");
    return s.ExportTracks[entry];
}

QString CharacterName(const TPTSessionData& s, int32_t entry) {
    const TExportTrack& t = Entry(s, entry);
    return ProductionPrefix(s) + t.Actor + QStringLiteral(" (") + t.Character + QStringLiteral(")");
}

TFilterLimits Limits(const TExportFilter& filter) {
    return {filter.MinPriority, filter.UseRangeStart, filter.UseRangeEnd, TimecodeDigits(filter.RangeStartTC),
            TimecodeDigits(filter.RangeEndTC)};
}
} // namespace

void PrepareExportLists(TPTSessionData& session, const TExportFilter& filter) {
    session.BuildReasonTexts();
    session.NumberAllCues();
    session.SortedTracks();
    const TFilterLimits f = Limits(filter);
    BuildList(session, session.ExportTracks, TCueKind::All, false, f);
    BuildList(session, session.ExportAddTracks, TCueKind::Add, false, f);
    BuildList(session, session.ExportTBWTracks, TCueKind::TBW, false, f);
    BuildList(session, session.ExportFlagTracks, TCueKind::Flag, false, f);
    BuildList(session, session.ExportTimeline, TCueKind::All, true, f);
    BuildList(session, session.ExportAddTimeline, TCueKind::Add, true, f);
    BuildList(session, session.ExportTBWTimeline, TCueKind::TBW, true, f);
    BuildList(session, session.ExportFlagTimeline, TCueKind::Flag, true, f);
}

void PrepareExportTracks(TPTSessionData& session, const TExportFilter& filter) {
    session.NumberAllCues();
    session.SortedTracks();
    BuildList(session, session.ExportTracks, TCueKind::All, false, Limits(filter));
    for (auto* list : {&session.ExportAddTracks, &session.ExportTBWTracks, &session.ExportFlagTracks,
                       &session.ExportTimeline, &session.ExportAddTimeline, &session.ExportTBWTimeline,
                       &session.ExportFlagTimeline})
        list->clear();
}

int32_t SourceTrack(const TPTSessionData& session, const TExportTrack& entry) {
    if (entry.Clips.isEmpty()) return -1;
    const TClipData* clip = &entry.Clips[0];
    const auto before = std::less<const TClipData*>();
    for (int32_t t = 0; t < session.Tracks.size(); ++t) {
        const QList<TClipData>& clips = session.Tracks[t].Clips;
        if (!before(clip, clips.constData()) && before(clip, clips.constData() + clips.size())) return t;
    }
    return -1;
}

QString ProductionPrefix(const TPTSessionData& session) {
    const TSessionData& i = session.Info;
    QString p = i.Title + u' ';
    if (!i.Episode.isEmpty()) p += QStringLiteral("EP_") + i.Episode + u' ';
    if (!i.Reel.isEmpty()) p += QStringLiteral("REEL_") + i.Reel + u' ';
    if (!i.Cut.isEmpty()) p += QStringLiteral("CUT_") + i.Cut + u' ';
    if (!i.Version.isEmpty()) p += QStringLiteral("VER_") + i.Version + u' ';
    return p;
}

QString ReportFileName(const QString& name) {
    QString s = MakeLegalFileName(name);
    // "." and ".." would name the parent or the folder itself; a NUL would cut the name short,
    // and the zip format refuses entry names with other control characters.
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = u'_';
    if (s == u"." || s == u"..") s.fill(u'_');
    return s;
}

QString ExportFolderPath(const TPTSessionData& session, const QString& chosenFolder) {
    const QString name = ReportFileName(session.Info.SessionName);
    const QString folder = QDir::cleanPath(chosenFolder);
    if (name.isEmpty()) return folder;
    return folder + u'/' + name;
}

QString SectionReportPath(const TPTSessionData& session, const QString& folder, const QString& section) {
    const QString dir = folder + u'/' + section;
    CreateFolder(dir);
    return dir + u'/' + ReportFileName(ProductionPrefix(session));
}

QString TrackReportPath(const TPTSessionData& session, const QString& directory, const QString& suffix,
                        int32_t entry) {
    const QString name = ReportFileName(CharacterName(session, entry) + u' ' + suffix);
    CreateFolder(directory);
    return directory + u'/' + name;
}

QString GroupedReportPath(const TPTSessionData& session, const QString& folder, const QString& suffix,
                          int32_t entry) {
    const QString character = CharacterName(session, entry);
    const QString dir = folder + QStringLiteral("/GROUPED BY CHARACTER/") + ReportFileName(character);
    CreateFolder(dir);
    return dir + u'/' + ReportFileName(character + u' ' + suffix);
}
