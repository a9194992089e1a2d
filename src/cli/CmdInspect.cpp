// loopline-cli inspect: the model after loading, numbering and selecting.
#include "CliCommon.h"
#include "Commands.h"
#include "Timecode.h"

#include <nlohmann/json.hpp>

using json = nlohmann::ordered_json;

namespace {
std::string U8(const QString& s) {
    return s.toStdString();
}

json InfoJson(const TSessionData& i) {
    return json{{"TrackStateUnknown", i.TrackStateUnknown},
                {"Path", U8(i.Path)},
                {"FileName", U8(i.FileName)},
                {"SessionName", U8(i.SessionName)},
                {"ProductionID", U8(i.ProductionID)},
                {"Loaded", i.Loaded},
                {"ReportedTrackCount", i.ReportedTrackCount},
                {"MarkerCount", i.MarkerCount},
                {"SceneCount", i.SceneCount},
                {"StartTC", U8(i.StartTC)},
                {"TCFormat", U8(i.TCFormat)},
                {"FrameRate", i.FrameRate},
                {"Timebase", i.Timebase},
                {"DropFrame", i.DropFrame},
                {"SampleRate", i.SampleRate},
                {"Title", U8(i.Title)},
                {"Producer", U8(i.Producer)},
                {"Director", U8(i.Director)},
                {"Supervisor", U8(i.Supervisor)},
                {"DefaultSupervisor", U8(i.DefaultSupervisor)},
                {"Episode", U8(i.Episode)},
                {"Reel", U8(i.Reel)},
                {"Cut", U8(i.Cut)},
                {"Version", U8(i.Version)},
                {"Note", U8(i.Note)},
                {"TagClashCount", i.TagClashCount},
                {"CharacterClashCount", i.CharacterClashCount}};
}

json Strings(const QStringList& list) {
    json a = json::array();
    for (const auto& s : list)
        a.push_back(U8(s));
    return a;
}

json ClipJson(const TClipData& c) {
    json reasons = json::array();
    for (int n = 1; n <= ReasonCount; ++n)
        if (c.Reasons[n]) reasons.push_back(n);
    return json{{"TrackName", U8(c.TrackName)},
                {"Channel", c.Channel},
                {"Unmuted", c.Unmuted},
                {"StartTC", U8(c.StartTC)},
                {"EndTC", U8(c.EndTC)},
                {"DurationTC", U8(c.DurationTC)},
                {"FadeInTC", U8(c.FadeInTC)},
                {"FadeOutTC", U8(c.FadeOutTC)},
                {"SourceStartTC", U8(c.SourceStartTC)},
                {"SourceEndTC", U8(c.SourceEndTC)},
                {"Name", U8(c.Name)},
                {"Character", U8(c.Character)},
                {"Tag", U8(c.Tag)},
                {"Actor", U8(c.Actor)},
                {"CueNumber", U8(c.CueNumber)},
                {"CustomCue", U8(c.CustomCue)},
                {"Extra", c.Extra},
                {"Note", U8(c.Note)},
                {"Scene", U8(c.Scene)},
                {"SceneDescription", U8(c.SceneDescription)},
                {"SceneTagged", c.SceneTagged},
                {"CustomReason", U8(c.CustomReason)},
                {"Reasons", reasons},
                {"ReasonText", U8(c.ReasonText)},
                {"Priority", c.Priority},
                {"Add", c.Add},
                {"TBW", c.TBW},
                {"Flag", U8(c.Flag)},
                {"FormatError", c.FormatError},
                {"Unbalanced", c.Unbalanced},
                {"AltNumber", c.AltNumber},
                {"AltChar", c.AltChar.isNull() ? std::string() : U8(QString(c.AltChar))},
                {"ETA", c.ETA},
                {"IsMarker", c.IsMarker},
                {"Marker", U8(c.Marker)},
                {"Error", c.Error},
                {"SuppCues", Strings(c.SuppCues)},
                {"Sup", c.Sup},
                {"AP", c.AP}};
}

json TrackJson(const TTrackData& t) {
    json clips = json::array();
    for (const auto& c : t.Clips)
        clips.push_back(ClipJson(c));
    return json{{"Name", U8(t.Name)},
                {"DupBaseName", U8(t.DupBaseName)},
                {"MergedAway", t.MergedAway},
                {"Actor", U8(t.Actor)},
                {"Character", U8(t.Character)},
                {"Tag", U8(t.Tag)},
                {"ADRComment", U8(t.ADRComment)},
                {"TBWCount", t.TBWCount},
                {"FlagsCount", t.FlagsCount},
                {"AddCount", t.AddCount},
                {"CueSeed", t.CueSeed},
                {"IsADRTrack", t.IsADRTrack},
                {"IsMarkerTrack", t.IsMarkerTrack},
                {"IsScenesTrack", t.IsScenesTrack},
                {"IsProdInfoTrack", t.IsProdInfoTrack},
                {"ETA", t.ETA},
                {"Comment", U8(t.Comment)},
                {"Active", t.Active},
                {"Visible", t.Visible},
                {"DupCount", t.DupCount},
                {"Held", t.Held},
                {"Included", t.Included},
                {"Clips", clips}};
}

json SessionJson(const TPTSessionData& s, int result) {
    json tracks = json::array(), markers = json::array(), scenes = json::array(), problems = json::array();
    for (const auto& t : s.Tracks)
        tracks.push_back(TrackJson(t));
    for (const auto& m : s.Markers)
        markers.push_back({{"Number", m.Number},
                           {"Location", U8(m.Location)},
                           {"Name", U8(m.Name)},
                           {"Comments", U8(m.Comments)}});
    for (const auto& sc : s.Scenes)
        scenes.push_back({{"Scene", U8(sc.Scene)},
                          {"Description", U8(sc.Description)},
                          {"StartTC", U8(sc.StartTC)},
                          {"EndTC", U8(sc.EndTC)}});
    for (const auto& p : s.Problems)
        problems.push_back({{"LineNumber", p.LineNumber},
                            {"TrackName", U8(p.TrackName)},
                            {"ErrorText", U8(p.ErrorText)},
                            {"LineText", U8(p.LineText)}});
    return json{{"Result", result},
                {"Info", InfoJson(s.Info)},
                {"Tracks", tracks},
                {"Markers", markers},
                {"Scenes", scenes},
                {"Problems", problems},
                {"TagClashes", Strings(s.TagClashes)},
                {"CharacterClashes", Strings(s.CharacterClashes)},
                {"Totals",
                 {{"TotalCueCount", s.TotalCueCount()},
                  {"TotalAddCount", s.TotalAddCount()},
                  {"TotalTBWCount", s.TotalTBWCount()},
                  {"TotalFlagCount", s.TotalFlagCount()},
                  {"TotalMinutes", s.TotalMinutes()}}}};
}

QString Cell(const QString& s, int width) {
    QString t = s;
    t.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
    if (t.size() > width) t = t.left(width - 1) + QChar(0x2026);
    return t.leftJustified(width) + u' ';
}

QString YesNo(bool b) {
    return b ? "yes" : "";
}

QString SessionTable(const TPTSessionData& s) {
    const TSessionData& i = s.Info;
    QString out;
    out += QString("Session:    %1\nFile:       %2\nTitle:      %3\n").arg(i.SessionName, i.Path, i.Title);
    out += QString("Timecode:   %1 (%2 fps%3), start %4, %5 Hz\n")
               .arg(i.TCFormat)
               .arg(i.FrameRate)
               .arg(i.DropFrame ? ", drop frame" : "")
               .arg(i.StartTC)
               .arg(i.SampleRate);
    out += QString("Production: supervisor %1; episode %2; reel %3; cut %4; version %5\n")
               .arg(i.Supervisor, i.Episode, i.Reel, i.Cut, i.Version);
    out += QString("Tracks:     %1 loaded (%2 reported), %3 ADR; markers %4; scenes %5\n\n")
               .arg(s.TrackCount())
               .arg(i.ReportedTrackCount)
               .arg(s.ADRTrackCount())
               .arg(s.MarkerListCount())
               .arg(s.SceneListCount());

    out += Cell("#", 4) + Cell("Track", 28) + Cell("Character", 20) + Cell("Tag", 8) + Cell("Actor", 18) +
           Cell("Cues", 5) + Cell("ADD", 4) + Cell("TBW", 4) + Cell("Flag", 4) + Cell("Dups", 4) +
           Cell("Held", 4) + Cell("Incl", 4) + "\n";
    for (int t = 0; t < s.TrackCount(); ++t) {
        const TTrackData& tr = s.Tracks[t];
        out += Cell(QString::number(t + 1), 4) + Cell(tr.Name, 28) + Cell(tr.Character, 20) +
               Cell(tr.Tag, 8) + Cell(tr.Actor, 18) + Cell(QString::number(tr.Clips.size()), 5) +
               Cell(QString::number(tr.AddCount), 4) + Cell(QString::number(tr.TBWCount), 4) +
               Cell(QString::number(tr.FlagsCount), 4) + Cell(QString::number(tr.DupCount), 4) +
               Cell(YesNo(tr.Held), 4) + Cell(YesNo(tr.Included), 4) + "\n";
    }
    out += "\n";
    for (int t = 0; t < s.TrackCount(); ++t) {
        const TTrackData& tr = s.Tracks[t];
        if (tr.Clips.isEmpty()) continue;
        out += QString("%1. %2\n").arg(t + 1).arg(tr.Name);
        for (const auto& c : tr.Clips) {
            QString marks;
            if (c.Add) marks += "ADD ";
            if (c.TBW) marks += "TBW ";
            if (!c.Flag.isEmpty()) marks += "F:" + c.Flag + " ";
            if (c.Priority) marks += "P" + QString::number(c.Priority) + " ";
            if (!c.SuppCues.isEmpty()) marks += "SUP:" + c.SuppCues.join(',') + " ";
            out += "    " + Cell(c.CueNumber, 14) + Cell(c.StartTC, 11) + Cell(c.EndTC, 11) +
                   Cell(c.Scene, 6) + Cell(c.Name.trimmed(), 44) + marks.trimmed() + "\n";
        }
    }
    if (!s.Scenes.isEmpty()) {
        out += "\nScenes\n";
        for (const auto& sc : s.Scenes)
            out += "    " + Cell(sc.Scene, 10) + Cell(sc.StartTC, 11) + Cell(sc.EndTC, 11) + sc.Description +
                   "\n";
    }
    if (!s.Problems.isEmpty()) {
        out += QString("\n%1 problem(s)\n").arg(s.Problems.size());
        for (const auto& p : s.Problems)
            out += "    " + Cell(QString::number(p.LineNumber), 5) + Cell(p.TrackName, 24) +
                   Cell(p.ErrorText, 40) + p.LineText + "\n";
    }
    if (!s.TagClashes.isEmpty() || !s.CharacterClashes.isEmpty())
        out += QString("\nClashes: tags %1; characters %2\n")
                   .arg(s.TagClashes.join(", "), s.CharacterClashes.join(", "));
    out += QString("\nTotals (included tracks): %1 cues, %2 ADD, %3 TBW, %4 flagged, %5 (hh:mm) estimated\n")
               .arg(s.TotalCueCount())
               .arg(s.TotalAddCount())
               .arg(s.TotalTBWCount())
               .arg(s.TotalFlagCount())
               .arg(FormatHoursMinutes(s.TotalMinutes()));
    return out;
}
} // namespace

int RunInspect(const QStringList& args) {
    const TCliOptions options = ParseCommandLine(args, {}, {"json"});
    InstallPrefs(options);
    TPTSessionData session;
    int status = ExitDone;
    const uint8_t result = OpenSession(session, options, status);
    if (status != ExitDone) return status;
    session.BuildReasonTexts();
    if (options.Has("json"))
        PrintOut(QString::fromStdString(SessionJson(session, result).dump(2)) + "\n");
    else
        PrintOut(SessionTable(session));
    return ExitDone;
}
