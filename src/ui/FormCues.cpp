/*
 * The cues window lists the clips of one session track in a grid, with edits for the track's
 * character, actor and ADR tag above it. TCuesModel caches the row count when its track is set,
 * reads each cell from the session model and sends every edit through TEditHistory. TCuesForm
 * switches tracks with ShowTrack, fills its header with FillHeader, and refreshes rows, the cue
 * column and the header from history signals and the session model's callbacks. The Updating flag
 * keeps header text set by code from being committed back as an edit. Locate and play requests go
 * to the TControlForm.
 */
#include "FormCues.h"

#include "ChoiceDelegate.h"
#include "EditHistory.h"
#include "FormControl.h"
#include "StringUtils.h"
#include "Widgets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Both tables are indexed by column, in the order of the column constants. Their CuesColumnCount
// entries must stay in step with those constants.
const char* const ColumnHeaders[CuesColumnCount] = {"Cue", "In TC", "Out TC", "Text",  "Note",
                                                    "ADD", "TBW",   "Flag",   "Scene", "Priority"};
const char* const ColumnNames[CuesColumnCount] = {"cue", "inTC", "outTC",   "adrtext", "adrnote",
                                                  "add", "tbw",  "adrflag", "scene",   "priority"};
// Starting widths in pixels. The timecode columns may grow with the font, and the Text column
// stretches.
const int ColumnWidths[CuesColumnCount] = {116, 82, 82, 176, 75, 50, 50, 65, 68, 68};

} // namespace

TCuesModel::TCuesModel(TPTSessionData& model, TEditHistory& history, QObject* parent)
    : QAbstractTableModel(parent), model(model), history(history) {}

// The row count is read once here. A track that is not valid, such as -1, gives an empty grid, and
// a change in the clip count needs another SetTrack.
void TCuesModel::SetTrack(int32_t t) {
    beginResetModel();
    track = t;
    rows = TrackValid() ? model.ClipCount(t) : 0;
    endResetModel();
}

void TCuesModel::RefreshColumn(int column) {
    // With no rows, nothing is emitted, since index(-1, column) would not be a valid index.
    if (rows > 0) Q_EMIT dataChanged(index(0, column), index(rows - 1, column));
}

void TCuesModel::RefreshRow(int row) {
    if (row >= 0 && row < rows) Q_EMIT dataChanged(index(row, 0), index(row, CuesColumnCount - 1));
}

int TCuesModel::rowCount(const QModelIndex& parent) const {
    // A flat table: no index has child rows.
    return parent.isValid() ? 0 : rows;
}

int TCuesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CuesColumnCount;
}

QVariant TCuesModel::data(const QModelIndex& index, int role) const {
    // Returns nothing when the track is not valid or the row lies beyond the cached count.
    if (!index.isValid() || index.row() >= rows || !TrackValid()) return {};
    const TClipData& clip = model.ClipAt(track, index.row());
    const int col = index.column();
    // Only ADD and TBW carry check marks; they have no text.
    if (role == Qt::CheckStateRole) {
        if (col == ColAdd) return clip.Add ? Qt::Checked : Qt::Unchecked;
        if (col == ColTBW) return clip.TBW ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::TextAlignmentRole) {
        if (col == ColInTC || col == ColOutTC) return int(Qt::AlignCenter);
        return {};
    }
    // Display and edit share one value, so an editor opens on the text the cell shows.
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (col) {
    case ColCue:
        return clip.CueNumber;
    case ColInTC:
        return clip.StartTC.Text();
    case ColOutTC:
        return clip.EndTC.Text();
    case ColText:
        return clip.Name;
    case ColNote:
        return clip.Note;
    case ColFlag:
        return clip.Flag;
    case ColScene:
        return clip.Scene;
    case ColPriority:
        // A priority below 1 shows as blank. Example: 3 shows "3", 0 shows "".
        return clip.Priority >= 1 ? QString::number(clip.Priority) : QString();
    default:
        return {};
    }
}

QVariant TCuesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section < CuesColumnCount) {
        if (role == Qt::DisplayRole) return QString(ColumnHeaders[section]);
        // UserRole gives the column's short name, e.g. "adrtext" for Text.
        if (role == Qt::UserRole) return QString(ColumnNames[section]); // the column's name
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Text, Note, Flag and Priority can be edited and ADD and TBW can be ticked. Cue, timecodes and
// Scene are read-only here.
Qt::ItemFlags TCuesModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    switch (index.column()) {
    case ColText:
    case ColNote:
    case ColFlag:
    case ColPriority:
        return f | Qt::ItemIsEditable;
    case ColAdd:
    case ColTBW:
        return f | Qt::ItemIsUserCheckable;
    default:
        return f;
    }
}

