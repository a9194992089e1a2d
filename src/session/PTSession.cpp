/*
 * Holds the session model's index-checked access, reset, undo of kept numbering, export selection,
 * counts and the edits of tracks and clips. Every edit goes through TrackAt or ClipAt, returns
 * early when the value is unchanged, marks the model modified through SetModified and then calls
 * the listeners that are set. Tag and character edits also renumber cues and look for clashes
 * again. TClipRefs holds pointers into a track's clip list, so the export lists are cleared
 * whenever the tracks are replaced.
 */
#include "PTSession.h"

#include "OrnPrefs.h"
#include "StringUtils.h"

#include <stdexcept>

TPTSessionData::TPTSessionData() = default;
TPTSessionData::~TPTSessionData() = default;

const TTrackData& TPTSessionData::TrackAt(int32_t track) const {
    // The signed index is checked against the list size before indexing, so a negative or
    // too-large index throws instead of reading outside the list.
    if (track < 0 || track >= Tracks.size()) throw std::out_of_range("track index out of range");
    return Tracks[track];
}

TTrackData& TPTSessionData::TrackAt(int32_t track) {
    if (track < 0 || track >= Tracks.size()) throw std::out_of_range("track index out of range");
    return Tracks[track];
}

const TClipData& TPTSessionData::ClipAt(int32_t track, int32_t clip) const {
    // The track is checked first, so a bad track index throws the track message before the clip
    // index is looked at.
    const TTrackData& t = TrackAt(track);
    if (clip < 0 || clip >= t.Clips.size()) throw std::out_of_range("clip index out of range");
    return t.Clips[clip];
}

TClipData& TPTSessionData::ClipAt(int32_t track, int32_t clip) {
    TTrackData& t = TrackAt(track);
    if (clip < 0 || clip >= t.Clips.size()) throw std::out_of_range("clip index out of range");
    return t.Clips[clip];
}

// Stores the address of each element of `clips`; the refs are valid only while that list keeps
// those elements in place.
TClipRefs::TClipRefs(const QList<TClipData>& clips) {
    refs.reserve(clips.size());
    for (const TClipData& c : clips)
        refs.append(&c);
}

// The result takes its length from `order`, not from the old list: order {2,0} on clips A,B,C
// gives C,A.
void TClipRefs::Reorder(const std::vector<int32_t>& order) {
    QList<const TClipData*> sorted;
    sorted.reserve(qsizetype(order.size()));
    for (const int32_t i : order)
        sorted.append(refs.at(i));
    refs = std::move(sorted);
}

void TPTSessionData::Clear() {
    // The default supervisor survives the reset and becomes the supervisor of the emptied header.
    const QString defaultSupervisor = Info.DefaultSupervisor;
    Info = TSessionData();
    Info.DefaultSupervisor = defaultSupervisor;
    Info.Supervisor = defaultSupervisor;
    Tracks.clear();
    Problems.clear();
    Markers.clear();
    Scenes.clear();
    // The export lists are cleared along with the tracks their refs point into.
    for (auto* list : {&ExportTracks, &ExportTimeline, &ExportAddTracks, &ExportAddTimeline, &ExportTBWTracks,
                       &ExportTBWTimeline, &ExportFlagTracks, &ExportFlagTimeline})
        list->clear();
    TagClashes.clear();
    CharacterClashes.clear();
    Changes = TChangeList();
    // Fires OnModificationChanged(false) when a listener is set.
    SetModified(false);
}

TNumberingState TPTSessionData::NumberingState() const {
    // A full copy of the tracks, the kept-from file and the change list, so SetNumberingState can
    // restore it for undo or redo.
    return {Tracks, Info.NumbersKeptFrom, Changes};
}

void TPTSessionData::SetNumberingState(const TNumberingState& state) {
    // The export lists point into the clip lists being replaced.
    for (auto* list : {&ExportTracks, &ExportTimeline, &ExportAddTracks, &ExportAddTimeline, &ExportTBWTracks,
                       &ExportTBWTimeline, &ExportFlagTracks, &ExportFlagTimeline})
        list->clear();
    Tracks = state.Tracks;
    Info.NumbersKeptFrom = state.NumbersKeptFrom;
    Changes = state.Changes;
    // The clashes and cue numbers depend on the restored tracks and tags, so they are rebuilt
    // before listeners are told of new totals.
    FindClashes();
    NumberAllCues();
    SetModified(true);
    if (OnTotalsChanged) OnTotalsChanged();
}

void TPTSessionData::AddTrack(const TTrackData& track) {
    Tracks.append(track);
}

