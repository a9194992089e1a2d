/*
 * The remote-control window builds a clip name from its text fields, two lists, five check boxes
 * and a list of reasons, and sends it to Pro Tools or fetches one back. Every control's change
 * signal calls ComposeOutput, which reads the controls into a TControlFields through Fields(),
 * renders them with ComposeControlOutput and shows the result with its length status. SetFields
 * writes a TControlFields back under the loading flag, so the output is composed once at the end.
 * Commands go through RunCommand, which runs keystroke scripts on the platform and can clear the
 * fields before and reload them from the clipboard after. Where a TPtslLink is set and LinkUsable
 * passes, renames, cue numbers and markers go over the link instead.
 */
#include "FormControl.h"

#include "ProToolsLive.h"
#include "StringUtils.h"
#include "Widgets.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

// Appends each part only when it is set, in a fixed order: the text, {note}, [F], [S], [C], [P],
// [T], the five tags, the custom reason, then the reasons in ascending number. Example: Text
// "Hello", Note "loud", Priority 3 and reason 2 ticked give "Hello{loud}[P3][R2]".
QString ComposeControlOutput(const TControlFields& f) {
    QString s = f.Text;
    if (!f.Note.isEmpty()) s += "{" + f.Note + "}";
    if (!f.Flag.isEmpty()) s += "[F" + f.Flag + "]";
    if (!f.Scene.isEmpty()) s += "[S" + f.Scene + "]";
    if (!f.CustomCue.isEmpty()) s += "[C" + f.CustomCue + "]";
    // Priority and ETA of 0 are the lists' "NONE" and "NO" entries, so they add nothing.
    if (f.Priority > 0) s += QString("[P%1]").arg(f.Priority);
    if (f.ETA > 0) s += QString("[T%1]").arg(f.ETA);
    if (f.TBW) s += "[TBW]";
    if (f.Add) s += "[ADD]";
    if (f.Extra) s += "[X]";
    if (f.Sup) s += "[SUP]";
    if (f.AP) s += "[AP]";
    if (!f.CustomReason.isEmpty()) s += "[R-" + f.CustomReason + "]";
    // Only reasons 1 to ReasonCount are written; slot 0 of Reasons is never read here.
    for (int n = 1; n <= ReasonCount; ++n)
        if (f.Reasons[n]) s += QString("[R%1]").arg(n);
    return s;
}

// The full-stop test comes first, so a name that is both too long and ends in "." shows only the
// full-stop message, while the label's colour still comes from CharCountTooLong.
QString CharCountText(const QString& output) {
    if (output.endsWith(u'.')) return "Illegal \".\" at end of text";
    // The count is QString::size, so it counts UTF-16 code units, not visible characters.
    return QString::asprintf("Output text : %d of max %d chars", int(output.size()), MaxClipNameLength);
}

// A name of exactly MaxClipNameLength characters still passes.
bool CharCountTooLong(const QString& output) {
    return output.size() > MaxClipNameLength;
}

// Lets ParseClipMarkup split the name into its parts and takes the text that parse leaves in Name
// as the plain text.
TControlFields FieldsFromClipName(const QString& name) {
    TClipData clip;
    clip.Name = name;
    ParseClipMarkup(clip);
    TControlFields f;
    f.Text = clip.Name;
    f.Note = clip.Note;
    f.Flag = clip.Flag;
    f.Scene = clip.Scene;
    f.CustomCue = clip.CustomCue;
    f.CustomReason = clip.CustomReason;
    f.TBW = clip.TBW;
    f.Add = clip.Add;
    f.Extra = clip.Extra;
    f.Sup = clip.Sup;
    f.AP = clip.AP;
    f.Reasons = clip.Reasons;
    // Cleared because the form has no list item for slot 0; Fields and SetFields only cover 1 to
    // ReasonCount.
    f.Reasons[0] = false;
    // Values the lists cannot show fall back to their first entry: the priority list holds indexes
    // 0 to 9 and the ETA list 0 to 15. Example: an ETA of 20 becomes 0, shown as "NO".
    f.Priority = (clip.Priority >= 0 && clip.Priority <= 9) ? clip.Priority : 0;
    f.ETA = (clip.ETA >= 1 && clip.ETA <= 15) ? clip.ETA : 0;
    return f;
}

