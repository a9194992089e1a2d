/*
 * Works with the running Pro Tools over the PTSL link: it fetches the session info text and feeds
 * it to the text reader, either to load the model or to list the live clips. It also creates
 * markers and renames clips. FetchSessionText is the shared first step: it asks for the text in
 * the reply and falls back to a temporary file. Each marker is found again by comparing
 * memory-location numbers before and after it is created, and it is edited when its name or start
 * differ. Renames are checked against the live clip names, so only a name carried by exactly one
 * clip is sent. Cue-number renames first match model clips to live clips by track name and start
 * timecode.
 */
#include "ProToolsLive.h"

#include "ImportText.h"
#include "OrnPrefs.h"
#include "OrnUtils.h"
#include "StringUtils.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

namespace {
std::string Utf8(const QString& s) {
    return s.toStdString();
}

// Empty for a non-object, a missing key or a non-string value, so an absent name compares as
// empty.
QString JsonString(const nlohmann::json& o, const char* key) {
    if (!o.is_object()) return {};
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// The text reader over a text already in memory.
class TLiveTextReader : public TOrnTEXT {
  public:
    explicit TLiveTextReader(const QByteArray& text) : text(text) {}
    uint8_t Load(const QString& name) override { return LoadFromBytes(text, name); }

  private:
    QByteArray text;
};
} // namespace

bool IsProToolsSource(const QString& path) {
    return path == QLatin1String(ProToolsSource);
}

QString LiveFileName(const QString& sessionName) {
    return sessionName + QStringLiteral(" (live from Pro Tools)");
}

nlohmann::json SessionTextRequest(bool selectedTracksOnly, const QString& outputPath) {
    return {
        {"include_file_list", false},
        {"include_clip_list", false},
        {"include_markers", true},
        {"include_plugin_list", false},
        {"include_track_edls", true},
        {"show_sub_frames", false},
        {"include_user_timestamps", false},
        {"track_list_type", selectedTracksOnly ? "SelectedTracksOnly" : "AllTracks"},
        {"fade_handling_type", "DontShowCrossfades"},
        {"track_offset_options", "TimeCode"},
        {"text_as_file_format", "UTF8"},
        {"output_type", outputPath.isEmpty() ? "ESI_String" : "ESI_File"},
        {"output_path", Utf8(outputPath)},
    };
}

bool FetchSessionText(TPtslLink& link, bool selectedTracksOnly, QByteArray& text) {
    text.clear();
    if (!link.Connected() && !link.Connect()) return false;
    nlohmann::json reply;
    // Before 2023.3 a string request comes back empty; ask for the file straight away there.
    if (!link.Version.Known() || link.Version.AtLeast(2023, 3)) {
        if (!link.Send(PtslCommand::ExportSessionInfoAsText, SessionTextRequest(selectedTracksOnly), &reply))
            return false;
        text = JsonString(reply, "session_info").toUtf8();
        // An empty session_info falls through to the file request, even on releases that should
        // answer with a string.
        if (!text.isEmpty()) return true;
    }
    // QTemporaryDir removes the folder and the file in it when dir goes out of scope, which is
    // after the text has been copied out.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        link.Error =
            QString("Cannot make a temporary folder for the session text: %1").arg(dir.errorString());
        return false;
    }
    const QString path = dir.filePath(QStringLiteral("SessionInfo.txt"));
    if (!link.Send(PtslCommand::ExportSessionInfoAsText, SessionTextRequest(selectedTracksOnly, path),
                   &reply))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        link.Error = QString("Pro Tools wrote no session text to \"%1\"").arg(path);
        return false;
    }
    text = f.readAll();
    if (text.isEmpty()) {
        link.Error = QStringLiteral("Pro Tools gave an empty session text");
        return false;
    }
    return true;
}

uint8_t LoadFromProTools(TPTSessionData& session, TPtslLink& link, TLoadHost* host, QString* reason) {
    QByteArray text;
    if (!FetchSessionText(link, Prefs().ProToolsSelectedTracksOnly.Value(), text)) {
        if (reason) *reason = link.Error;
        return 2;
    }
    TLiveTextReader reader(text);
    const QString source = QString::fromLatin1(ProToolsSource);
    const uint8_t result = session.LoadWith(reader, source, host);
    // On a failed read the reason comes from the reader. FileName is replaced only on result 1;
    // for example, session Score becomes Score (live from Pro Tools).
    if (result == 2 && reason) *reason = reader.LoadFailureReason();
    if (result == 1) session.Info.FileName = LiveFileName(session.Info.SessionName);
    return result;
}

nlohmann::json MarkerRequest(const TMarkerData& m) {
    // Number -1 and equal start and end times, so the request describes a single point. Comments
    // are trimmed of full stops, as Send trims them on the keystroke path.
    return {
        {"number", -1},
        {"name", Utf8(m.Name)},
        {"start_time", Utf8(m.Location)},
        {"end_time", Utf8(m.Location)},
        {"time_properties", "TP_Marker"},
        {"reference", "MLR_Absolute"},
        {"comments", Utf8(TrimDots(m.Comments))},
        {"location", "MLC_MainRuler"},
        {"track_name", ""},
    };
}

