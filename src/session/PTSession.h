#pragma once
// The one in-memory model of the open session: header, tracks with their clips (cues),
// markers, scenes, import problems, reason names and the export lists.

#include "ChangeList.h"
#include "ClipTime.h"
#include "ImportInterface.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum TNumberingScheme {
    OrnSimpleNumbering,
    OrnEpisodeNumbering,
    OrnReelNumbering,
    OrnReelCutVersionNumbering
};
enum TTrackSortType { TrackNoSort, TrackNameCharacter, ActorName, ShortCode, CueCountAsc, CueCountDesc };
enum TCueSortType { AscendingTC, AscendingPriority, DescendingPriority, AscendingScene };

constexpr int ReasonCount = 20;
// Reasons are numbered 1..20; entry 0 is unused.
using TReasonFlags = std::array<bool, ReasonCount + 1>;

// The strings come first and the small fields after them, so the record has no padding
// between members (about a million of these make a large session).
struct TClipData {
    QString TrackName;
    QString Name;
    QString Character;
    QString Tag;
    QString Actor;
    QString CueNumber;
    QString CustomCue;
    QString Note;
    QString Scene;
    QString SceneDescription;
    QString CustomReason;
    QString ReasonText;
    QString Flag;
    QString Marker;
    QStringList SuppCues;
    // The bracket tags of the name the markup does not read (kept for the checker), in order.
    QStringList UnreadTags;
    // The number (without the track's prefix) kept from an earlier version of the session;
    // empty: the cue is numbered in sequence (KeepCueNumbers).
    QString KeptCue;
    TClipTime StartTC;
    TClipTime EndTC;
    TClipTime DurationTC;
    TClipTime FadeInTC;
    TClipTime FadeOutTC;
    TClipTime SourceStartTC;
    TClipTime SourceEndTC;
    // The TIMESTAMP column of an export with user time stamps, as written (absolute, in the
    // export's time format); empty for none.
    QString TimeStamp;
    int16_t Channel = 0;
    int16_t Priority = 0;
    int16_t ETA = 0;
    QChar AltChar; // null for none
    TReasonFlags Reasons{};
    uint8_t AltNumber = 0;
    bool Unmuted = false;
    bool Extra = false;
    bool SceneTagged = false;
    bool Add = false;
    bool TBW = false;
    bool FormatError = false;
    bool Unbalanced = false;
    bool IsMarker = false;
    bool Error = false;
    bool Sup = false;
    bool AP = false;
};

// A track's own fields; TTrackData adds its clips, TExportTrack a view of them.
struct TTrackHeader {
    QString Name;
    QString DupBaseName;
    bool MergedAway = false;
    QString Actor;
    QString Character;
    QString Tag;
    QString ADRComment;
    int16_t TBWCount = 0;
    int16_t FlagsCount = 0;
    int16_t AddCount = 0;
    int16_t CueSeed = 0;
    bool IsADRTrack = false;
    bool IsMarkerTrack = false;
    bool IsScenesTrack = false;
    bool IsProdInfoTrack = false;
    int16_t ETA = 0;
    QString Comment;
    bool Active = false;
    bool Visible = false;
    int16_t DupCount = 0;
    bool Held = false;
    bool Included = false;
    // Numbers (without the prefix) that earlier versions gave to cues since removed: never given again.
    QStringList RetiredCues;
};

struct TTrackData : TTrackHeader {
    QList<TClipData> Clips;
};

// Clips of the model in an order of their own. The export lists hold these instead of copies;
// they stay valid until the model's tracks change (PrepareExportLists builds them again).
class TClipRefs {
  public:
    class const_iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TClipData;
        using difference_type = qsizetype;
        using pointer = const TClipData*;
        using reference = const TClipData&;
        const_iterator() = default;
        explicit const_iterator(const TClipData* const* p) : p(p) {}
        reference operator*() const { return **p; }
        pointer operator->() const { return *p; }
        reference operator[](difference_type n) const { return *p[n]; }
        const_iterator& operator++() {
            ++p;
            return *this;
        }
        const_iterator operator++(int) { return const_iterator(p++); }
        const_iterator& operator--() {
            --p;
            return *this;
        }
        const_iterator operator--(int) { return const_iterator(p--); }
        const_iterator& operator+=(difference_type n) {
            p += n;
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            p -= n;
            return *this;
        }
        friend const_iterator operator+(const_iterator i, difference_type n) { return i += n; }
        friend const_iterator operator+(difference_type n, const_iterator i) { return i += n; }
        friend const_iterator operator-(const_iterator i, difference_type n) { return i -= n; }
        friend difference_type operator-(const_iterator a, const_iterator b) { return a.p - b.p; }
        friend auto operator<=>(const_iterator a, const_iterator b) = default;