namespace {
// The twenty reasons in two columns of ten, each column half the list wide.
class TReasonsList : public QListWidget {
  protected:
    // Fits the reasons into two columns. The cell is half the viewport wide less a pixel. Its
    // height is the larger of the font height plus 4 and the viewport height over ReasonCount / 2
    // rows. Example: with a 301 by 300 viewport and ReasonCount 20, cells are 150 wide and at
    // least 30 high.
    void resizeEvent(QResizeEvent* event) override {
        QListWidget::resizeEvent(event);
        const QSize room = viewport()->size();
        const int rowHeight = std::max(fontMetrics().height() + 4, room.height() / (ReasonCount / 2));
        // A pixel to spare, or the flow wraps into a third column.
        setGridSize(QSize((room.width() - 1) / 2, rowHeight));
    }
};
} // namespace

// Builds and lays out the controls, wires their change signals to ComposeOutput, and ends by
// naming the reasons and composing the first output. Both need the list items created below.
TControlForm::TControlForm(TPTSessionData& model, IRemotePlatform& platform, QWidget* parent)
    : QWidget(parent, Qt::Tool), model(model), platform(platform) {
    NameWindow(this, "ControlForm", "Pro Tools Control");
    setFixedSize(857, 452);
    setAttribute(Qt::WA_StyledBackground);

    adrtext = Named(new QPlainTextEdit, "adrtext", "ADR Text");
    adrtext->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    adrtext->setTabChangesFocus(true); // a clip name holds no tab
    adrnoteedit = Named(new QLineEdit, "adrnoteedit", "Note");
    adrflagedit = Named(new QLineEdit, "adrflagedit", "Flag");
    adrsceneedit = Named(new QLineEdit, "adrsceneedit", "Scene");
    adrcustomcuenumberedit = Named(new QLineEdit, "adrcustomcuenumberedit", "Custom Cue Number");
    prioritycombobox = Named(new QComboBox, "prioritycombobox", "Priority");
    // Item order makes the index equal the value: index 0 is "NONE" and index n is priority n.
    // Fields and SetFields use the index directly.
    prioritycombobox->addItem("NONE");
    for (int i = 1; i <= 9; ++i)
        prioritycombobox->addItem(QString::number(i));
    etaoverridecombobox = Named(new QComboBox, "etaoverridecombobox", "ETA Override");
    // Index 0 is "NO" and index n is an ETA of n, up to 15.
    etaoverridecombobox->addItem("NO");
    for (int i = 1; i <= 15; ++i)
        etaoverridecombobox->addItem(QString::number(i));
    auto box = [](const char* name, const QString& text) { return Named(new QCheckBox(text), name, text); };
    tbwcheckbox = box("tbwcheckbox", "TBW (To Be Written line)");
    addlinecheckbox = box("addlinecheckbox", "ADD (Additional line)");
    extracuecheckbox = box("extracuecheckbox", "Extra / Insert cue");
    suppcuecheckbox = box("suppcuecheckbox", "SUPplementary Cue");
    appendcuecheckbox = box("appendcuecheckbox", "APPend cue");
    customreason = Named(new QLineEdit, "customreason", "Custom reason (unique clip by clip reason)");
    ReasonsListbox = Named(new TReasonsList, "ReasonsListbox", "Reasons (edit reasons in Prefs)");
    // Two columns: items flow top to bottom and wrap into the next column.
    ReasonsListbox->setFlow(QListView::TopToBottom);
    ReasonsListbox->setWrapping(true);
    ReasonsListbox->setResizeMode(QListView::Adjust);
    ReasonsListbox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TabLeavesView(ReasonsListbox);
    // Item n-1 holds reason n. The items start unchecked and without text; RefreshReasonNames
    // gives them their names.
    for (int n = 1; n <= ReasonCount; ++n) {
        auto* item = new QListWidgetItem(ReasonsListbox);
        // Checkable and enabled, but not selectable.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Unchecked);
    }
    adroutedit = Named(new QPlainTextEdit, "adroutedit", "Output");
    adroutedit->setReadOnly(true);
    adroutedit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    adroutedit->setTabChangesFocus(true);
    // Capped so the output box does not take room from the fields above it.
    adroutedit->setMaximumHeight(64);
    charcountlabel = ValueLabel(new QLabel, "charcountlabel", "Character count");
    charcountlabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    protoolsstatuslabel = ValueLabel(new QLabel, "protoolsstatuslabel", "Pro Tools status");
    protoolsstatuslabel->setStyleSheet(QStringLiteral("color: #FF8080; font-weight: bold;"));
    linklabel = ValueLabel(new QLabel(QStringLiteral("Keystrokes")), "linklabel", "Link to Pro Tools");

    // Fields on the left, reasons on the right, output and buttons below.
    auto* fields = new QGridLayout;
    fields->addWidget(Caption("ADR Text", adrtext), 0, 0, 1, 4);
    fields->addWidget(adrtext, 1, 0, 1, 4);
    fields->addWidget(Caption("Note", adrnoteedit), 2, 0, 1, 2);
    fields->addWidget(Caption("Flag", adrflagedit), 2, 2);
    fields->addWidget(Caption("Scene", adrsceneedit), 2, 3);
    fields->addWidget(adrnoteedit, 3, 0, 1, 2);
    fields->addWidget(adrflagedit, 3, 2);
    fields->addWidget(adrsceneedit, 3, 3);
    fields->addWidget(Caption("Custom Cue Number", adrcustomcuenumberedit), 4, 0);
    fields->addWidget(Caption("Priority", prioritycombobox), 4, 1);
    fields->addWidget(Caption("ETA Override", etaoverridecombobox), 4, 2);
    fields->addWidget(adrcustomcuenumberedit, 5, 0);
    fields->addWidget(prioritycombobox, 5, 1);
    fields->addWidget(etaoverridecombobox, 5, 2);
    fields->addWidget(tbwcheckbox, 6, 0, 1, 2);
    fields->addWidget(addlinecheckbox, 6, 2, 1, 2);
    fields->addWidget(extracuecheckbox, 7, 0, 1, 2);
    fields->addWidget(suppcuecheckbox, 7, 2, 1, 2);
    fields->addWidget(appendcuecheckbox, 8, 0, 1, 2);
    fields->addWidget(Caption("Custom reason (unique clip by clip reason)", customreason), 9, 0, 1, 4);
    fields->addWidget(customreason, 10, 0, 1, 4);

    auto* reasons = new QVBoxLayout;
    reasons->addWidget(Caption("Reasons (edit reasons in Prefs)", ReasonsListbox));
    reasons->addWidget(ReasonsListbox);

    auto* top = new QHBoxLayout;
    top->addLayout(fields, 1);
    top->addLayout(reasons, 1);

    auto* clearRow = new QHBoxLayout;
    auto* clearAll = AddButton("ClearAllButton", "Clear ALL Fields", "buttonstyle");
    auto* clearText = AddButton("ClearTextButton", "Clear Text", "buttonstyle");
    auto* clearTicks = AddButton("ClearTicksButton", "Clear Ticks", "buttonstyle");
    auto* group = AddButton("CreateRegionGroupButton", "CREATE region group", "buttonstyleorange");
    clearRow->addWidget(clearAll);
    clearRow->addWidget(clearText);
    clearRow->addWidget(clearTicks);
    clearRow->addStretch();
    clearRow->addWidget(protoolsstatuslabel);
    clearRow->addStretch();
    clearRow->addWidget(group);

    auto* commandRow = new QHBoxLayout;
    auto* get = AddButton("GetClipButton", "GET clip text", "buttonstylegreen");
    auto* first = AddButton("GetFirstClipButton", "[< get FIRST clip", "buttonstyle");
    auto* prev = AddButton("GetPrevClipButton", "< get PREV clip", "buttonstyle");
    auto* next = AddButton("GetNextClipButton", "get NEXT clip >", "buttonstyle");
    auto* set = AddButton("SetClipButton", "SET clip text", "buttonstylered");
    auto* setNext = AddButton("SetClipGetNextButton", "SET clip text and GET next", "buttonstylered");
    for (QPushButton* b : {get, first, prev, next, set, setNext})
        commandRow->addWidget(b);

    auto* main = new QVBoxLayout(this);
    main->addLayout(top, 1);
    main->addWidget(adroutedit);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(linklabel);
    countRow->addStretch();
    countRow->addWidget(charcountlabel);
    main->addLayout(countRow);
    main->addLayout(clearRow);
    main->addLayout(commandRow);

    // Each control's change recomposes the output. itemChanged also fires when RefreshReasonNames
    // renames items, which simply recomposes.
    connect(adrtext, &QPlainTextEdit::textChanged, this, &TControlForm::ComposeOutput);
    for (QLineEdit* e : {adrnoteedit, adrflagedit, adrsceneedit, adrcustomcuenumberedit, customreason})
        connect(e, &QLineEdit::textChanged, this, &TControlForm::ComposeOutput);
    for (QComboBox* c : {prioritycombobox, etaoverridecombobox})
        connect(c, &QComboBox::currentIndexChanged, this, &TControlForm::ComposeOutput);
    for (QCheckBox* c : {tbwcheckbox, addlinecheckbox, extracuecheckbox, suppcuecheckbox, appendcuecheckbox})
        connect(c, &QCheckBox::toggled, this, &TControlForm::ComposeOutput);
    connect(ReasonsListbox, &QListWidget::itemChanged, this, &TControlForm::ComposeOutput);

    connect(clearAll, &QPushButton::clicked, this, &TControlForm::ClearAll);
    connect(clearText, &QPushButton::clicked, this, &TControlForm::ClearText);
    connect(clearTicks, &QPushButton::clicked, this, &TControlForm::ClearTicks);
    // The fetch buttons empty the fields first. When the scripts succeed, they then fill the
    // fields from the clipboard's text.
    connect(get, &QPushButton::clicked, this,
            [this] { RunCommand({GetClipLines()}, FailedGetClipText, this, true, true); });
    connect(first, &QPushButton::clicked, this,
            [this] { RunCommand({GetFirstClipLines()}, FailedGetClipText, this, true, true); });
    connect(prev, &QPushButton::clicked, this,
            [this] { RunCommand({GetPrevClipLines()}, FailedGetClipText, this, true, true); });
    connect(next, &QPushButton::clicked, this,
            [this] { RunCommand({GetNextClipLines()}, FailedGetClipText, this, true, true); });
    connect(set, &QPushButton::clicked, this, &TControlForm::SetClipText);
    // Sends the output by keystrokes without clearing the fields first. It reloads from the
    // clipboard only when the scripts succeed, so the old fields stay if they fail.
    connect(setNext, &QPushButton::clicked, this, [this] {
        RunCommand({SetClipAndGetNextLines(TypedText(adroutedit))}, FailedSetClipText, this, false, true);
    });
    // Uses the output text as typed; the fields are neither cleared nor reloaded.
    connect(group, &QPushButton::clicked, this, [this] {
        RunCommand({CreateRegionGroupLines(TypedText(adroutedit))}, FailedRegionGroupText, this);
    });

    // Called after every widget is in the layouts, so that tab order follows them.
    SetTabOrderByLayout(this);

    RefreshReasonNames();
    ComposeOutput();
}

