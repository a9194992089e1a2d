// Building the model from a reader's answers, and the steps that finish a load.
#include "FirstCover.h"
#include "OrnPrefs.h"
#include "PTSession.h"
#include "Timecode.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

// Returns 0 when Prepare fails and passes on any other result of the reader's Load. The session
// model changes only when Load returns 1.
uint8_t TPTSessionData::LoadWith(IImporter& reader, const QString& path, TLoadHost* host) {
    // Runs on every return path. It clears Importer so no pointer to the caller's reader outlives
    // this call, and it closes the progress display only if one was opened.
    struct TRelease {
        TPTSessionData* self;
        TLoadHost* host;
        bool shown = false;
        ~TRelease() {
            self->Importer = nullptr;
            if (shown && host) host->CloseProgress();
        }
    } release{this, host};

    // LoadTracks and LoadClip read through Importer, so it must be set before they run.
    Importer = &reader;
    reader.SetLoadHost(host);
    // A failed Prepare returns before any progress is shown, and the guard still clears Importer.
    if (!reader.Prepare(path)) return 0;
    if (host) {
        host->ShowProgress({QString(), "Loading session: " + path});
        release.shown = true;
    }
    // The reader parses before the model is cleared, so a file that cannot be read
    // leaves the session that was open (and its unsaved edits) as it was.
    const uint8_t result = reader.Load(path);
    if (result != 1) return result;
    if (host) host->ProcessPendingEvents();
    Clear();
    Info.Path = path;
    // Problems start with the reader's own after Clear; LoadClip then adds unbalanced-markup
    // problems after them.
    Problems.append(reader.GetImportProblems());
    LoadTracks(host);
    if (host) host->ProcessPendingEvents();
    // PostLoad needs every loaded track, including the production-info and scenes tracks that it
    // consumes and removes.
    PostLoad();
    // Loaded is set only after PostLoad has finished, so an early return leaves it untouched.
    Info.Loaded = true;
    return result;
}

void TPTSessionData::LoadTracks(TLoadHost* host) {
    IImporter& r = *Importer;
    const TPrefs& prefs = Prefs();
    Info.FileName = QFileInfo(Info.Path).fileName();
    Info.SessionName = r.GetSessionName();
    // Title starts as the session name; a nonempty Title value in a production-info track replaces
    // it later.
    Info.Title = r.GetSessionName();
    Info.SampleRate = uint32_t(r.GetSampleRate());
    Info.StartTC = r.GetStartTimecode();
    Info.FrameRate = r.GetFrameRate();
    Info.TCFormat = r.GetTimecodeFormat();
    Info.DropFrame = r.GetDropFrame();
    Info.ReportedTrackCount = r.GetReportedTrackCount();
    Info.TrackStateUnknown = r.GetTrackStateUnknown();
    Info.SourceTimeFormat = r.GetSourceTimeFormat();

    // The marker track is appended before any reader track, so it comes first in Tracks. It exists
    // only when there is at least one marker, whatever LoadEmptyTracks says.
    if (prefs.LoadMarkers.Value()) {
        Info.MarkerCount = r.GetMarkerCount();
        for (int32_t i = 0; i < Info.MarkerCount; ++i) {
            TMarkerData m;
            m.Number = r.GetMarkerNumber(i);
            m.Location = r.GetMarkerTimecode(i);
            m.Name = r.GetMarkerName(i);
            m.Comments = r.GetMarkerComments(i);
            Markers.append(m);
        }
        if (Info.MarkerCount > 0) {
            TTrackData t;
            t.Name = "MARKERS TRACK";
            t.Character = "MARKERS";
            t.Active = true;
            t.IsMarkerTrack = true;
            t.Clips.reserve(Markers.size());
            for (const auto& m : Markers) {
                TClipData c;
                c.TrackName = t.Name;
                // Marker number 7 gives cue number "Marker:7".
                c.CueNumber = "Marker:" + QString::number(m.Number);
                c.Name = m.Name;
                c.Marker = m.Comments;
                c.StartTC = m.Location;
                c.IsMarker = true;
                t.Clips.append(c);
            }
            Tracks.append(t);
        }
    }

    const int32_t trackCount = r.GetTrackCount();
    // Clips read, told to the host every few thousand clips.
    constexpr int64_t countEvery = 4096;
    // clipsTotal is summed only when a host exists, because it is used only for progress counts.
    int64_t clipsRead = 0, clipsTotal = 0;
    if (host)
        for (int32_t i = 0; i < trackCount; ++i)
            clipsTotal += r.GetClipCount(i);
    const QString clipsUnit = QStringLiteral("clips read");
    for (int32_t i = 0; i < trackCount; ++i) {
        TTrackData t;
        InitTrackFromName(t, r.GetTrackName(i));
        // With OnlyLoadADRTracks on, only ADR, scenes and production-info tracks are kept. A
        // skipped track's clips are still added to clipsRead, so the final count reaches
        // clipsTotal.
        if (!(t.IsADRTrack || t.IsScenesTrack || t.IsProdInfoTrack || !prefs.OnlyLoadADRTracks.Value())) {
            clipsRead += host ? r.GetClipCount(i) : 0;
            continue;
        }
        t.Comment = r.GetTrackComments(i);
        t.Active = r.GetTrackActive(i);
        t.Visible = r.GetTrackVisible(i);
        const int32_t clipCount = r.GetClipCount(i);
        t.Clips.reserve(clipCount);
        for (int32_t j = 0; j < clipCount; ++j) {
            // The count rises before the fade check, so fade clips count too. With countEvery
            // 4096, reports go out at 4096, 8192 and so on, unless a skipped track's bulk addition
            // jumps past a multiple.
            if (host && ++clipsRead % countEvery == 0) host->ShowCount(clipsRead, clipsTotal, clipsUnit);
            if (IsFadeKind(r.GetClipKind(i, j))) continue;
            LoadClip(i, j, t);
        }
        // Fades and muted clips leave reserved space unused. With 1000 reserved and 800 kept, 1000
        // > 800 + 100, so the list is squeezed.
        if (t.Clips.capacity() > t.Clips.size() + t.Clips.size() / 8) t.Clips.squeeze();
        // An empty production-info or scenes track is dropped here too, unless LoadEmptyTracks is
        // set.
        if (prefs.LoadEmptyTracks.Value() || !t.Clips.isEmpty()) Tracks.append(std::move(t));
    }
    if (host) host->ShowCount(clipsRead, clipsTotal, clipsUnit);
}