bool TCuesModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Commits for a row that no longer exists, or with no track shown, are dropped.
    if (!index.isValid() || !TrackValid() || index.row() >= rows || index.row() >= model.ClipCount(track))
        return false;
    const int32_t c = index.row();
    const int col = index.column();
    if (role == Qt::CheckStateRole && (col == ColAdd || col == ColTBW)) {
        // Ticked only when the value equals Qt::Checked; any other state counts as off.
        const bool on = value.toInt() == Qt::Checked;
        if (col == ColAdd)
            history.SetClipAdd(track, c, on);
        else
            history.SetClipTBW(track, c, on);
    } else if (role == Qt::EditRole) {
        const QString text = value.toString();
        switch (col) {
        case ColText:
            history.SetClipName(track, c, text);
            break;
        case ColNote:
            history.SetClipNote(track, c, text);
            break;
        case ColFlag:
            history.SetClipFlag(track, c, text);
            break;
        case ColPriority:
            // 0 is the fallback value passed to StrToInt16Def, for the empty choice among others.
            history.SetClipPriority(track, c, StrToInt16Def(text, 0));
            break;
        default:
            return false;
        }
    } else {
        return false;
    }
    // Repaints the whole edited row after the history has applied the change.
    RefreshRow(c);
    return true;
}