// Records the style name as the "stylename" property, and turns auto-default off.
QPushButton* TControlForm::AddButton(const char* name, const QString& text, const QString& style) {
    auto* b = Named(new QPushButton(text), name, text);
    b->setProperty("stylename", style);
    b->setAutoDefault(false);
    return b;
}

void TControlForm::SetWindows(QWidget* mainWindow, QWidget* cuesWindow) {
    this->mainWindow = mainWindow;
    this->cuesWindow = cuesWindow;
}

// Priority and ETA come straight from the list indexes, which equal their values.
TControlFields TControlForm::Fields() const {
    TControlFields f;
    f.Text = TypedText(adrtext);
    f.Note = adrnoteedit->text();
    f.Flag = adrflagedit->text();
    f.Scene = adrsceneedit->text();
    f.CustomCue = adrcustomcuenumberedit->text();
    f.CustomReason = customreason->text();
    f.Priority = prioritycombobox->currentIndex();
    f.ETA = etaoverridecombobox->currentIndex();
    f.TBW = tbwcheckbox->isChecked();
    f.Add = addlinecheckbox->isChecked();
    f.Extra = extracuecheckbox->isChecked();
    f.Sup = suppcuecheckbox->isChecked();
    f.AP = appendcuecheckbox->isChecked();
    for (int n = 1; n <= ReasonCount; ++n)
        f.Reasons[n] = ReasonsListbox->item(n - 1)->checkState() == Qt::Checked;
    return f;
}

