/*
 * Builds the AppleScript texts that drive Pro Tools by keystrokes, and runs them through an
 * IRemotePlatform. Typed text goes through ScriptEscaped or ScriptQuoted. Each command builds its
 * keystroke lines from the shared ScriptLine constants, and ScriptText wraps them in one frame.
 * TRemoteRunner ties these together: Begin checks that Pro Tools is running and clears Status,
 * then Run sends one framed script per step.
 */
#include "OrnUtils.h"

#include "StringUtils.h"
#include "Timecode.h"

#include <QDesktopServices>
#include <QUrl>

const char* const NotRunningText = "Pro Tools isn't running";
const char* const FailedGetClipText = "Failed To Get Clip Text";
const char* const FailedSetClipText = "Failed To Set Clip Text";
const char* const FailedRegionGroupText = "Failed To Create Region Group";
const char* const FailedLocateText = "Failed To Locate to TC";
const char* const FailedPlayText = "Failed To Play Pro Tools";
const char* const FailedMarkerText = "Failed To Create Marker";

void TPortableRemotePlatform::OpenWebPage(const QString& address) {
    QDesktopServices::openUrl(QUrl::fromUserInput(address));
}

#ifndef __APPLE__
std::unique_ptr<IRemotePlatform> CreateSystemRemotePlatform() {
    return std::make_unique<TPortableRemotePlatform>();
}
#endif

bool IsProToolsName(const QString& localizedName) {
    return localizedName == QLatin1String("Pro Tools");
}

namespace {
// True for C0 controls, DEL, U+0085 and the Unicode line and paragraph separators.
bool BreaksScript(QChar c) {
    const char16_t u = c.unicode();
    return u < 0x20 || u == 0x7F || u == 0x85 || u == 0x2028 || u == 0x2029;
}
} // namespace

QString ScriptEscaped(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        if (BreaksScript(c)) continue;
        // Example: a"b\c becomes a\"b\\c, each backslash or quote preceded by one backslash.
        if (c == u'\\' || c == u'"') out += u'\\';
        out += c;
    }
    return out;
}

QString ScriptQuoted(const QString& text) {
    // Escape pairs hold no full stop, so trimming after escaping never splits one.
    return u'"' + TrimDots(ScriptEscaped(text)) + u'"';
}

QString ScriptText(const QStringList& commandLines) {
    // The header stops inside the System Events block, so the command lines are sent as keystrokes
    // after Pro Tools was activated. Activation is limited to one second. Any error, including Pro
    // Tools not running, is caught by the try and shown as an alert.
    static const QStringList header = {
        "global appName",
        "global errorMsg",
        "set appName to \"Pro Tools\"",
        "set errorMsg to \"\"",
        "try",
        " if (application appName is running) then",
        "  tell application appName",
        "   with timeout of 1 second",
        "    activate",
        "   end timeout",
        "   tell application \"System Events\"",
    };
    static const QStringList footer = {
        "   end tell",
        "  end tell",
        " else",
        "  error \"Pro Tools is not running\"",
        " end if",
        "on error errorMsg",
        " display alert (errorMsg)",
        "end try",
    };
    QStringList lines = header;
    for (const QString& l : commandLines)
        lines.append(QStringLiteral("   ") + l);
    lines.append(footer);
    // Example: two command lines give the 11 header lines, the 2 indented lines and the 8 footer
    // lines, 21 lines in all, with no trailing line feed.
    return lines.join(u'\n');
}

namespace ScriptLine {
const QString Rename = "keystroke \"r\" using {shift down, command down}";
const QString Copy = "keystroke \"c\" using {command down}";
const QString Esc = "key code 53";
const QString Wait = "Delay 0.25";
const QString Enter = "keystroke return";
const QString Group = "keystroke \"g\" using {command down, option down}";
const QString Star = "keystroke \"*\"";
const QString Tab = "keystroke tab";
const QString Space = "keystroke space";
const QString NextClip = "keystroke tab using {control down}";
const QString PrevClip = "keystroke tab using {control down, option down}";
const QString KeypadSlash = "key code 75";
const QString KeypadEnter = "key code 76";

// Type only escapes, so leading and trailing full stops stay. Send also trims them, through
// ScriptQuoted.
QString Type(const QString& value) {
    return "keystroke \"" + ScriptEscaped(value) + u'"';
}
QString Send(const QString& value) {
    return "keystroke " + ScriptQuoted(value);
}
} // namespace ScriptLine