void TPTSessionData::LoadClip(int32_t i, int32_t j, TTrackData& track) {
    IImporter& r = *Importer;
    TClipData c;
    c.Unmuted = r.GetClipUnmuted(i, j);
    // A muted clip is dropped before anything else is read, unless LoadMutedClips is set.
    if (!c.Unmuted && !Prefs().LoadMutedClips.Value()) return;
    c.Name = r.GetClipName(i, j);
    c.StartTC = r.GetClipStart(i, j);
    c.FadeInTC = r.GetClipFadeIn(i, j);
    c.FadeOutTC = r.GetClipFadeOut(i, j);
    c.EndTC = r.GetClipEnd(i, j);
    c.DurationTC = r.GetClipDuration(i, j);
    c.SourceStartTC = r.GetClipSourceStart(i, j);
    c.SourceEndTC = r.GetClipSourceEnd(i, j);
    c.TimeStamp = r.GetClipTimeStamp(i, j);
    c.TrackName = track.Name;
    c.Actor = track.Actor;
    c.Character = track.Character;
    c.Tag = track.Tag;
    ParseClipMarkup(c);
    // i is the reader's track index. It can differ from the position in Tracks, because skipped
    // tracks and the marker track shift positions.
    if (c.Unbalanced) Problems.append({i, c.TrackName, UnbalancedProblemText, c.Name});
    // These per-track counts are taken before joining and merging; MergeDupTracks adds a
    // duplicate's counts into its base.
    if (c.TBW) ++track.TBWCount;
    if (!c.Flag.isEmpty()) ++track.FlagsCount;
    if (c.Add) ++track.AddCount;
    track.Clips.append(std::move(c));
}

// The order matters. Scenes must exist before AssignScenes. Joining runs before merging. Folding
// needs the DupCount that merging sets. Clashes are found only after duplicate tracks are gone.
void TPTSessionData::PostLoad() {
    // Walking backwards means removeAt never shifts a track that has not been visited yet.
    for (qsizetype i = Tracks.size() - 1; i >= 0; --i) {
        if (Tracks[i].IsProdInfoTrack) {
            // With several production-info tracks, the earliest in track order is read last, so
            // its values win.
            ReadProductionInfo(Tracks[i].Clips);
            Tracks.removeAt(i);
        } else if (Tracks[i].IsScenesTrack) {
            ReadScenes(Tracks[i].Clips);
            Tracks.removeAt(i);
        }
    }
    JoinAppendedClips();
    if (!Prefs().LoadEmptyTracks.Value())
        Tracks.removeIf([](const TTrackData& t) { return t.Clips.isEmpty(); });
    if (Prefs().MergeDUPTracks.Value()) {
        MergeDupTracks();
        // Only runs after a merge, because it looks only at tracks with DupCount above zero.
        FoldSupplementaryCues();
    }
    FindClashes();
    AssignScenes();
}