TCuesForm::TCuesForm(TPTSessionData& model, TEditHistory& history, ICuesHost& host, TControlForm& remote,
                     QWidget* parent)
    : QWidget(parent, Qt::Tool), model(model), history(history), host(host), remote(remote),
      cues(model, history) {
    NameWindow(this, "CuesForm", "Cues / Clips");
    setMinimumSize(740, 250);
    resize(850, 416);
    setAttribute(Qt::WA_StyledBackground);

    auto edit = [](const QString& name, const QString& accessible) {
        auto* e = new QLineEdit;
        e->setObjectName(name);
        e->setAccessibleName(accessible);
        // Header entries are limited to 256 characters.
        e->setMaxLength(256);
        return e;
    };
    characteredit = edit("characteredit", "Character / Track:");
    actoredit = edit("actoredit", "Actor:");
    ADRTagcodeedit = edit("ADRTagcodeedit", "ADR Tag:");
    clipcountlabel = ValueLabel(new QLabel, "clipcountlabel", "Clip Count");
    auto button = [](const QString& name, const QString& text) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setAccessibleName(text);
        b->setAutoDefault(false);
        return b;
    };
    prevtrackbutton = button("prevtrackbutton", "<");
    nexttrackbutton = button("nexttrackbutton", ">");
    LocateToClipButton =
        button("LocateToClipButton", "Locate Pro Tools to Cue IN (Or double-click IN/OUT TC)");
    PlayClipButton = button("PlayClipButton", "Play Cue in Pro Tools");

    ClipsGrid = new TGridView;
    ClipsGrid->setObjectName("ClipsGrid");
    ClipsGrid->setAccessibleName("Cues");
    ClipsGrid->setModel(&cues);
    ClipsGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    ClipsGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    ClipsGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    // Closing the priority list commits the choice at once.
    ClipsGrid->setItemDelegateForColumn(ColPriority,
                                        new TChoiceDelegate(TChoiceDelegate::EmptyAndNumbers(9),
                                                            "priorityeditor", "Priority", true, ClipsGrid));
    ClipsGrid->verticalHeader()->hide();
    ClipsGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ClipsGrid->horizontalHeader()->setMinimumSectionSize(40);
    ClipsGrid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: #4682B4; color: white; }"));
    SetFontPoints(ClipsGrid, 12.5);
    // Row height follows the 12.5-point font, plus 6 pixels.
    ClipsGrid->verticalHeader()->setDefaultSectionSize(ClipsGrid->fontMetrics().height() + 6);
    // A timecode stays whole in fonts wider than the one the widths were chosen for.
    const int tcWidth = ClipsGrid->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00:00")) + 12;
    for (int c = 0; c < CuesColumnCount; ++c)
        ClipsGrid->setColumnWidth(c, (c == ColInTC || c == ColOutTC) ? std::max(ColumnWidths[c], tcWidth)
                                                                     : ColumnWidths[c]);
    ClipsGrid->horizontalHeader()->setStretchLastSection(false);
    // The text takes the room the other columns leave, so every column fits the window's width.
    ClipsGrid->horizontalHeader()->setSectionResizeMode(ColText, QHeaderView::Stretch);

    auto* header = new QGridLayout;
    header->addWidget(Caption("Character / Track:", characteredit), 0, 0);
    header->addWidget(characteredit, 0, 1);
    header->addWidget(Caption("Actor:", actoredit), 0, 2);
    header->addWidget(actoredit, 0, 3);
    header->addWidget(prevtrackbutton, 0, 4);
    header->addWidget(nexttrackbutton, 0, 5);
    header->addWidget(Caption("ADR Tag:", ADRTagcodeedit), 1, 0);
    header->addWidget(ADRTagcodeedit, 1, 1);
    header->addWidget(Caption("Clip Count:", clipcountlabel), 1, 2);
    header->addWidget(clipcountlabel, 1, 3);
    header->setColumnStretch(1, 1);
    header->setColumnStretch(3, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LocateToClipButton);
    buttons->addWidget(PlayClipButton);
    buttons->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(ClipsGrid, 1);
    layout->addLayout(buttons);

    connect(characteredit, &QLineEdit::editingFinished, this, &TCuesForm::CommitCharacter);
    connect(actoredit, &QLineEdit::editingFinished, this, &TCuesForm::CommitActor);
    connect(ADRTagcodeedit, &QLineEdit::editingFinished, this, &TCuesForm::CommitTag);
    // The arrows only ask the host to move its track selection.
    connect(prevtrackbutton, &QPushButton::clicked, this, [this] { this->host.MoveTrackSelection(-1); });
    connect(nexttrackbutton, &QPushButton::clicked, this, [this] { this->host.MoveTrackSelection(1); });
    connect(LocateToClipButton, &QPushButton::clicked, this, [this] {
        // Nothing happens when no clip is selected.
        if (const int c = SelectedClip(); c >= 0)
            this->remote.LocateToTC(this->model.StartTC(ShownTrack(), c));
    });
    connect(PlayClipButton, &QPushButton::clicked, this, [this] {
        if (const int c = SelectedClip(); c >= 0)
            this->remote.PlayRange(this->model.StartTC(ShownTrack(), c), this->model.EndTC(ShownTrack(), c));
    });
    connect(ClipsGrid, &QTableView::doubleClicked, this, &TCuesForm::DoubleClicked);

    // Edits made in the main window are copied into the header. A character change refreshes cue
    // numbers only on a track that is not an ADR track; a tag change always does.
    model.OnMainCharacterEdited = [this](const QString& text) {
        characteredit->setText(text);
        if (TrackValid() && !this->model.IsADRTrack(ShownTrack())) RefreshCueNumbers();
    };
    model.OnMainActorEdited = [this](const QString& text) { actoredit->setText(text); };
    model.OnMainTagEdited = [this](const QString& text) {
        ADRTagcodeedit->setText(text);
        RefreshCueNumbers();
    };
    model.OnUpdateCueNumbers = [this] { RefreshCueNumbers(); };
    // Changes to tracks other than the one shown are ignored.
    connect(&history, &TEditHistory::ClipChanged, this, [this](int t, int c) {
        if (t == ShownTrack()) cues.RefreshRow(c);
    });
    connect(&history, &TEditHistory::TrackChanged, this, [this](int t) {
        if (t == ShownTrack()) RefreshCueNumbers();
    });
    // Resets the grid so its row count is read again, then refills the header; with no valid track
    // nothing happens.
    connect(&history, &TEditHistory::SessionChanged, this, [this] {
        if (!TrackValid()) return;
        cues.SetTrack(ShownTrack());
        FillHeader();
    });

    SetTabOrderByLayout(this);

    // The header and both arrows stay disabled until ShowTrack is given a valid track.
    SetHeaderEnabled(false);
    prevtrackbutton->setEnabled(false);
    nexttrackbutton->setEnabled(false);
}

TCuesForm::~TCuesForm() {
    // Commits any open cell editor while the grid model still exists.
    EndEdit();
    // The model outlives the window; and the edits, losing focus as the window goes, must not
    // commit into a grid model that is already gone.
    model.OnMainCharacterEdited = nullptr;
    model.OnMainActorEdited = nullptr;
    model.OnMainTagEdited = nullptr;
    model.OnUpdateCueNumbers = nullptr;
    for (QLineEdit* e : {characteredit, actoredit, ADRTagcodeedit})
        e->disconnect(this);
}

// Only acts when an editor is open on the current cell. It asks that cell's delegate to commit and
// then close it, in that order, so the typed value is not lost.
void TCuesForm::EndEdit() {
    const QModelIndex current = ClipsGrid->currentIndex();
    if (QWidget* editor = ClipsGrid->indexWidget(current)) {
        QAbstractItemDelegate* delegate = ClipsGrid->itemDelegateForIndex(current);
        Q_EMIT delegate->commitData(editor);
        Q_EMIT delegate->closeEditor(editor);
    }
}