// Each setter below fires a change signal. ComposeOutput returns at once while loading is set, so
// the output is built once after all controls hold the new values.
void TControlForm::SetFields(const TControlFields& f) {
    // One composition at the end instead of one per control.
    loading = true;
    adrtext->setPlainText(f.Text);
    adrnoteedit->setText(f.Note);
    adrflagedit->setText(f.Flag);
    adrsceneedit->setText(f.Scene);
    adrcustomcuenumberedit->setText(f.CustomCue);
    customreason->setText(f.CustomReason);
    prioritycombobox->setCurrentIndex(f.Priority);
    etaoverridecombobox->setCurrentIndex(f.ETA);
    tbwcheckbox->setChecked(f.TBW);
    addlinecheckbox->setChecked(f.Add);
    extracuecheckbox->setChecked(f.Extra);
    suppcuecheckbox->setChecked(f.Sup);
    appendcuecheckbox->setChecked(f.AP);
    for (int n = 1; n <= ReasonCount; ++n)
        ReasonsListbox->item(n - 1)->setCheckState(f.Reasons[n] ? Qt::Checked : Qt::Unchecked);
    loading = false;
    ComposeOutput();
}

void TControlForm::ComposeOutput() {
    if (loading) return;
    const QString out = ComposeControlOutput(Fields());
    adroutedit->setPlainText(out);
    charcountlabel->setText(CharCountText(out));
    // Red once the name is longer than MaxClipNameLength, otherwise white.
    charcountlabel->setStyleSheet(CharCountTooLong(out) ? "color: red;" : "color: white;");
}

