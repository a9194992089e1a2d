#pragma once
// What the program does over the live link: open the running session through the text reader,
// drop a marker per cue, rename clips. None of it touches the loaded session model except the
// open, and that only once the text has been read whole.

#include "PTSession.h"
#include "PtslLink.h"

#include <QList>
#include <QStringList>

// The source name that stands for the running Pro Tools wherever a session file is taken.
constexpr const char* ProToolsSource = "pro-tools:";
bool IsProToolsSource(const QString& path);

// How the model names a session opened from the running Pro Tools: its name and where it came from.
QString LiveFileName(const QString& sessionName);

// The request body of the session text: UTF-8, timecode, markers and track EDLs, crossfades not
// shown, no subframes; into a string, or into the file outputPath.
nlohmann::json SessionTextRequest(bool selectedTracksOnly, const QString& outputPath = {});

// The running session's info as text. Pro Tools before 2023.3 answers a string request with an
// empty text: it then writes a temporary file, which is read and removed. False with link.Error.
bool FetchSessionText(TPtslLink& link, bool selectedTracksOnly, QByteArray& text);

// Loads the running session into the model through the text reader, as opening its text export
// does (the model's FileName names the session and the link). 1 loaded, 2 not read (reason set,
// the model untouched). Reads the "Pro Tools Selected Tracks Only" preference.
uint8_t LoadFromProTools(TPTSessionData& session, TPtslLink& link, TLoadHost* host, QString* reason);

// One marker per cue over the link (Pro Tools 2023.6 or later), each read back and mended when
// Pro Tools dropped its name or put it elsewhere. Stops at the first failure. status: what the
// remote window shows.
bool CreateMarkersOverLink(TPtslLink& link, const QList<TMarkerData>& markers, QString& status);
// The body that creates a marker as the keystroke path types it.
nlohmann::json MarkerRequest(const TMarkerData& marker);

struct TClipRename {
    QString ClipName; // the name in Pro Tools now
    QString NewName;
    bool operator==(const TClipRename&) const = default;
};

// The renames that can be sent: a name that more than one clip of the live session carries (or
// none) is refused, as Pro Tools finds the clip by its name alone. refused: one line per clip.
QList<TClipRename> UnambiguousRenames(const QList<TClipRename>& wanted, const QStringList& liveClipNames,
                                      QStringList& refused);

// The clip names of a session text, one entry per clip row read (repeats kept).
QStringList ClipNamesOfText(const QByteArray& sessionText);

// The clip name with the cue number written in as its hand-set number tag ("[C" number "]"):
// an existing tag is rewritten, otherwise one is appended.
QString WithCueNumber(const QString& clipName, const QString& number);

// The renames that write the cue numbers of a track's clips into their names in the live
// session, found in its text by track and start; refused: the cues that could not be found.
QList<TClipRename> CueNumberRenames(const TPTSessionData& model, int32_t track, const QByteArray& sessionText,
                                    QStringList& refused);

// Renames over the link (Pro Tools 2023.3 or later), after refusing ambiguous names against the
// live session's text. Stops at the first failure. status: what the remote window shows.
bool RenameClipsOverLink(TPtslLink& link, const QList<TClipRename>& renames, QString& status);
// Writes the cue numbers of the track's clips into the clip names of the live session.
bool WriteCueNumbersOverLink(TPtslLink& link, const TPTSessionData& model, int32_t track, QString& status);