void TCuesForm::SetHeaderEnabled(bool enabled) {
    for (QWidget* w : {static_cast<QWidget*>(characteredit), static_cast<QWidget*>(actoredit),
                       static_cast<QWidget*>(ADRTagcodeedit), static_cast<QWidget*>(LocateToClipButton),
                       static_cast<QWidget*>(PlayClipButton)})
        w->setEnabled(enabled);
}

void TCuesForm::ShowTrack(int32_t track, int32_t row) {
    // The same track and row again does nothing. The arrows are enabled from the track count
    // before any other work.
    if (track == ShownTrack() && row == shownRow) return;
    const int32_t count = model.TrackCount();
    prevtrackbutton->setEnabled(count > 0 && track > 0);
    nexttrackbutton->setEnabled(count > 0 && track < count - 1);

    // An edit in progress belongs to the track shown so far.
    EndEdit();

    // An index outside the session empties the grid and the header. Updating stays set meanwhile,
    // so the commit slots ignore the cleared edits.
    if (track < 0 || track >= count) {
        Updating = true;
        cues.SetTrack(-1);
        SetHeaderEnabled(false);
        characteredit->clear();
        actoredit->clear();
        ADRTagcodeedit->clear();
        clipcountlabel->clear();
        Updating = false;
        return;
    }
    shownRow = row;
    // Painting is held off while the model resets and the header fills, then turned back on.
    ClipsGrid->setUpdatesEnabled(false);
    cues.SetTrack(track);
    // The header and the locate and play buttons are enabled only when the track has clips.
    SetHeaderEnabled(cues.rowCount() > 0);
    FillHeader();
    ClipsGrid->setUpdatesEnabled(true);
}

void TCuesForm::ResetTrack() {
    shownRow = -1;
    cues.SetTrack(-1);
}

// Updating keeps the commit slots from writing these values back into the history.
void TCuesForm::FillHeader() {
    if (!TrackValid()) return;
    Updating = true;
    const int32_t t = ShownTrack();
    characteredit->setText(model.Character(t));
    actoredit->setText(model.Actor(t));
    clipcountlabel->setText(QString::number(model.ClipCount(t)));
    ADRTagcodeedit->setText(model.Tag(t));
    Updating = false;
}

void TCuesForm::RefreshCueNumbers() {
    if (!TrackValid()) return;
    cues.RefreshColumn(ColCue);
    FillHeader();
}

// Rows outside the grid are ignored.
void TCuesForm::SelectClip(int clip) {
    if (!TrackValid() || clip < 0 || clip >= cues.rowCount()) return;
    ClipsGrid->selectRow(clip);
    ClipsGrid->scrollTo(cues.index(clip, 0));
    // Where the keyboard continues once the window is active.
    ClipsGrid->setFocus();
}

// Returns the first selected row, or -1 when there is no track, no clip or no selection.
int TCuesForm::SelectedClip() const {
    if (!TrackValid() || cues.rowCount() == 0) return -1;
    const QModelIndexList rows = ClipsGrid->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TCuesForm::CommitCharacter() {
    // Skipped while the header is being filled by code.
    if (Updating || !TrackValid()) return;
    const int32_t t = ShownTrack();
    history.SetCuesTrackCharacter(t, characteredit->text());
    // Only a track that is not an ADR track has its cue numbers refreshed after a character
    // change.
    if (!model.IsADRTrack(t)) RefreshCueNumbers();
}

void TCuesForm::CommitActor() {
    if (Updating || !TrackValid()) return;
    history.SetCuesTrackActor(ShownTrack(), actoredit->text());
}

void TCuesForm::CommitTag() {
    if (Updating || !TrackValid()) return;
    history.SetCuesTrackTag(ShownTrack(), ADRTagcodeedit->text());
    // A tag change always refreshes the cue column and the header.
    RefreshCueNumbers();
}

void TCuesForm::DoubleClicked(const QModelIndex& index) {
    if (!TrackValid() || cues.rowCount() == 0 || !index.isValid()) return;
    const int32_t t = ShownTrack();
    // Cue and In TC locate to the clip's start and Out TC to its end. Other columns do nothing
    // here.
    if (index.column() == ColCue || index.column() == ColInTC)
        remote.LocateToTC(model.StartTC(t, index.row()));
    else if (index.column() == ColOutTC)
        remote.LocateToTC(model.EndTC(t, index.row()));
}