void TPTSessionData::SetModified(bool value) {
    Modified = value;
    if (OnModificationChanged) OnModificationChanged(value);
}

QString TPTSessionData::GetReasonText(int n) const {
    // Reason numbers run from 1 to ReasonCount; any other number gives an empty string. An empty
    // stored text falls back to the default name.
    if (n < 1 || n > ReasonCount) return {};
    return ReasonTexts[n].isEmpty() ? DefaultReasonName(n) : ReasonTexts[n];
}

void TPTSessionData::SetReasonText(int n, const QString& text) {
    if (n < 1 || n > ReasonCount) return;
    // Text equal to the default name is stored as empty, so ReasonTexts holds only custom names
    // and GetReasonText returns the default either way.
    ReasonTexts[n] = (text.isEmpty() || text == DefaultReasonName(n)) ? QString() : text;
}

namespace {
template <class F> void FireTotals(const F& ev) {
    // Calls the listener only when one is set.
    if (ev) ev();
}
} // namespace

void TPTSessionData::SelectAll() {
    for (auto& t : Tracks)
        t.Included = true;
    FireTotals(OnTotalsChanged);
}

void TPTSessionData::SelectNone() {
    for (auto& t : Tracks)
        t.Included = false;
    FireTotals(OnTotalsChanged);
}

void TPTSessionData::ToggleSelection() {
    for (auto& t : Tracks)
        t.Included = !t.Included;
    FireTotals(OnTotalsChanged);
}

void TPTSessionData::SelectNotHeld() {
    // Overwrites the previous selection: each track is included exactly when it is not held.
    for (auto& t : Tracks)
        t.Included = !t.Held;
    FireTotals(OnTotalsChanged);
}

bool TPTSessionData::GetIncluded(int32_t track) const {
    return TrackAt(track).Included;
}

void TPTSessionData::SetIncluded(int32_t track, bool value) {
    TTrackData& t = TrackAt(track);
    // An unchanged value fires no totals event.
    if (t.Included == value) return;
    t.Included = value;
    FireTotals(OnTotalsChanged);
}

int32_t TPTSessionData::ADRTrackCount() const {
    int32_t n = 0;
    for (const auto& t : Tracks)
        n += t.IsADRTrack;
    return n;
}

int32_t TPTSessionData::IncludedTrackCount() const {
    int32_t n = 0;
    for (const auto& t : Tracks)
        n += t.Included && !t.IsScenesTrack;
    return n;
}

void TPTSessionData::EditCharacter(int32_t track, const QString& text) {
    TTrackData& t = TrackAt(track);
    if (t.Character == text) return;
    t.Character = text;
    // The track's character is copied to each of its clips. Only non-ADR tracks are renumbered
    // here, as only their prefix can come from the character.
    for (auto& c : t.Clips)
        c.Character = text;
    if (!t.IsADRTrack) NumberTrackCues(track);
    SetModified(true);
    FindClashes();
}

void TPTSessionData::EditActor(int32_t track, const QString& text) {
    TTrackData& t = TrackAt(track);
    if (t.Actor == text) return;
    t.Actor = text;
    for (auto& c : t.Clips)
        c.Actor = text;
    SetModified(true);
}

void TPTSessionData::EditTag(int32_t track, const QString& text) {
    TTrackData& t = TrackAt(track);
    // The trimmed tag is what is compared and stored, so text that differs only in what
    // TrimControl removes leaves the track unchanged.
    const QString tag = TrimControl(text);
    if (t.Tag == tag) return;
    t.Tag = tag;
    // A non-empty tag makes the track an ADR track and an empty one clears that, so the cues are
    // always renumbered.
    t.IsADRTrack = !tag.isEmpty();
    SetModified(true);
    NumberTrackCues(track);
    FindClashes();
}

void TPTSessionData::SetTrackCharacter(int32_t track, const QString& text) {
    EditCharacter(track, text);
    // The listener fires even when EditCharacter returned early because the text was unchanged;
    // the same holds for the other five track setters.
    if (OnMainCharacterEdited) OnMainCharacterEdited(text);
}

void TPTSessionData::SetTrackActor(int32_t track, const QString& text) {
    EditActor(track, text);
    if (OnMainActorEdited) OnMainActorEdited(text);
}

void TPTSessionData::SetTrackTag(int32_t track, const QString& text) {
    EditTag(track, text);
    if (OnMainTagEdited) OnMainTagEdited(text);
}

void TPTSessionData::SetCuesTrackCharacter(int32_t track, const QString& text) {
    EditCharacter(track, text);
    if (OnCuesCharacterEdited) OnCuesCharacterEdited(track, text);
}