using namespace ScriptLine;

namespace {
// Fetch the selected clip's name to the clipboard, after moving to it.
QStringList FetchAfter(const QString& move) {
    // The same keys as GetClipLines, preceded by the move, except that Esc follows Copy with no
    // Wait between them.
    return {move, Wait, Rename, Wait, Copy, Esc, Wait};
}
QStringList RenameTo(const QString& output) {
    return {Rename, Wait, Send(output), Wait, Enter, Wait};
}
} // namespace

QStringList GetClipLines() {
    return {Rename, Wait, Copy, Wait, Esc, Wait};
}

QStringList GetFirstClipLines() {
    return QStringList{Enter, Wait} + FetchAfter(NextClip);
}

QStringList GetPrevClipLines() {
    return FetchAfter(PrevClip);
}

QStringList GetNextClipLines() {
    return FetchAfter(NextClip);
}

QStringList SetClipLines(const QString& output) {
    return RenameTo(output);
}

QStringList SetClipAndGetNextLines(const QString& output) {
    // Two blanks after "keystroke", exactly as this line has always been sent.
    return RenameTo(output) + FetchAfter("keystroke  tab using {control down}");
}

QStringList CreateRegionGroupLines(const QString& output) {
    // Group is sent first; the group then gets the composed name through the same rename lines as
    // SetClipLines.
    return QStringList{Group, Wait} + RenameTo(output);
}

QStringList LocateLines(const QString& tc) {
    return {Star, Wait, Type(StripTimecodeSeparators(tc)), Wait, Enter, Wait};
}

QStringList PlayRangeLines(const QString& inTC, const QString& outTC) {
    // The in and out timecodes are typed with their separators stripped, between two KeypadSlash
    // presses, and Space is sent last. Not every keystroke here is followed by a Wait.
    return {Star, Type(StripTimecodeSeparators(inTC)),  Enter, Wait, KeypadSlash, Wait, KeypadSlash,
            Wait, Type(StripTimecodeSeparators(outTC)), Enter, Wait, Space,       Wait};
}

QStringList RegionGroupLines(const TRegionData& region) {
    return QStringList{KeypadSlash, Wait, Type(StripTimecodeSeparators(region.StartTC)), Wait,
                       KeypadSlash, Wait, Type(StripTimecodeSeparators(region.EndTC)),   Wait,
                       Enter,       Wait} +
           CreateRegionGroupLines(region.ClipName);
}

QStringList MarkerLines(const TMarkerData& marker) {
    // The name goes through Type and keeps its full stops. The comments go through Send and are
    // trimmed, as MarkerRequest trims them on the link path.
    return QStringList{Star,
                       Wait,
                       Type(StripTimecodeSeparators(marker.Location)),
                       Wait,
                       Enter,
                       Wait,
                       KeypadEnter,
                       Wait,
                       Type(marker.Name),
                       Tab,
                       Wait,
                       Tab,
                       Wait,
                       Send(marker.Comments),
                       Enter,
                       Wait};
}

bool TRemoteRunner::Begin() {
    // This is the only reset of Status, since Run writes it only on failure, so call Begin before
    // Run for each command.
    Status.clear();
    if (platform.IsProToolsRunning()) return true;
    Status = NotRunningText;
    return false;
}

bool TRemoteRunner::Run(const QList<QStringList>& steps, const char* failureText) {
    for (const QStringList& lines : steps) {
        // Each step is its own script, so earlier steps have already acted when a later one fails;
        // nothing is undone.
        if (!platform.RunAppleScript(ScriptText(lines))) {
            Status = failureText;
            return false;
        }
    }
    return true;
}

QList<TRegionData> RegionsForTrack(const TPTSessionData& model, int32_t track) {
    QList<TRegionData> list;
    // One item per index from 0 up to ClipCount; a track with no clips gives an empty list.
    for (int32_t c = 0; c < model.ClipCount(track); ++c)
        list.append(model.RegionForClip(track, c));
    return list;
}

QList<TMarkerData> MarkersForTrack(const TPTSessionData& model, int32_t track) {
    QList<TMarkerData> list;
    for (int32_t c = 0; c < model.ClipCount(track); ++c)
        list.append(model.MarkerForClip(track, c));
    return list;
}