// Empties the six text fields and keeps the lists, tags and reasons.
void TControlForm::ClearText() {
    TControlFields f = Fields();
    f.Text = f.Note = f.Flag = f.Scene = f.CustomCue = f.CustomReason = QString();
    SetFields(f);
}

// Takes the lists' and reasons' defaults from a default-constructed TControlFields (0 and all
// unticked), clears the five tags, and keeps the text fields.
void TControlForm::ClearTicks() {
    TControlFields f = Fields();
    const TControlFields cleared;
    f.Priority = cleared.Priority;
    f.ETA = cleared.ETA;
    f.TBW = f.Add = f.Extra = f.Sup = f.AP = false;
    f.Reasons = cleared.Reasons;
    SetFields(f);
}

// Resets every field to the TControlFields defaults and puts the cursor back in the text.
void TControlForm::ClearAll() {
    SetFields(TControlFields());
    adrtext->setFocus();
}

void TControlForm::RefreshReasonNames() {
    for (int n = 1; n <= ReasonCount; ++n) {
        QListWidgetItem* item = ReasonsListbox->item(n - 1);
        // Each item reads "[R<n>] <name>", the name coming from the session model.
        item->setText(QString("[R%1] %2").arg(n).arg(model.GetReasonText(n)));
        item->setToolTip(item->text()); // a long name is cut in its column
    }
}

// Without clipboard text, the fields and fetchedClipName are left as they are. Otherwise the text
// is kept as the clip a later link rename must find.
void TControlForm::LoadFieldsFromClipboard() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return;
    fetchedClipName = QGuiApplication::clipboard()->text();
    SetFields(FieldsFromClipName(fetchedClipName));
}