      private:
        const TClipData* const* p = nullptr;
    };
    using iterator = const_iterator;
    using value_type = TClipData;
    using size_type = qsizetype;

    TClipRefs() = default;
    // Every clip of `clips`, in their order.
    explicit TClipRefs(const QList<TClipData>& clips);

    const TClipData& operator[](qsizetype i) const { return *refs[i]; }
    const TClipData& at(qsizetype i) const { return *refs.at(i); }
    const TClipData& first() const { return *refs.first(); }
    const TClipData& last() const { return *refs.last(); }
    const TClipData& front() const { return first(); }
    const TClipData& back() const { return last(); }
    qsizetype size() const { return refs.size(); }
    qsizetype count() const { return refs.size(); }
    qsizetype length() const { return refs.size(); }
    bool isEmpty() const { return refs.isEmpty(); }
    bool empty() const { return refs.isEmpty(); }
    const_iterator begin() const { return const_iterator(refs.constData()); }
    const_iterator end() const { return const_iterator(refs.constData() + refs.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    void append(const TClipData& clip) { refs.append(&clip); }
    void reserve(qsizetype n) { refs.reserve(n); }
    void clear() { refs.clear(); }
    // Reorders the clips: entry i becomes the clip at order[i].
    void Reorder(const std::vector<int32_t>& order);

  private:
    QList<const TClipData*> refs;
};

// One entry of an export list: a track's fields and the clips of the model that passed.
struct TExportTrack : TTrackHeader {
    TExportTrack() = default;
    // The track's fields and every one of its clips; `track` must outlive the entry.
    explicit TExportTrack(const TTrackData& track) : TTrackHeader(track), Clips(track.Clips) {}
    TClipRefs Clips;
};

struct TSessionData {
    bool TrackStateUnknown = false;
    QString Path;
    QString FileName;
    QString SessionName;
    QString ProductionID;
    bool Loaded = false;
    int32_t ReportedTrackCount = 0;
    int32_t MarkerCount = 0;
    int32_t SceneCount = 0;
    QString StartTC;
    QString TCFormat;
    double FrameRate = 0;
    uint16_t Timebase = 0;
    bool DropFrame = false;
    uint32_t SampleRate = 0;
    QString Title;
    QString Producer;
    QString Director;
    QString Supervisor;
    QString DefaultSupervisor;
    QString Episode;
    QString Reel;
    QString Cut;
    QString Version;
    QString Note;
    int32_t TagClashCount = 0;
    int32_t CharacterClashCount = 0;
    // The earlier version whose cue numbers this session keeps (its file); empty: numbered in sequence.
    QString NumbersKeptFrom;
    // The time format the reader converted the session's times from ("Samples", "Min:Secs",
    // "Feet+Frames at 24 fps"); empty when they were timecode.
    QString SourceTimeFormat;
};

struct TMarkerData {
    int16_t Number = 0;
    QString Location;
    QString Name;
    QString Comments;
};

struct TSceneData {
    QString Scene;
    QString Description;
    QString StartTC;
    QString EndTC;
};

struct TRegionData {
    QString StartTC;
    QString EndTC;
    QString ClipName;
};

using TTotalsChangedEvent = std::function<void()>;
using TModificationChangedEvent = std::function<void(bool modified)>;
using TUpdateCueNumbersEvent = std::function<void()>;
using TTrackItemEditedEvent = std::function<void(int32_t track, int32_t itemCount)>;
using TCuesEditedEvent = std::function<void(int32_t track, const QString& newValue)>;
using TMainEditedEvent = std::function<void(const QString& newValue)>;

// Markup of clip and track names.
void ParseClipMarkup(TClipData& clip);
void InitTrackFromName(TTrackData& track, const QString& name);
QString ComposeClipName(const TClipData& clip);
// The tags of ComposeClipName alone ("[F1][P2][TBW][R3]"): no name, no note, no length limit.
QString ComposeClipTags(const TClipData& clip);

// What numbering puts before the cue numbers of a track with this tag, under the numbering
// preferences and the session's episode, reel, cut and version.
QString CuePrefix(const TSessionData& info, const QString& tag);

// Clip orders, on a track's clip list.
void SortClips(QList<TTrackData>& tracks, int32_t entry);
void SortClips(QList<TExportTrack>& tracks, int32_t entry);
void SortClipsByTC(QList<TTrackData>& tracks, int32_t entry);

// Plain values of QStrings and flags: lists may move them bytewise when they grow.
Q_DECLARE_TYPEINFO(TClipData, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(TTrackData, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(TExportTrack, Q_RELOCATABLE_TYPE);

extern const char* const UnbalancedProblemText;

// The cue numbers of an earlier version for one track, to number it against (KeepCueNumbers).
struct TKeptNumbers {
    bool Matched = false; // the earlier version has this track (else it is numbered in sequence)
    QStringList Kept;     // per clip of the track: the earlier number it keeps; empty for a new cue
    QStringList Used;     // every number the earlier version gave or retired on the track
};

// What keeping the numbers of an earlier version changes in the model, for undo.
struct TNumberingState {
    QList<TTrackData> Tracks;
    QString NumbersKeptFrom;
    TChangeList Changes;
};

class TPTSessionData {
  public:
    TPTSessionData();
    ~TPTSessionData();
    TPTSessionData(const TPTSessionData&) = delete;
    TPTSessionData& operator=(const TPTSessionData&) = delete;

    IImporter* Importer = nullptr; // the reader of the load in progress
    QList<TTrackData> Tracks;
    QList<TErrorLine> Problems;
    QList<int32_t> TrackOrder;
    QList<TExportTrack> ExportTracks, ExportTimeline, ExportAddTracks, ExportAddTimeline, ExportTBWTracks,
        ExportTBWTimeline, ExportFlagTracks, ExportFlagTimeline;
    QList<TMarkerData> Markers;
    QList<TSceneData> Scenes;
    QStringList TagClashes;
    QStringList CharacterClashes;
    TSessionData Info;
    std::array<QString, ReasonCount + 1> ReasonTexts; // 1..20; empty = the default name
    bool Modified = false;
    // What changed since the version whose numbers are kept (KeepCueNumbers); the export writes it.
    TChangeList Changes;

    TTotalsChangedEvent OnTotalsChanged;
    TModificationChangedEvent OnModificationChanged;
    TUpdateCueNumbersEvent OnUpdateCueNumbers;
    TTrackItemEditedEvent OnFlagCountEdited;
    TTrackItemEditedEvent OnAddCountEdited;
    TTrackItemEditedEvent OnTBWCountEdited;
    TCuesEditedEvent OnCuesCharacterEdited;
    TCuesEditedEvent OnCuesActorEdited;
    TCuesEditedEvent OnCuesTagEdited;
    TMainEditedEvent OnMainCharacterEdited;
    TMainEditedEvent OnMainActorEdited;
    TMainEditedEvent OnMainTagEdited;

    void Clear();
    void AddTrack(const TTrackData& track);
    void SetModified(bool value);

    // Runs a load with the given reader: Prepare, Clear, Load, then the model is built.
    // Returns 0 (declined), 1 (loaded) or 2 (unreadable). Errors propagate.
    uint8_t LoadWith(IImporter& reader, const QString& path, TLoadHost* host);

    // Reasons
    QString GetReasonText(int n) const;
    void SetReasonText(int n, const QString& text);

    // Selection for export
    void SelectAll();
    void SelectNone();
    void ToggleSelection();
    void SelectNotHeld();
    bool GetIncluded(int32_t track) const;
    void SetIncluded(int32_t track, bool value);

    // Track accessors
    QString Comment(int32_t track) const { return TrackAt(track).Comment; }
    int16_t ETA(int32_t track) const { return TrackAt(track).ETA; }
    bool Held(int32_t track) const { return TrackAt(track).Held; }
    bool Included(int32_t track) const { return TrackAt(track).Included; }
    bool Active(int32_t track) const { return TrackAt(track).Active; }
    bool IsScenesTrack(int32_t track) const { return TrackAt(track).IsScenesTrack; }
    bool IsMarkerTrack(int32_t track) const { return TrackAt(track).IsMarkerTrack; }
    bool IsADRTrack(int32_t track) const { return TrackAt(track).IsADRTrack; }
    int16_t DupCount(int32_t track) const { return TrackAt(track).DupCount; }
    int16_t AddCount(int32_t track) const { return TrackAt(track).AddCount; }
    int16_t TBWCount(int32_t track) const { return TrackAt(track).TBWCount; }
    int16_t FlagsCount(int32_t track) const { return TrackAt(track).FlagsCount; }
    QString Character(int32_t track) const { return TrackAt(track).Character; }
    QString Actor(int32_t track) const { return TrackAt(track).Actor; }
    QString Tag(int32_t track) const { return TrackAt(track).Tag; }
    int32_t ClipCount(int32_t track) const { return int32_t(TrackAt(track).Clips.size()); }

    // Clip accessors
    QString CueNumber(int32_t t, int32_t c) const { return ClipAt(t, c).CueNumber; }
    QString StartTC(int32_t t, int32_t c) const { return ClipAt(t, c).StartTC; }
    QString EndTC(int32_t t, int32_t c) const { return ClipAt(t, c).EndTC; }
    QString Name(int32_t t, int32_t c) const { return ClipAt(t, c).Name; }
    QString Note(int32_t t, int32_t c) const { return ClipAt(t, c).Note; }
    QString Flag(int32_t t, int32_t c) const { return ClipAt(t, c).Flag; }
    QString Scene(int32_t t, int32_t c) const { return ClipAt(t, c).Scene; }
    int16_t Priority(int32_t t, int32_t c) const { return ClipAt(t, c).Priority; }
    bool Add(int32_t t, int32_t c) const { return ClipAt(t, c).Add; }
    bool TBW(int32_t t, int32_t c) const { return ClipAt(t, c).TBW; }

    // Counts
    int32_t TrackCount() const { return int32_t(Tracks.size()); }
    int32_t MarkerListCount() const { return int32_t(Markers.size()); }
    int32_t SceneListCount() const { return int32_t(Scenes.size()); }
    int32_t ADRTrackCount() const;
    int32_t IncludedTrackCount() const;

    // Track edits: main-window form (fires OnMain...) and cue-window form (fires OnCues...).
    void SetTrackCharacter(int32_t track, const QString& text);
    void SetTrackActor(int32_t track, const QString& text);
    void SetTrackTag(int32_t track, const QString& text);
    void SetCuesTrackCharacter(int32_t track, const QString& text);
    void SetCuesTrackActor(int32_t track, const QString& text);
    void SetCuesTrackTag(int32_t track, const QString& text);
    void SetTrackETA(int32_t track, const QString& text);

    // Clip edits
    void SetClipName(int32_t t, int32_t c, const QString& value);
    void SetClipNote(int32_t t, int32_t c, const QString& value);
    void SetClipScene(int32_t t, int32_t c, const QString& value);
    void SetClipPriority(int32_t t, int32_t c, int16_t value);
    void SetClipFlag(int32_t t, int32_t c, const QString& value);
    void SetClipAdd(int32_t t, int32_t c, bool value);
    void SetClipTBW(int32_t t, int32_t c, bool value);

    // Markup for the remote control
    QString ComposeClipName(int32_t t, int32_t c) const { return ::ComposeClipName(ClipAt(t, c)); }
    TRegionData RegionForClip(int32_t t, int32_t c) const;
    TMarkerData MarkerForClip(int32_t t, int32_t c) const;

    // Numbering, ordering, statistics
    QString CuePrefix(const QString& tag) const;
    // The prefix of the track's cue numbers (tag, or character for a non-ADR track when asked).
    QString TrackCuePrefix(int32_t track) const;
    void NumberTrackCues(int32_t track);
    void NumberAllCues();
    // Numbers every track against an earlier version (one entry per track, by index): a cue keeps
    // the earlier number it is given, a new cue gets a number after the cue before it that no
    // cue had (012A between 012 and 013), a hand-set number stays. Records the numbers no cue
    // has any more in the tracks' RetiredCues and `from` in Info.NumbersKeptFrom, then numbers
    // all cues.
    void KeepCueNumbers(const QList<TKeptNumbers>& tracks, const QString& from);
    // The tracks and what keeping the numbers set, and setting them back (undo, redo): the
    // counts, clashes and numbers follow and the model counts as modified.
    TNumberingState NumberingState() const;
    void SetNumberingState(const TNumberingState& state);
    void BuildReasonTexts();
    void SortedTracks();
    int32_t TrackMinutes(const TTrackData& track) const;
    int32_t TrackMinutes(const TExportTrack& track) const;
    int32_t TotalCueCount() const;
    int32_t TotalAddCount() const;
    int32_t TotalTBWCount() const;
    int32_t TotalFlagCount() const;
    int32_t TotalMinutes() const;
    int32_t ExportCueCount() const;
    int32_t ExportAddCount() const;
    int32_t ExportTBWCount() const;
    int32_t ExportMinutes() const;

    // Post-processing steps of a load (also used by the backup reader)
    void LoadTracks(TLoadHost* host);
    void LoadClip(int32_t sourceTrack, int32_t clip, TTrackData& track);
    void PostLoad();
    void ReadProductionInfo(const QList<TClipData>& clips);
    void ReadScenes(const QList<TClipData>& clips);
    void JoinAppendedClips();
    void MergeDupTracks();
    void FoldSupplementaryCues();
    void FindClashes();
    void AssignScenes();

    // Index-checked access; an index out of range throws std::out_of_range.
    const TTrackData& TrackAt(int32_t track) const;
    TTrackData& TrackAt(int32_t track);
    const TClipData& ClipAt(int32_t track, int32_t clip) const;
    TClipData& ClipAt(int32_t track, int32_t clip);

  private:
    void EditCharacter(int32_t track, const QString& text);
    void EditActor(int32_t track, const QString& text);
    void EditTag(int32_t track, const QString& text);
    bool CountsTowardTotals(const TTrackData& t) const;
};
