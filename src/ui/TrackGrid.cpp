#include "TrackGrid.h"

#include "EditHistory.h"
#include "UiRules.h"

#include <QColor>

namespace {
const char* const Headers[TrackColumnCount] = {"Trk",
                                               "Character / Track",
                                               "{Actor / Comment}",
                                               "[ADR Tag]",
                                               "Mins p/Cue",
                                               "Clips",
                                               "ADD",
                                               "TBW",
                                               "Flag",
                                               "Active",
                                               "Held",
                                               "Export"};
const int Widths[TrackColumnCount] = {30, 240, 240, 80, 90, 50, 50, 50, 50, 50, 50, 68};

const QColor CornflowerBlue(0x64, 0x95, 0xED);
const QColor DarkSeaGreen(0x8F, 0xBC, 0x8F);
const QColor DarkOliveGreen(0x55, 0x6B, 0x2F);
const QColor Firebrick(0xB2, 0x22, 0x22);
const QColor WhiteSmoke = ClashColour(false);

QString Positive(int n) {
    return n > 0 ? QString::number(n) : QString();
}

bool InClashList(const QStringList& list, const QString& text) {
    return list.contains(text, Qt::CaseInsensitive);
}
} // namespace

QString TrackColumnHeader(int column) {
    return QString::fromUtf8(Headers[column]);
}
int TrackColumnWidth(int column) {
    return Widths[column];
}

TTrackGridModel::TTrackGridModel(TPTSessionData& session, TEditHistory& history, QObject* parent)
    : QAbstractTableModel(parent), session(session), history(history) {}

void TTrackGridModel::SetTrackCount(int count) {
    beginResetModel();
    tracks = count;
    endResetModel();
}

void TTrackGridModel::RefreshTrack(int track, int firstColumn, int lastColumn) {
    if (track < 0 || track >= tracks) return;
    Q_EMIT dataChanged(index(track, firstColumn), index(track, lastColumn));
}

void TTrackGridModel::RefreshColumn(int column) {
    if (tracks > 0) Q_EMIT dataChanged(index(0, column), index(tracks - 1, column));
}

int TTrackGridModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : tracks;
}
int TTrackGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : TrackColumnCount;
}

QVariant TTrackGridModel::data(const QModelIndex& index, int role) const {
    const int t = index.row(), col = index.column();
    if (!index.isValid() || t >= tracks || t >= session.TrackCount()) return {};
    const TTrackData& tr = session.TrackAt(t);
    const bool stateShown = !tr.IsMarkerTrack && !session.Info.TrackStateUnknown;
    switch (role) {
    case Qt::DisplayRole:
        switch (col) {
        case ColTrackNumber:
            return QString::number(t + 1);
        case ColTrackName:
            return CharacterCellText(tr.Character, tr.DupCount);
        case ColActor:
            return tr.Actor.isEmpty() ? tr.Comment : tr.Actor;
        case ColAdrTag:
            return tr.IsADRTrack ? tr.Tag : QString();
        case ColTimeEstimate:
            return Positive(tr.ETA);
        case ColClipCount:
            return QString::number(tr.Clips.size());
        case ColAdds:
            return Positive(tr.AddCount);
        case ColTbwCount:
            return Positive(tr.TBWCount);
        case ColFlagCount:
            return Positive(tr.FlagsCount);
        case ColActive:
            return stateShown ? QString::fromLatin1(tr.Active ? "active" : "inactive") : QString();
        case ColHold:
            return tr.Held && !tr.IsMarkerTrack ? QStringLiteral("HELD") : QString();
        default:
            return {};
        }
    case Qt::EditRole:
        switch (col) {
        case ColTrackName:
            return tr.Character;
        case ColActor:
            return tr.Actor;
        case ColAdrTag:
            return tr.Tag;
        case ColTimeEstimate:
            return tr.ETA > 0 ? QString::number(tr.ETA) : QString();
        default:
            return data(index, Qt::DisplayRole);
        }
    case Qt::CheckStateRole:
        if (col == ColInclude) return tr.Included ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        switch (col) {
        case ColTrackName:
            if (InClashList(session.CharacterClashes, tr.Character)) return ClashColour(true);
            // The markers track keeps its own colour while it clashes with nothing.
            return tr.IsMarkerTrack && tr.DupCount <= 0 ? CornflowerBlue : WhiteSmoke;
        case ColAdrTag:
            return ClashColour(InClashList(session.TagClashes, tr.Tag));
        case ColActive:
            return tr.Active ? DarkSeaGreen : DarkOliveGreen;
        case ColHold:
            return Firebrick;
        default:
            return WhiteSmoke;
        }
    case Qt::TextAlignmentRole:
        if (col == ColTrackNumber || (col >= ColTimeEstimate && col <= ColHold)) return int(Qt::AlignCenter);
        return int(Qt::AlignVCenter | Qt::AlignLeft);
    case Qt::AccessibleTextRole:
        return data(index, Qt::DisplayRole);
    case SortRole:
        switch (col) {
        case ColTrackNumber:
            return t + 1;
        case ColTimeEstimate:
            return int(tr.ETA);
        case ColClipCount:
            return int(tr.Clips.size());
        case ColAdds:
            return int(tr.AddCount);
        case ColTbwCount:
            return int(tr.TBWCount);
        case ColFlagCount:
            return int(tr.FlagsCount);
        case ColInclude:
            return int(tr.Included);
        default:
            return data(index, Qt::DisplayRole).toString().toLower();
        }
    default:
        return {};
    }
}

QVariant TTrackGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= TrackColumnCount) return {};
    if (role == Qt::DisplayRole) return TrackColumnHeader(section);
    return {};
}

Qt::ItemFlags TTrackGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= session.TrackCount()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColInclude) return f | Qt::ItemIsUserCheckable;
    if (TrackCellEditable(session.TrackAt(index.row()), index.column())) f |= Qt::ItemIsEditable;
    return f;
}

bool TTrackGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= session.TrackCount()) return false;
    const int t = index.row(), col = index.column();
    if (col == ColInclude && role == Qt::CheckStateRole) {
        session.SetIncluded(t, value.toInt() == Qt::Checked);
    } else if (role == Qt::EditRole && TrackCellEditable(session.TrackAt(t), col)) {
        const QString text = value.toString();
        switch (col) {
        case ColTrackName:
            history.SetTrackCharacter(t, text);
            break;
        case ColActor:
            history.SetTrackActor(t, text);
            break;
        case ColAdrTag:
            history.SetTrackTag(t, text);
            break;
        case ColTimeEstimate:
            history.SetTrackETA(t, text);
            break;
        default:
            return false;
        }
    } else {
        return false;
    }
    RefreshTrack(t);
    Q_EMIT TrackEdited(t, col);
    return true;
}
