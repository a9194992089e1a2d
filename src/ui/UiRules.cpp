#include "UiRules.h"

#include "LoadFile.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

const char* const ClickForDetailsText = "Click for details";

TStatus LoadStatus(uint8_t loadResult, int problemCount) {
    switch (loadResult) {
    case 1:
        if (problemCount == 0) return {QStringLiteral("Import Completed"), {}};
        return {QString::asprintf("%d Error(s) Encountered. ", problemCount), ClickForDetailsText};
    case 2:
        return {QStringLiteral("Import Failed"), {}};
    case 3:
        return {QStringLiteral("Import Failed, Unknown Format"), {}};
    default:
        return {};
    }
}

TStatus RestoreStatus(int problemCount) {
    if (problemCount == 0) return {QStringLiteral("Restore Completed"), {}};
    return {QString::asprintf("%d Errors Restored (From Original Import). ", problemCount),
            ClickForDetailsText};
}

QColor StatusColour(const TStatus& status) {
    return status.Suffix.isEmpty() ? QColor(0x7F, 0xFF, 0xD4) : QColor(0xFF, 0xFF, 0x00);
}

QColor ClashColour(bool clashing) {
    return clashing ? QColor(0xFF, 0x00, 0x00) : QColor(0xF5, 0xF5, 0xF5);
}

QString MinutesText(int minutes) {
    return QString::asprintf("%-2.2d:%-2.2d", minutes / 60, minutes % 60);
}

QString CharacterCellText(const QString& character, int dupCount) {
    if (dupCount > 0) return QStringLiteral("%1 (Inc %2 Dupes)").arg(character).arg(dupCount);
    return character;
}

bool TrackCellEditable(const TTrackData& track, int column) {
    if (column == 11) return true;
    if (track.IsMarkerTrack || track.IsScenesTrack) return false;
    return column >= 1 && column <= 4;
}

bool ExportEnabled(const TPTSessionData& session) {
    for (const TTrackData& t : session.Tracks)
        if (t.Included && !t.IsScenesTrack) return true;
    return false;
}

QString BackupFilePath(const QString& chosen) {
    const QString ext = FileExtension(chosen);
    if (ext == u".json") return chosen;
    return chosen.left(chosen.size() - ext.size()) + QStringLiteral(".json");
}

TExportFilter FilterFromControls(int priorityIndex, bool useStart, const QTime& start, bool useEnd,
                                 const QTime& end) {
    TExportFilter f;
    f.MinPriority = priorityIndex;
    f.UseRangeStart = useStart;
    f.RangeStartTC = start.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(":00");
    f.UseRangeEnd = useEnd;
    f.RangeEndTC = end.toString(QStringLiteral("hh:mm:ss")) + QStringLiteral(":00");
    return f;
}

QString ExampleCueNumber(int scheme, const QString& s, const QString& p) {
    const QString tail = QStringLiteral("CharID") + s + p + QStringLiteral("001");
    switch (scheme) {
    case 1:
        return QStringLiteral("Episode") + s + u'2' + s + tail;
    case 2:
        return QStringLiteral("Reel") + s + u'5' + s + tail;
    case 3:
        return QStringLiteral("Reel") + s + u'5' + s + QStringLiteral("Cut") + s + u'1' + s +
               QStringLiteral("Version") + s + u'3' + s + tail;
    default:
        return tail;
    }
}

QString RemoteVersionText(const QString& body) {
    return body.mid(body.lastIndexOf(u'=') + 1);
}

std::optional<qint64> VersionNumber(const QString& version) {
    qint64 n = 0;
    QString piece;
    // A point or a line break ends a piece; blanks around a piece do not count.
    const auto fold = [&]() -> bool {
        const QString p = piece.trimmed();
        piece.clear();
        if (p.isEmpty()) return true;
        bool ok = false;
        const qint64 v = p.toLongLong(&ok, 10);
        if (!ok || v < 0 || n > (std::numeric_limits<qint64>::max() - v) / 1000) return false;
        n = n * 1000 + v;
        return true;
    };
    for (const QChar c : version) {
        if (c == u'.' || c == u'\n' || c == u'\r') {
            if (!fold()) return std::nullopt;
        } else {
            piece += c;
        }
    }
    if (!fold()) return std::nullopt;
    return n;
}

TVersionResult VersionResult(int httpStatus, const QString& body, const QString& ownVersion) {
    const TVersionResult unknown{VersionUnknown, QStringLiteral("Couldn't Get Version Info"),
                                 QStringLiteral("buttonstyle")};
    if (httpStatus != 200) return unknown;
    const QString remote = RemoteVersionText(body);
    const auto r = VersionNumber(remote), o = VersionNumber(ownVersion);
    if (!r || !o) return unknown;
    if (*r == *o)
        return {VersionLatest, "Latest version installed: " + ownVersion, QStringLiteral("buttonstyle")};
    if (*r < *o)
        return {VersionPreRelease, "Pre-release version installed: " + ownVersion,
                QStringLiteral("buttonstylegreen")};
    return {VersionNewer, "Newer version available: " + remote.trimmed(), QStringLiteral("buttonstylered")};
}

namespace {
double RelativeLuminance(const QColor& c) {
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}
} // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