void TPTSessionData::SetCuesTrackActor(int32_t track, const QString& text) {
    EditActor(track, text);
    if (OnCuesActorEdited) OnCuesActorEdited(track, text);
}

void TPTSessionData::SetCuesTrackTag(int32_t track, const QString& text) {
    EditTag(track, text);
    if (OnCuesTagEdited) OnCuesTagEdited(track, text);
}

void TPTSessionData::SetTrackETA(int32_t track, const QString& text) {
    TTrackData& t = TrackAt(track);
    // Text whose value is below 1 is stored as 0 and values above 99 are capped: "-3" gives 0,
    // "150" gives 99, "12" gives 12.
    int16_t eta = StrToInt16Def(text, 0);
    if (eta < 1)
        eta = 0;
    else if (eta > 99)
        eta = 99;
    if (eta == t.ETA) return;
    t.ETA = eta;
    SetModified(true);
    FireTotals(OnTotalsChanged);
}

namespace {
template <class Value>
void EditField(TPTSessionData& s, int32_t t, int32_t c, Value TClipData::*field, const Value& value) {
    TClipData& clip = s.ClipAt(t, c);
    // The pointer to member picks the clip field; an unchanged value neither sets Modified nor
    // fires anything, and these plain fields fire no totals event.
    if (clip.*field == value) return;
    clip.*field = value;
    s.SetModified(true);
}
} // namespace

void TPTSessionData::SetClipName(int32_t t, int32_t c, const QString& value) {
    EditField(*this, t, c, &TClipData::Name, value);
}
void TPTSessionData::SetClipNote(int32_t t, int32_t c, const QString& value) {
    EditField(*this, t, c, &TClipData::Note, value);
}
void TPTSessionData::SetClipScene(int32_t t, int32_t c, const QString& value) {
    EditField(*this, t, c, &TClipData::Scene, value);
}
void TPTSessionData::SetClipPriority(int32_t t, int32_t c, int16_t value) {
    EditField(*this, t, c, &TClipData::Priority, value);
}

namespace {
// Sets a counted clip field, recounts the track's counter and tells the listeners.
template <class Value, class Counted>
void EditCounted(TPTSessionData& s, int32_t t, int32_t c, Value TClipData::*field, const Value& value,
                 int16_t TTrackData::*counter, Counted counted, const TTrackItemEditedEvent& event) {
    TClipData& clip = s.ClipAt(t, c);
    if (clip.*field == value) return;
    clip.*field = value;
    s.SetModified(true);
    // The index was already checked by ClipAt above.
    TTrackData& track = s.Tracks[t];
    int16_t n = 0;
    for (const auto& cl : track.Clips)
        n += counted(cl);
    track.*counter = n;
    FireTotals(s.OnTotalsChanged);
    // The listener gets the track index and its new count.
    if (event) event(t, track.*counter);
}
} // namespace

void TPTSessionData::SetClipFlag(int32_t t, int32_t c, const QString& value) {
    EditCounted(
        *this, t, c, &TClipData::Flag, value, &TTrackData::FlagsCount,
        [](const TClipData& cl) { return !cl.Flag.isEmpty(); }, OnFlagCountEdited);
}

void TPTSessionData::SetClipAdd(int32_t t, int32_t c, bool value) {
    EditCounted(
        *this, t, c, &TClipData::Add, value, &TTrackData::AddCount,
        [](const TClipData& cl) { return cl.Add; }, OnAddCountEdited);
}

void TPTSessionData::SetClipTBW(int32_t t, int32_t c, bool value) {
    EditCounted(
        *this, t, c, &TClipData::TBW, value, &TTrackData::TBWCount,
        [](const TClipData& cl) { return cl.TBW; }, OnTBWCountEdited);
}

TRegionData TPTSessionData::RegionForClip(int32_t t, int32_t c) const {
    const TClipData& clip = ClipAt(t, c);
    // The region spans the clip's start and end timecodes and is named with the composed clip
    // name.
    return {clip.StartTC, clip.EndTC, ::ComposeClipName(clip)};
}

TMarkerData TPTSessionData::MarkerForClip(int32_t t, int32_t c) const {
    const TClipData& clip = ClipAt(t, c);
    TMarkerData m;
    m.Location = clip.StartTC;
    // The marker is named by the cue number and carries the composed clip name as comments; its
    // Number stays 0.
    m.Name = clip.CueNumber;
    m.Comments = ::ComposeClipName(clip);
    return m;
}
