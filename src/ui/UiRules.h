#pragma once
// The main window's rules that need no widget: status texts, formatting, enabling, names.

#include "ExportLists.h"
#include "PTSession.h"

#include <QColor>
#include <QString>
#include <QTime>
#include <optional>

// The status line: a text and an optional suffix; the suffix turns it yellow.
struct TStatus {
    QString Text;
    QString Suffix;
    bool operator==(const TStatus&) const = default;
};
extern const char* const ClickForDetailsText;
TStatus LoadStatus(uint8_t loadResult, int problemCount);
TStatus RestoreStatus(int problemCount);
QColor StatusColour(const TStatus& status);

// Red for a clash, white smoke otherwise.
QColor ClashColour(bool clashing);

// Minutes as hours and minutes, at least two digits each: 125 -> "02:05".
QString MinutesText(int minutes);

// Column 1 of the track grid.
QString CharacterCellText(const QString& character, int dupCount);

// Whether a cell of a track row may be edited (columns 0..11).
bool TrackCellEditable(const TTrackData& track, int column);

// Export is possible when some included track is not the scenes track.
bool ExportEnabled(const TPTSessionData& session);

// The path a backup is written to: the extension becomes exactly ".json".
QString BackupFilePath(const QString& chosen);

// The export filter from the Filtering tab's controls.
TExportFilter FilterFromControls(int priorityIndex, bool useStart, const QTime& start, bool useEnd,
                                 const QTime& end);

// The example cue number the preferences window shows for a numbering scheme.
QString ExampleCueNumber(int scheme, const QString& separator, const QString& prefix);

// Version check. The remote version is the text after the last "=" of the body.
QString RemoteVersionText(const QString& body);
// Pieces folded as n * 1000 + piece; empty when a piece is not a decimal number or it overflows.
std::optional<qint64> VersionNumber(const QString& version);
enum TVersionKind { VersionLatest, VersionPreRelease, VersionNewer, VersionUnknown };
struct TVersionResult {
    TVersionKind Kind = VersionUnknown;
    QString Text;
    QString Style; // the button's style name
};
TVersionResult VersionResult(int httpStatus, const QString& body, const QString& ownVersion);

// The contrast ratio of two opaque colours as WCAG 2.1 defines it: 1 (none) to 21 (black on white).
// Interface parts and state indicators need at least 3.
double ContrastRatio(const QColor& a, const QColor& b);