// Only the first '=' splits a line: "Reel=2=B" gives key "reel" and value "2=B".
void TPTSessionData::ReadProductionInfo(const QList<TClipData>& clips) {
    // key=value lines; the first line of a key counts, keys compare without letter case.
    QHash<QString, QString> values;
    for (const auto& c : clips) {
        const qsizetype eq = c.Name.indexOf(u'=');
        if (eq < 0) continue;
        const QString key = c.Name.left(eq).toCaseFolded();
        if (!values.contains(key)) values.insert(key, c.Name.mid(eq + 1));
    }
    auto value = [&](const char* key) { return values.value(QString::fromLatin1(key).toCaseFolded()); };
    // Supervisor and Title keep their earlier values when the key is absent or empty; the fields
    // below are set to empty instead.
    if (const QString v = value("Supervisor"); !v.isEmpty()) Info.Supervisor = v;
    if (const QString v = value("Title"); !v.isEmpty()) Info.Title = v;
    Info.Episode = value("Episode");
    Info.Reel = value("Reel");
    Info.Cut = value("Cut");
    Info.Version = value("Version");
    Info.Producer = value("Producer");
    Info.Director = value("Director");
    Info.Note = value("Notes");
}

void TPTSessionData::ReadScenes(const QList<TClipData>& clips) {
    for (const auto& c : clips) {
        // The scene description comes from the clip's Note, which holds the braces text of its
        // name.
        Scenes.append({c.Name, c.Note, c.StartTC, c.EndTC});
        ++Info.SceneCount;
    }
}

void TPTSessionData::JoinAppendedClips() {
    // A run of appended clips collapses into the clip before the run, names in clip order.
    for (auto& t : Tracks) {
        bool any = false;
        // Starts at 1 because a first clip marked AP has nothing before it and stays a clip of its
        // own.
        for (qsizetype j = 1; j < t.Clips.size() && !any; ++j)
            any = t.Clips[j].AP;
        if (!any) continue;
        QList<TClipData> joined;
        joined.reserve(t.Clips.size());
        for (qsizetype j = 0; j < t.Clips.size(); ++j) {
            TClipData& c = t.Clips[j];
            // For "A" (01:00:00:00 to 01:00:02:00) followed by "B" [AP] ending at 01:00:05:00, the
            // result is one clip "A B" ending at 01:00:05:00. Its duration is recomputed as 5
            // seconds of frames. Only the end, name, duration and unread tags of the appended clip
            // carry over.
            if (j > 0 && c.AP) {
                TClipData& head = joined.last();
                head.EndTC = c.EndTC;
                head.Name = head.Name + u' ' + c.Name;
                head.UnreadTags += c.UnreadTags;
                head.DurationTC = FramesToText(TextToFrames(head.EndTC, Info.DropFrame, Info.FrameRate) -
                                                   TextToFrames(head.StartTC, Info.DropFrame, Info.FrameRate),
                                               Info.DropFrame, Info.FrameRate);
            } else {
                // Moving out of t.Clips is allowed because t.Clips is replaced whole after the
                // loop.
                joined.append(std::move(c));
            }
        }
        t.Clips = std::move(joined);
    }
}