namespace {
// Every memory location of the session, page by page.
bool ReadMemoryLocations(TPtslLink& link, QList<nlohmann::json>& out) {
    out.clear();
    constexpr int PageSize = 500;
    // Example: 1200 locations are read at offsets 0, 500 and 1000. The third page holds 200, which
    // is below PageSize, and that ends the loop.
    for (int offset = 0;; offset += PageSize) {
        nlohmann::json reply;
        const nlohmann::json request = {{"pagination_request", {{"limit", PageSize}, {"offset", offset}}}};
        if (!link.Send(PtslCommand::GetMemoryLocations, request, &reply)) return false;
        const auto list = reply.is_object() ? reply.find("memory_locations") : reply.end();
        if (list == reply.end() || !list->is_array() || list->empty()) return true;
        for (const nlohmann::json& l : *list)
            out.append(l);
        int total = 0;
        if (const auto page = reply.find("pagination_response"); page != reply.end() && page->is_object())
            total = page->value("total", 0);
        // Stops on a short page or once the count reaches the reported total. A reply without a
        // total leaves total at 0, so the first page ends the read.
        if (int(list->size()) < PageSize || out.size() >= total) return true;
    }
}

int LocationNumber(const nlohmann::json& l) {
    const auto it = l.find("number");
    return it != l.end() && it->is_number_integer() ? it->get<int>() : -1;
}
} // namespace

bool CreateMarkersOverLink(TPtslLink& link, const QList<TMarkerData>& markers, QString& status) {
    const auto fail = [&] {
        status = QStringLiteral("Failed To Create Marker: ") + link.Error;
        return false;
    };
    if (!link.Needs(2023, 6)) return fail();
    QList<nlohmann::json> locations;
    if (!ReadMemoryLocations(link, locations)) return fail();
    // The numbers present before any marker is created. Each new location found later is added, so
    // the next pass sees only its own marker as new.
    QSet<int> known;
    for (const nlohmann::json& l : locations)
        known.insert(LocationNumber(l));
    int mended = 0;
    for (const TMarkerData& m : markers) {
        const nlohmann::json request = MarkerRequest(m);
        // Each marker is sent and checked before the next one; a failure leaves the earlier
        // markers in the session.
        if (!link.Send(PtslCommand::CreateMemoryLocation, request, nullptr)) return fail();
        // Some releases drop the name or put the marker at 0:00: read the new one back.
        if (!ReadMemoryLocations(link, locations)) return fail();
        const nlohmann::json* created = nullptr;
        for (const nlohmann::json& l : locations) {
            // If several unknown locations appear, all are marked known and the last one in the
            // reply is taken as the created one.
            if (known.contains(LocationNumber(l))) continue;
            created = &l;
            known.insert(LocationNumber(l));
        }
        if (!created) {
            link.Error = QString("the marker %1 did not appear in the session").arg(m.Name);
            return fail();
        }
        // A name or start that differs from the request is rewritten by editing the location under
        // the number Pro Tools gave it.
        if (JsonString(*created, "name") != m.Name || JsonString(*created, "start_time") != m.Location) {
            nlohmann::json edit = request;
            edit["number"] = LocationNumber(*created);
            if (!link.Send(PtslCommand::EditMemoryLocation, edit, nullptr)) return fail();
            ++mended;
        }
    }
    status = QString("%1 marker(s) created over the scripting link").arg(markers.size());
    if (mended > 0) status += QString(", %1 mended after Pro Tools misplaced or misnamed them").arg(mended);
    return true;
}

QList<TClipRename> UnambiguousRenames(const QList<TClipRename>& wanted, const QStringList& liveClipNames,
                                      QStringList& refused) {
    // Counts each live name. Example: live names A, A, B with wanted A, B and C keep B, refuse A
    // as carried by 2 clips, and refuse C as absent. refused is only appended to.
    QHash<QString, int> uses;
    for (const QString& n : liveClipNames)
        ++uses[n];
    QList<TClipRename> out;
    for (const TClipRename& r : wanted) {
        const int n = uses.value(r.ClipName);
        if (n == 1)
            out.append(r);
        else if (n == 0)
            refused.append(QString("\"%1\": no clip of that name in the session").arg(r.ClipName));
        else
            refused.append(QString("\"%1\": %2 clips carry that name").arg(r.ClipName).arg(n));
    }
    return out;
}

namespace {
// The session text as the reader reads it; empty tables when it cannot be read.
struct TLiveText : TLiveTextReader {
    // loaded is true only when Load returns 1.
    explicit TLiveText(const QByteArray& text) : TLiveTextReader(text) { loaded = Load(QString()) == 1; }
    bool loaded = false;
};
} // namespace