// If Begin fails, nothing runs, nothing is cleared and no window is raised, but the runner's
// status is still shown. Loading needs Run to succeed. The windows are raised after any run that
// began, whether or not it succeeded.
void TControlForm::RunCommand(const QList<QStringList>& steps, const char* failureText, QWidget* front,
                              bool clearFirst, bool load) {
    TRemoteRunner runner(platform);
    protoolsstatuslabel->clear();
    if (runner.Begin()) {
        // A fetch empties the fields first, so a clipboard without text leaves them empty.
        if (clearFirst) ClearAll();
        if (runner.Run(steps, failureText) && load) LoadFieldsFromClipboard();
        BringToFront(front);
    }
    protoolsstatuslabel->setText(runner.Status);
}

void TControlForm::SetLink(TPtslLink* link) {
    this->link = link;
}

bool TControlForm::LinkUsable(int year, int minor) {
    // Connects only when not connected already. The label names the Pro Tools version whenever the
    // link is up, even when that version is too old and false is returned.
    const bool up = link && (link->Connected() || link->Connect());
    linklabel->setText(up ? QStringLiteral("Scripting link: Pro Tools ") + link->Version.Text()
                          : QStringLiteral("Keystrokes"));
    return up && link->Version.AtLeast(year, minor);
}

// Falls back to keystrokes when no clip name was fetched, and then LinkUsable is not called. It
// also falls back when the link is not usable at 2023.3.
void TControlForm::SetClipText() {
    const QString output = TypedText(adroutedit);
    // Over the link the clip is found by the name it had when it was fetched.
    if (fetchedClipName.isEmpty() || !LinkUsable(2023, 3)) {
        RunCommand({SetClipLines(output)}, FailedSetClipText, this);
        return;
    }
    QString status;
    // Named as the keystrokes type it: without leading and trailing full stops.
    if (RenameClipsOverLink(*link, {{fetchedClipName, TrimDots(output)}}, status))
        fetchedClipName = TrimDots(output);
    protoolsstatuslabel->setText(status);
}

void TControlForm::WriteCueNumbers(int track) {
    // No keystrokes can do this: without the link it fails, saying why.
    QString status = QStringLiteral("Failed To Set Clip Text: ") + QString::fromLatin1(PtslNotRunningText);
    if (link) {
        // Called only to connect and update the link label; its result is not checked here.
        LinkUsable(2023, 3);
        WriteCueNumbersOverLink(*link, model, track, status);
    }
    protoolsstatuslabel->setText(status);
}

void TControlForm::CreateMarkers(const QList<TMarkerData>& markers) {
    // Markers need the link at 2023.6. Otherwise each marker becomes one keystroke step in a
    // single run.
    if (LinkUsable(2023, 6)) {
        QString status;
        CreateMarkersOverLink(*link, markers, status);
        protoolsstatuslabel->setText(status);
        return;
    }
    QList<QStringList> steps;
    for (const TMarkerData& m : markers)
        steps.append(MarkerLines(m));
    RunCommand(steps, FailedMarkerText, this);
}

// One keystroke step per region, run in the order given.
void TControlForm::CreateADRRegionGroups(const QList<TRegionData>& regions) {
    QList<QStringList> steps;
    for (const TRegionData& r : regions)
        steps.append(RegionGroupLines(r));
    RunCommand(steps, FailedRegionGroupText, this);
}

void TControlForm::LocateToTC(const QString& tc) {
    // Brings the cues window back, the window these locates come from.
    RunCommand({LocateLines(tc)}, FailedLocateText, cuesWindow);
}

void TControlForm::PlayRange(const QString& inTC, const QString& outTC) {
    RunCommand({PlayRangeLines(inTC, outTC)}, FailedPlayText, this);
}

// The main window is raised first and the given window last, so the given window ends on top.
void TControlForm::BringToFront(QWidget* last) {
    // Pro Tools took the focus; hidden windows stay hidden.
    for (QWidget* w : {mainWindow, last}) {
        if (w && w->isVisible()) {
            w->raise();
            w->activateWindow();
        }
    }
}