void TPTSessionData::MergeDupTracks() {
    QHash<QString, int32_t> firstByName;
    // Where each merged-away track went: "X.dup1.dup1" after "X.dup1" follows it into "X".
    std::vector<int32_t> mergedInto(size_t(Tracks.size()), -1);
    // Inserting from the end leaves the lowest index stored for each name.
    for (int32_t i = Tracks.size() - 1; i >= 0; --i)
        firstByName.insert(Tracks[i].Name, i);
    // Per base track: first clip index by start text, kept up to date as clips are appended.
    QHash<int32_t, QHash<QString, int32_t>> startIndex;

    for (int32_t d = 0; d < Tracks.size(); ++d) {
        TTrackData& dup = Tracks[d];
        if (dup.DupBaseName.isEmpty()) continue;
        // The first other track with that name.
        int32_t b = firstByName.value(dup.DupBaseName, -1);
        // When the first track of that name is the duplicate itself, the search looks only at
        // later tracks.
        if (b == d) {
            b = -1;
            for (int32_t k = d + 1; k < Tracks.size() && b < 0; ++k)
                if (Tracks[k].Name == dup.DupBaseName) b = k;
        }
        if (b < 0) continue;
        // A base that was itself merged away forwards to where it went; mergedInto is filled only
        // for tracks already merged, so the chain ends.
        while (Tracks[b].MergedAway)
            b = mergedInto[size_t(b)];
        TTrackData& base = Tracks[b];
        base.TBWCount += dup.TBWCount;
        base.AddCount += dup.AddCount;
        base.FlagsCount += dup.FlagsCount;
        ++base.DupCount;

        auto it = startIndex.find(b);
        if (it == startIndex.end()) {
            QHash<QString, int32_t> index;
            // Built once per base on its first merge. Reverse insertion keeps the earliest clip
            // for each start text.
            for (int32_t k = base.Clips.size() - 1; k >= 0; --k)
                index.insert(base.Clips[k].StartTC, k);
            it = startIndex.insert(b, index);
        }
        QHash<QString, int32_t>& index = *it;
        const int32_t before = base.Clips.size();
        base.Clips.reserve(before + dup.Clips.size());
        for (TClipData& c : dup.Clips) {
            const auto hit = index.constFind(c.StartTC);
            // When a base clip at the same start has AltNumber 0, the duplicate clip gets 'A' and
            // AltNumber becomes 1; a second one gets 'B'. The base clip's own AltChar stays null.
            if (hit != index.constEnd()) {
                TClipData& first = base.Clips[*hit];
                c.AltChar = QChar(u'A' + first.AltNumber);
                ++first.AltNumber;
            }
            c.TrackName = base.Name;
            c.Character = base.Character;
            base.Clips.append(std::move(c));
        }
        // The index grows only after the whole duplicate is appended, so clips of one duplicate
        // track never take letters from each other.
        for (int32_t k = before; k < base.Clips.size(); ++k)
            if (!index.contains(base.Clips[k].StartTC)) index.insert(base.Clips[k].StartTC, k);
        // The track stays in Tracks until removeIf below, so stored indices keep pointing at the
        // same tracks.
        dup.Clips.clear();
        dup.MergedAway = true;
        mergedInto[size_t(d)] = b;
    }
    Tracks.removeIf([](const TTrackData& t) { return t.MergedAway; });
    for (int32_t i = 0; i < Tracks.size(); ++i)
        if (Tracks[i].DupCount > 0) SortClipsByTC(Tracks, i);
}

void TPTSessionData::FoldSupplementaryCues() {
    for (auto& t : Tracks) {
        if (t.DupCount == 0) continue;
        bool any = false;
        for (const auto& c : t.Clips)
            any = any || c.Sup;
        if (!any) continue;
        const TFirstCover cover(
            t.Clips, [](const TClipData& c) { return c.StartTC; },
            [](const TClipData& c) { return c.EndTC; });
        for (const auto& s : std::as_const(t.Clips)) {
            if (!s.Sup) continue;
            const int32_t k = cover.Find(s.StartTC);
            // k < 0 means no clip was found for that start; the supplementary cue is then dropped
            // without a trace.
            if (k >= 0) t.Clips[k].SuppCues.append(s.StartTC);
        }
        // Removal waits until after the loop so the indices from Find stay valid while folding.
        t.Clips.removeIf([](const TClipData& c) { return c.Sup; });
    }
}

void TPTSessionData::FindClashes() {
    TagClashes.clear();
    CharacterClashes.clear();
    Info.TagClashCount = 0;
    Info.CharacterClashCount = 0;
    QSet<QString> characters, tags;
    for (const auto& t : Tracks) {
        if (!t.Character.isEmpty()) {
            // Comparison ignores letter case. For "Anna" then "ANNA", the first is kept and "ANNA"
            // is recorded as one clash with its own spelling.
            const QString key = t.Character.toCaseFolded();
            if (characters.contains(key)) {
                CharacterClashes.append(t.Character);
                ++Info.CharacterClashCount;
            } else {
                characters.insert(key);
            }
        }
        // Tags are checked only on ADR tracks, since other tracks get no Tag from
        // InitTrackFromName.
        if (t.IsADRTrack && !t.Tag.isEmpty()) {
            const QString key = t.Tag.toCaseFolded();
            if (tags.contains(key)) {
                TagClashes.append(t.Tag);
                ++Info.TagClashCount;
            } else {
                tags.insert(key);
            }
        }
    }
}

void TPTSessionData::AssignScenes() {
    const TFirstCover cover(
        Scenes, [](const TSceneData& s) { return s.StartTC; }, [](const TSceneData& s) { return s.EndTC; });
    for (auto& t : Tracks)
        for (auto& c : t.Clips) {
            // A clip with its own [S...] tag keeps it. Every other clip is overwritten, with empty
            // texts when no scene covers its start.
            if (c.SceneTagged) continue;
            const int32_t k = cover.Find(c.StartTC);
            c.Scene = k >= 0 ? Scenes[k].Scene : QString();
            c.SceneDescription = k >= 0 ? Scenes[k].Description : QString();
        }
}