QStringList ClipNamesOfText(const QByteArray& sessionText) {
    TLiveText live(sessionText);
    QStringList names;
    if (!live.loaded) return names;
    for (int32_t t = 0; t < live.GetTrackCount(); ++t)
        for (int32_t c = 0; c < live.GetClipCount(t); ++c)
            if (!IsFadeKind(live.GetClipKind(t, c))) names.append(live.GetClipName(t, c));
    return names;
}

QString WithCueNumber(const QString& clipName, const QString& number) {
    // Example: Door [C12] slam with number 7 gives Door [C7] slam, and Door gives Door[C7]. A [C
    // with no later ] leaves the text and appends the tag.
    const QString tag = QStringLiteral("[C") + number + u']';
    const qsizetype at = clipName.indexOf(QStringLiteral("[C"));
    if (at >= 0) {
        const qsizetype close = clipName.indexOf(u']', at);
        if (close > at) return clipName.left(at) + tag + clipName.mid(close + 1);
    }
    return clipName + tag;
}

QList<TClipRename> CueNumberRenames(const TPTSessionData& model, int32_t track, const QByteArray& sessionText,
                                    QStringList& refused) {
    TLiveText live(sessionText);
    // Track name and start of every live clip -> its name there.
    QHash<QString, QString> clipAt;
    // When two live clips share a key, insert replaces the value, so the later clip wins.
    if (live.loaded)
        for (int32_t t = 0; t < live.GetTrackCount(); ++t)
            for (int32_t c = 0; c < live.GetClipCount(t); ++c)
                if (!IsFadeKind(live.GetClipKind(t, c)))
                    clipAt.insert(live.GetTrackName(t) + u'\t' + live.GetClipStart(t, c),
                                  live.GetClipName(t, c));
    const QString prefix = model.TrackCuePrefix(track);
    const TTrackData& t = model.TrackAt(track);
    QList<TClipRename> out;
    for (const TClipData& c : t.Clips) {
        // The clip's own track name is used when set, otherwise the track's name.
        const QString trackName = c.TrackName.isEmpty() ? t.Name : c.TrackName;
        const auto it = clipAt.constFind(trackName + u'\t' + c.StartTC);
        if (it == clipAt.constEnd()) {
            refused.append(QString("cue %1 at %2: no clip there in the session").arg(c.CueNumber, c.StartTC));
            continue;
        }
        // The track's cue prefix is stripped; for example, prefix A turns cue A12 into 12. A cue
        // without the prefix is written whole.
        const QString number = c.CueNumber.startsWith(prefix) ? c.CueNumber.mid(prefix.size()) : c.CueNumber;
        const QString renamed = WithCueNumber(*it, number);
        if (renamed != *it) out.append({*it, renamed});
    }
    return out;
}

namespace {
// refused is taken by copy, so the cue-matching refusals and the ambiguous names are reported
// together without touching the caller's list.
bool SendRenames(TPtslLink& link, const QList<TClipRename>& wanted, const QByteArray& sessionText,
                 QStringList refused, QString& status) {
    const QList<TClipRename> renames = UnambiguousRenames(wanted, ClipNamesOfText(sessionText), refused);
    int done = 0;
    for (const TClipRename& r : renames) {
        const nlohmann::json request = {
            {"clip_name", Utf8(r.ClipName)}, {"new_name", Utf8(r.NewName)}, {"rename_file", false}};
        if (!link.Send(PtslCommand::RenameTargetClip, request, nullptr)) {
            status = QStringLiteral("Failed To Set Clip Text: ") + link.Error;
            return false;
        }
        ++done;
    }
    status = QString("%1 clip(s) renamed over the scripting link").arg(done);
    if (!refused.isEmpty()) status += QStringLiteral("; refused: ") + refused.join(u"; ");
    // True only when nothing was refused, even if every allowed rename succeeded.
    return refused.isEmpty();
}

// The whole live session's text: renames are checked against every clip name in it.
bool TextForRenames(TPtslLink& link, QByteArray& text, QString& status) {
    // Asks for all tracks whatever the selected-tracks preference says, so a name repeated on an
    // unselected track still counts as ambiguous.
    if (link.Needs(2023, 3) && FetchSessionText(link, false, text)) return true;
    status = QStringLiteral("Failed To Set Clip Text: ") + link.Error;
    return false;
}
} // namespace

bool RenameClipsOverLink(TPtslLink& link, const QList<TClipRename>& renames, QString& status) {
    QByteArray text;
    return TextForRenames(link, text, status) && SendRenames(link, renames, text, {}, status);
}

bool WriteCueNumbersOverLink(TPtslLink& link, const TPTSessionData& model, int32_t track, QString& status) {
    QByteArray text;
    if (!TextForRenames(link, text, status)) return false;
    QStringList refused;
    // One text serves both to match cues and to check ambiguity, so both see the same state of the
    // session.
    const QList<TClipRename> renames = CueNumberRenames(model, track, text, refused);
    return SendRenames(link, renames, text, refused, status);
}
