/*
 * Builds the modal preferences dialog as eight tabs and keeps each preference-backed control in
 * sync with the preferences store. Each tab-building method creates its widgets and, through Bind
 * or its own lambdas, appends a pair of closures to bindings: one loads the control from its
 * preference, the other saves the control back. LoadPreferences runs every load closure after all
 * tabs exist, and also handles the reason edits, branding image and time edits that sit outside
 * the bindings. SavePreferences runs every save closure, writing only values that differ, and
 * copies the reason texts into the session. done saves whenever the dialog closes, then fires the
 * reasons callback and renumbers cues if those controls were edited.
 */
#include "FormPreferences.h"

#include "OrnPrefs.h"
#include "PTSession.h"
#include "UiRules.h"
#include "Widgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {
// The hint defaults to empty, so checkboxes built without one get no tooltip.
QCheckBox* Check(QWidget* parent, const char* name, const QString& text, const QString& hint = {}) {
    auto* c = Named(new QCheckBox(text, parent), name);
    c->setToolTip(hint);
    return c;
}

QComboBox* Combo(QWidget* parent, const char* name, const QStringList& items, const QString& caption = {}) {
    // When no caption is given, the first item doubles as the caption; pdfpapersizecombobox, for
    // example, is captioned "PDF size - US Letter".
    auto* c = Named(new QComboBox(parent), name, caption.isEmpty() ? items.value(0) : caption);
    c->addItems(items);
    return c;
}

QSpinBox* Number(QWidget* parent, const char* name, int min, int max, const QString& caption) {
    auto* s = Named(new QSpinBox(parent), name, caption);
    // QSpinBox clamps its value into this range, so the range must be set before a binding loads a
    // value into it.
    s->setRange(min, max);
    return s;
}

using TBindings = QList<std::pair<std::function<void()>, std::function<void()>>>;

// Every write syncs the store, so only changed values are written.
template <class P, class V> void SaveIfChanged(const P& pref, const V& value) {
    // P's Value() must be comparable with V. Each overload below passes the matching type: bool
    // for checkboxes, int for indexes and spin boxes, double for the double spin box, and QString
    // for text.
    if (pref.Value() != value) pref.SetValue(value);
}

// Bound by member, so each load and save reaches the preferences installed at that moment.
template <class P> using TPrefMember = P TPrefs::*;

// A checkbox maps directly onto a boolean preference in both directions.
void Bind(TBindings& b, QCheckBox* c, TPrefMember<TBoolPref> m) {
    b.append({[c, m] { c->setChecked((Prefs().*m).Value()); },
              [c, m] { SaveIfChanged(Prefs().*m, c->isChecked()); }});
}
// The stored value is the item's position, not its text, so reordering or inserting items in a
// Combo list changes what already-saved values select.
void Bind(TBindings& b, QComboBox* c, TPrefMember<TIntRangePref> m) {
    b.append({[c, m] { c->setCurrentIndex((Prefs().*m).Value()); },
              [c, m] { SaveIfChanged(Prefs().*m, c->currentIndex()); }});
}
// setValue clamps to the spin box range, so an out-of-range stored value is corrected on save. For
// example, a frame spacing of 5 loads as 8 (the range is 8 to 30), differs from the stored 5, and
// is written back as 8.
void Bind(TBindings& b, QSpinBox* s, TPrefMember<TIntRangePref> m) {
    b.append(
        {[s, m] { s->setValue((Prefs().*m).Value()); }, [s, m] { SaveIfChanged(Prefs().*m, s->value()); }});
}
void Bind(TBindings& b, QDoubleSpinBox* s, TPrefMember<TFloatRangePref> m) {
    b.append(
        {[s, m] { s->setValue((Prefs().*m).Value()); }, [s, m] { SaveIfChanged(Prefs().*m, s->value()); }});
}
// QLineEdit truncates text to its maxLength, so with a limit of 4 a stored "ABCDE" loads as "ABCD"
// and is written back as "ABCD" on save.
void Bind(TBindings& b, QLineEdit* e, TPrefMember<TStringPref> m) {
    b.append(
        {[e, m] { e->setText((Prefs().*m).Value()); }, [e, m] { SaveIfChanged(Prefs().*m, e->text()); }});
}
// Loading sets the plain text directly, while saving reads the text through TypedText rather than
// toPlainText.
void Bind(TBindings& b, QPlainTextEdit* e, TPrefMember<TStringPref> m) {
    b.append({[e, m] { e->setPlainText((Prefs().*m).Value()); },
              [e, m] { SaveIfChanged(Prefs().*m, TypedText(e)); }});
}

// Builds numbered item labels such as Counted("1 Frame", "%1 Frames", 15), giving "1 Frame", "2
// Frames" … "15 Frames" (15 items, where index 0 means one). A count below 2 still yields the
// single first label.
QStringList Counted(const QString& one, const QString& many, int count) {
    QStringList r{one};
    for (int n = 2; n <= count; ++n)
        r << many.arg(n);
    return r;
}
} // namespace

// The session reference is held so that SavePreferences and done can push reason texts and
// renumbering into it.
Tpreferencesform::Tpreferencesform(TPTSessionData& session, QWidget* owner)
    : QDialog(owner), session(session) {
    NameWindow(this, "preferencesform", QStringLiteral("Preferences"));
    // All tabs are laid out for this fixed size.
    setFixedSize(700, 540);
    setModal(true);
    // The Load Logo handler calls the file picker through this member, so reassigning the member
    // changes how the logo file is chosen.
    ChooseLogoFile = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("Load Logo"), QString(),
                                            QStringLiteral("JPEG (*.jpg);;PNG (*.png)"));
    };

    // The tab widget must exist before the Create methods run, because each one adds its page
    // through tabs.
    tabs = Named(new QTabWidget(this), "tabs", QStringLiteral("Preferences"));
    // The call order fixes both the tab order and the order in which bindings load and save.
    CreateExportTab();
    CreateImportTab();
    CreateReasonsTab();
    CreateNumberingTab();
    CreateFilteringTab();
    CreateTextTab();
    CreateMidiTab();
    CreateBrandingTab();
    okbutton = Named(new QPushButton(QStringLiteral("Ok"), this), "okbutton");
    okbutton->setDefault(true);
    // accept ends in done, which performs the save.
    connect(okbutton, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs, 1);
    layout->addWidget(okbutton, 0, Qt::AlignRight);
    // Runs after every widget exists, so that tab order follows the finished layout.
    SetTabOrderByLayout(this);

    // Must follow all Create calls, since it walks the filled bindings list and touches the
    // filtering time edits.
    LoadPreferences();
    // Loading only emits change signals for values that differ from the widgets' start state. When
    // the stored numbering values match that state (index 0, empty texts), no signal fires, so the
    // example is refreshed here explicitly.
    UpdateExample();
}

// Lays the page out as a two-column grid: a heading spanning both columns in row 0, the file-type
// checkboxes on the left, and PDF and sorting options on the right.
void Tpreferencesform::CreateExportTab() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    grid->addWidget(Caption(QStringLiteral("Select which file types are exported"), nullptr, page), 0, 0, 1,
                    2);
    const QString jsonHint =
        "Export a JSON formatted backup file of the currently loaded session with any editing "
        "included. This can be dragged/imported back into any up to date copy of Loopline";
    // The same hint text is also used as the ZIP checkbox's tooltip.
    exportjsoncheckbox = Check(page, "exportjsoncheckbox", "Export Loopline Backup File", jsonHint);
    zipsessioncheckbox = Check(page, "zipsessioncheckbox", "Make a ZIP file of the whole lot", jsonHint);
    exportpdfcheckbox =
        Check(page, "exportpdfcheckbox", "Export Master and Summary PDF files",
              "Export merged timecode order (main, TBW and Flags), merged track order (main, TBW "
              "and Flags) and summary PDF files");
    exportpdfactorcheckbox = Check(page, "exportpdfactorcheckbox", "Export PDF Actor Files",
                                   "Export individual Actor formatted PDF files into the Actor sub folder");
    exportpdfdetailedcheckbox =
        Check(page, "exportpdfdetailedcheckbox", "Export PDF Detailed Files",
              "Export individual Detailed formatted PDF files into the Detailed sub folder");
    exportpdfengineercheckbox =
        Check(page, "exportpdfengineercheckbox", "Export PDF Engineer Files",
              "Export individual Engineer formatted PDF files into the Engineer sub folder");
    exportmidifilescheckbox = Check(
        page, "exportmidifilescheckbox", "Export MIDI Files",
        "Export a MIDI marker track / count off track / streamer sysex and cue note track MIDI file into the "
        "MIDI sub folder. Various options can be set in the MIDI tab");
    exportadrexcelcheckbox =
        Check(page, "exportadrexcelcheckbox", "Export Master and Summary Excel files",
              "Export summary and ADR list Excel file containing all tracks. Various options "
              "can be set in the Text / Excel tab");
    exportadrtextcheckbox =
        Check(page, "exportadrtextcheckbox", "Export ADR format text files",
              "Export merged timecode order, merged track order and individual text files per "
              "track. Various options can be set in the Text / Excel tab");
    exportexcelcharacterscheckbox =
        Check(page, "exportexcelcharacterscheckbox", "Export ADR format Excel files",
              "Export Excel file for every character");
    exportmusictextcheckbox =
        Check(page, "exportmusictextcheckbox", "Export Music format text files",
              "Export merged timecode order and track order text files. Various options can "
              "be set in the Text / Excel / PDF tab");
    exportmusicexcelcheckbox =
        Check(page, "exportmusicexcelcheckbox", "Export Music Excel file",
              "Export a single Excel file containing all tracks (track by track). Various "
              "options can be set in the Text / Excel / PDF tab");
    exportsortedmusicexcelcheckbox = Check(
        page, "exportsortedmusicexcelcheckbox", "Export Sorted (tracks merged) Music Excel file",
        "Export a single Excel file containing all tracks merged. Various options can be set in the Text / "
        "Excel / PDF tab");
    exportedlscheckbox = Check(page, "exportedlscheckbox", "Export EDLs", "Export an EDL for each track");

    auto* left = new QVBoxLayout;
    // The braced list holds only QCheckBox pointers, so the range-for deduces an initializer_list
    // of that type.
    for (QCheckBox* c : {exportjsoncheckbox, zipsessioncheckbox, exportpdfcheckbox, exportpdfactorcheckbox,
                         exportpdfdetailedcheckbox, exportpdfengineercheckbox, exportmidifilescheckbox})
        left->addWidget(c);
    auto* adr = new QGroupBox(QStringLiteral("ADR files"), page);
    auto* adrLayout = new QVBoxLayout(adr);
    for (QCheckBox* c : {exportadrexcelcheckbox, exportadrtextcheckbox, exportexcelcharacterscheckbox})
        adrLayout->addWidget(c);
    left->addWidget(adr);
    auto* other = new QGroupBox(QStringLiteral("Other files"), page);
    auto* otherLayout = new QVBoxLayout(other);
    for (QCheckBox* c : {exportmusictextcheckbox, exportmusicexcelcheckbox, exportsortedmusicexcelcheckbox,
                         exportedlscheckbox})
        otherLayout->addWidget(c);
    left->addWidget(other);
    left->addStretch(1);

    auto* pdf = new QGroupBox(QStringLiteral("PDF export options"), page);
    auto* pdfLayout = new QVBoxLayout(pdf);
    pdfpapersizecombobox = Combo(pdf, "pdfpapersizecombobox", {"PDF size - US Letter", "PDF size - A4"});
    showouttccheckbox = Check(pdf, "showouttccheckbox", "Show OUT TC in PDFs");
    showsceneinfoinclipcheckbox = Check(pdf, "showsceneinfoinclipcheckbox", "Show Scenes in detailed PDFs");
    pdffontsizecombobox =
        Combo(pdf, "pdffontsizecombobox",
              {"Script font size - NORMAL", "Script font size - MEDIUM LARGE", "Script font size - LARGE"});
    embedpdffonts = Check(pdf, "embedpdffonts", "Embed fonts in PDF files");
    pdfalignmentcombobox =
        Combo(pdf, "pdfalignmentcombobox", {"Script alignment - Left", "Script alignment - Centred"});
    // The list mixes combo boxes and checkboxes, so the element type is named explicitly; a plain
    // braced list could not be deduced.
    for (QWidget* w :
         std::initializer_list<QWidget*>{pdfpapersizecombobox, showouttccheckbox, showsceneinfoinclipcheckbox,
                                         pdffontsizecombobox, embedpdffonts, pdfalignmentcombobox})
        pdfLayout->addWidget(w);
    auto* right = new QVBoxLayout;
    right->addWidget(pdf);
    // The stored sort is the index into these six entries; 0 means no sorting.
    tracksortcombobox =
        Combo(page, "tracksortcombobox",
              {"Don't sort Tracks", "Sort Tracks by Track Name/Character", "Sort Tracks by Actor Name",
               "Sort Tracks by Character Short Code", "Sort Tracks by ascending Clip / Cue count",
               "Sort Tracks by descending Clip / Cue count"},
              QStringLiteral("Track sorting"));
    right->addWidget(Caption(QStringLiteral("Track sorting"), tracksortcombobox, page));
    right->addWidget(tracksortcombobox);
    removesuffixescheckbox =
        Check(page, "removesuffixescheckbox", "Remove suffixes (A1..A4, LCRLsRsLfe, -01 .. -99)");
    right->addWidget(removesuffixescheckbox);
    right->addStretch(1);
    grid->addLayout(left, 1, 0);
    grid->addLayout(right, 1, 1);
    tabs->addTab(page, QStringLiteral("Export"));

    // These appends set the order in which this tab's controls load and save.
    Bind(bindings, exportjsoncheckbox, &TPrefs::ExportJSONFile);
    Bind(bindings, zipsessioncheckbox, &TPrefs::ZipSession);
    Bind(bindings, exportpdfcheckbox, &TPrefs::ExportMasterPDF);
    Bind(bindings, exportpdfactorcheckbox, &TPrefs::ExportActorPDF);
    Bind(bindings, exportpdfdetailedcheckbox, &TPrefs::ExportDetailedPDF);
    Bind(bindings, exportpdfengineercheckbox, &TPrefs::ExportEngineerPDF);
    Bind(bindings, exportmidifilescheckbox, &TPrefs::ExportMIDIFiles);
    Bind(bindings, exportadrexcelcheckbox, &TPrefs::ExportADRExcelFile);
    Bind(bindings, exportadrtextcheckbox, &TPrefs::ExportADRTextFiles);
    Bind(bindings, exportexcelcharacterscheckbox, &TPrefs::ExportIndividualExcelADR);
    Bind(bindings, exportmusictextcheckbox, &TPrefs::ExportMusicTextFiles);
    Bind(bindings, exportmusicexcelcheckbox, &TPrefs::ExportMusicExcelFile);
    Bind(bindings, exportsortedmusicexcelcheckbox, &TPrefs::ExportSortedMusicExcelFile);
    Bind(bindings, exportedlscheckbox, &TPrefs::ExportTrackEDLFile);
    Bind(bindings, showouttccheckbox, &TPrefs::ShowOutTC);
    Bind(bindings, showsceneinfoinclipcheckbox, &TPrefs::ShowSceneInclips);
    Bind(bindings, embedpdffonts, &TPrefs::PDFEmbedFonts);
    Bind(bindings, removesuffixescheckbox, &TPrefs::RemoveCommonSuffixes);
    Bind(bindings, pdfpapersizecombobox, &TPrefs::PDFPaperSize);
    Bind(bindings, pdffontsizecombobox, &TPrefs::PDFFontSize);
    Bind(bindings, pdfalignmentcombobox, &TPrefs::PDFTextAlignment);
    Bind(bindings, tracksortcombobox, &TPrefs::TrackSort);
}

// Builds the text-encoding radio group and the track-loading checkboxes.
void Tpreferencesform::CreateImportTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* encoding = new QGroupBox(QStringLiteral("Encoding options for imported text files"), page);
    auto* encodingLayout = new QVBoxLayout(encoding);
    // A QButtonGroup is exclusive by default, so checking one radio unchecks the others in the
    // group.
    auto* group = new QButtonGroup(this);
    // The lambda captures locals by reference and is only called within this method.
    const auto radio = [&](const char* name, const QString& text, TPrefMember<TBoolPref> m) {
        auto* r = Named(new QRadioButton(text, encoding), name);
        group->addButton(r);
        encodingLayout->addWidget(r);
        bindings.append({[r, m] {
                             // Loading only ever checks a radio; the exclusive group clears the
                             // rest. If several of the four flags are stored true, the last one in
                             // creation order wins. If none is true, no radio is checked.
                             if ((Prefs().*m).Value()) r->setChecked(true);
                         },
                         [r, m] { SaveIfChanged(Prefs().*m, r->isChecked()); }});
        return r;
    };
    systemradio = radio("systemradio", "System Default Text Encoding", &TPrefs::TextEncodingSystem);
    macromanradio = radio("macromanradio", "MAC Roman Text Encoding", &TPrefs::TextEncodingMac);
    windows1252radio = radio("windows1252radio", "Windows 1252 Text Encoding", &TPrefs::TextEncodingWindows);
    utf8radio = radio("utf8radio", "UTF8 Text Encoding", &TPrefs::TextEncodingUTF8);
    layout->addWidget(encoding);

    auto* tracks = new QGroupBox(QStringLiteral("Track import options"), page);
    auto* tracksLayout = new QVBoxLayout(tracks);
    loademptytrackscheckbox = Check(tracks, "loademptytrackscheckbox", "Load Tracks that have no Clips");
    loadmarkertrackcheckbox = Check(tracks, "loadmarkertrackcheckbox", "Load Pro Tools Markers Track");
    loadmutedclipscheckbox = Check(tracks, "loadmutedclipscheckbox", "Load Muted Clips");
    mergeduptrackscheckbox = Check(tracks, "mergeduptrackscheckbox",
                                   "Merge '.dup' Tracks (needed for [SUP] /overlapped/alt cues)");
    onlyloadadrtrackscheckbox =
        Check(tracks, "onlyloadadrtrackscheckbox", "Only Load ADR Tracks - tracks tagged with [  ]");
    protoolsselectedtrackscheckbox = Check(tracks, "protoolsselectedtrackscheckbox",
                                           "Open from Pro Tools: only the tracks selected in Pro Tools");
    for (QCheckBox* c : {loademptytrackscheckbox, loadmarkertrackcheckbox, loadmutedclipscheckbox,
                         mergeduptrackscheckbox, onlyloadadrtrackscheckbox, protoolsselectedtrackscheckbox})
        tracksLayout->addWidget(c);
    layout->addWidget(tracks);
    layout->addStretch(1);
    tabs->addTab(page, QStringLiteral("Import"));
    Bind(bindings, loademptytrackscheckbox, &TPrefs::LoadEmptyTracks);
    Bind(bindings, loadmarkertrackcheckbox, &TPrefs::LoadMarkers);
    Bind(bindings, loadmutedclipscheckbox, &TPrefs::LoadMutedClips);
    Bind(bindings, mergeduptrackscheckbox, &TPrefs::MergeDUPTracks);
    Bind(bindings, onlyloadadrtrackscheckbox, &TPrefs::OnlyLoadADRTracks);
    Bind(bindings, protoolsselectedtrackscheckbox, &TPrefs::ProToolsSelectedTracksOnly);
}

// Builds ReasonCount line edits laid out in columns of ten, each a caption and an edit. These
// edits are loaded and saved outside the bindings list.
void Tpreferencesform::CreateReasonsTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* grid = new QGridLayout;
    for (int n = 1; n <= ReasonCount; ++n) {
        const QString caption = QStringLiteral("[R%1]").arg(n);
        auto* e = new QLineEdit(page);
        // Produces object names such as "ADRReason7Edit" for n = 7.
        const QByteArray name = QStringLiteral("ADRReason%1Edit").arg(n).toLatin1();
        Named(e, name.constData(), caption);
        e->setMaxLength(32);
        // textChanged also fires on programmatic setText, which is why LoadReasonEdits restores
        // this flag after loading.
        connect(e, &QLineEdit::textChanged, this, [this] { ReasonsEdited = true; });
        ADRReasonEdits.append(e);
        // Row and column for reason n. For example, n = 1 goes to row 0, columns 0–1; n = 10 to
        // row 9, column 0; n = 11 back to row 0, columns 2–3.
        const int r = (n - 1) % 10, c = (n - 1) / 10 * 2;
        grid->addWidget(Caption(caption, e, page), r, c);
        grid->addWidget(e, r, c + 1);
    }
    auto* note = Caption("Override the default ADR reasons here, set them before opening a session / session "
                         "text file. Any blank edit boxes will just use the default reason for that reason "
                         "number",
                         nullptr, page);
    note->setWordWrap(true);
    resetdefaultadrreasonsbutton = Named(new QPushButton(QStringLiteral("Restore default reasons"), page),
                                         "resetdefaultadrreasonsbutton");
    // Blank edits mean each reason falls back to its default.
    connect(resetdefaultadrreasonsbutton, &QPushButton::clicked, this, [this] {
        for (QLineEdit* e : ADRReasonEdits)
            e->clear();
        // Set explicitly because clearing edits that are already empty emits no textChanged.
        ReasonsEdited = true;
    });
    layout->addWidget(note);
    layout->addLayout(grid);
    layout->addWidget(resetdefaultadrreasonsbutton, 0, Qt::AlignLeft);
    layout->addStretch(1);
    tabs->addTab(page, QStringLiteral("Reasons"));
}

// Builds the cue sorting and numbering controls along with a live example of the resulting cue
// number.
void Tpreferencesform::CreateNumberingTab() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    cuesortingcombobox = Combo(page, "cuesortingcombobox",
                               {"Ascending TC", "Ascending priority / Ascending TC",
                                "Descending priority / Ascending TC", "Scene / Ascending TC"},
                               QStringLiteral("Sort cues by"));
    // Index 0 to 3 selects which parts make up a cue number; the index is what is stored and what
    // ExampleCueNumber receives.
    cuenumberingcombobox = Combo(page, "cuenumberingcombobox",
                                 {"Character ID + Auto-incremented Cue Number",
                                  "Episode + Character ID + Auto-incremented Cue Number",
                                  "Reel + Character ID + Auto-incremented Cue Number",
                                  "Reel + Cut + Version + Character ID + Auto-incremented Cue Number"},
                                 QStringLiteral("Generate cue numbers from"));
    prefixtracknamecheckbox =
        Check(page, "prefixtracknamecheckbox", "Use track name for Character ID if none set");
    customprefixedit =
        Named(new QLineEdit(page), "customprefixedit", "Custom number cue prefix (max 4 chars)");
    customprefixedit->setMaxLength(4);
    separatorcharacteredit =
        Named(new QLineEdit(page), "separatorcharacteredit", "Separator Character(s) (max 4 chars)");
    separatorcharacteredit->setMaxLength(4);
    examplelabel = ValueLabel(new QLabel(page), "examplelabel",
                              QStringLiteral("Example cue below with current options:"));
    QFont ef = examplelabel->font();
    ef.setBold(true);
    examplelabel->setFont(ef);
    form->addRow(Caption("Sort cues by", cuesortingcombobox, page), cuesortingcombobox);
    form->addRow(Caption("Generate cue numbers from", cuenumberingcombobox, page), cuenumberingcombobox);
    form->addRow(QString(), prefixtracknamecheckbox);
    form->addRow(Caption("Custom number cue prefix (max 4 chars)", customprefixedit, page), customprefixedit);
    form->addRow(Caption("Separator Character(s) (max 4 chars)", separatorcharacteredit, page),
                 separatorcharacteredit);
    form->addRow(Caption("Example cue below with current options:", examplelabel, page));
    form->addRow(examplelabel);
    tabs->addTab(page, QStringLiteral("Sorting / Numbering"));
    Bind(bindings, cuesortingcombobox, &TPrefs::CueSorting);
    Bind(bindings, cuenumberingcombobox, &TPrefs::CueNumbering);
    Bind(bindings, prefixtracknamecheckbox, &TPrefs::UseTrackNameAsBackup);
    Bind(bindings, customprefixedit, &TPrefs::CuePrefix);
    Bind(bindings, separatorcharacteredit, &TPrefs::SeparatorCharacter);

    // Marks numbering as edited, so done renumbers every cue, and refreshes the example.
    const auto numberingChanged = [this] {
        NumberingEdited = true;
        UpdateExample();
    };
    // Only the numbering inputs are connected here. The sort combo is saved through its binding
    // but does not set NumberingEdited.
    connect(cuenumberingcombobox, &QComboBox::currentIndexChanged, this, numberingChanged);
    connect(customprefixedit, &QLineEdit::textChanged, this, numberingChanged);
    connect(separatorcharacteredit, &QLineEdit::textChanged, this, numberingChanged);
    // The track-name fallback is not an input to ExampleCueNumber, so toggling it marks numbering
    // as edited without refreshing the example.
    connect(prefixtracknamecheckbox, &QCheckBox::toggled, this, [this] { NumberingEdited = true; });
}

// The filtering controls have no bindings; their values live only in the widgets, and ExportFilter
// reads them from there.
void Tpreferencesform::CreateFilteringTab() {
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    // Builds ten entries: index 0 is all priorities, 1 to 8 are "n and above", and 9 is priority 9
    // only.
    QStringList priorities{"All priorities"};
    for (int n = 1; n <= 8; ++n)
        priorities << QStringLiteral("Priority %1 and above").arg(n);
    priorities << QStringLiteral("Priority 9 only");
    prioritycombobox = Combo(page, "prioritycombobox", priorities, QStringLiteral("Filter options"));
    form->addRow(Caption("Filter options", prioritycombobox, page), prioritycombobox);
    // Writes the new checkbox and time edit back through the reference parameters, so the members
    // are set when the lambda returns.
    const auto timeRow = [&](const char* checkName, const char* editName, const QString& text,
                             QCheckBox*& check, QTimeEdit*& edit) {
        check = Named(new QCheckBox(text, page), checkName);
        edit = Named(new QTimeEdit(page), editName, text);
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        edit->setTime(QTime(0, 0, 0));
        form->addRow(check, edit);
    };
    timeRow("StartTimeCheckBox", "StartTimeEdit", "Range start HH:MM:SS", StartTimeCheckBox, StartTimeEdit);
    timeRow("EndTimeCheckBox", "EndTimeEdit", "Range end HH:MM:SS", EndTimeCheckBox, EndTimeEdit);
    tabs->addTab(page, QStringLiteral("Filtering"));
}

// Builds the master-list text and Excel options and the text export encoding choice.
void Tpreferencesform::CreateTextTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("Master Lists Text / Excel export options"), page);
    auto* g = new QVBoxLayout(group);
    g->addWidget(
        Caption("(These settings aren't for the ADR text files in the TEXT folder)", nullptr, group));
    hidecolumntitlescheckbox = Check(group, "hidecolumntitlescheckbox", "Hide column titles");
    hidetracknamecheckbox = Check(group, "hidetracknamecheckbox", "Hide section track name");
    hidetrackcommentscheckbox = Check(group, "hidetrackcommentscheckbox", "Hide section track comments");
    for (QCheckBox* c : {hidecolumntitlescheckbox, hidetracknamecheckbox, hidetrackcommentscheckbox})
        g->addWidget(c);
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    // Index 0 is UTF-8 and index 1 is ASCII; the index is what is stored.
    textencodingcombo =
        Combo(page, "textencodingcombo", {"UTF8 text encoding (recommended)", "ASCII (legacy)"},
              QStringLiteral("Text file  export encoding:"));
    row->addWidget(Caption("Text file  export encoding:", textencodingcombo, page));
    row->addWidget(textencodingcombo);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addStretch(1);
    tabs->addTab(page, QStringLiteral("Text / Excel"));
    Bind(bindings, hidecolumntitlescheckbox, &TPrefs::HideColumnTitles);
    Bind(bindings, hidetracknamecheckbox, &TPrefs::HideSectionTrackName);
    Bind(bindings, hidetrackcommentscheckbox, &TPrefs::HideSectionTrackComments);
    Bind(bindings, textencodingcombo, &TPrefs::TextExportFileEncoding);
}

// Builds the MIDI generation options. Each numeric or choice control is indented under the
// checkbox it belongs to.
void Tpreferencesform::CreateMidiTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Caption("Generate MIDI        ([SUP] cues only generate Sysex and Streamers Cue Note)",
                              nullptr, page));
    generatemidimarkerscheckbox =
        Check(page, "generatemidimarkerscheckbox", "Generate MIDI Marker Track with Cue Number");
    generatemiditextcuescheckbox =
        Check(page, "generatemiditextcuescheckbox",
              "Generate MIDI Text Cues Track with ADR Text (Pro Tools doesn't use this currently)");
    generatemidicountoffcheckbox = Check(page, "generatemidicountoffcheckbox",
                                         "Generate MIDI Count Off Track - \"Beep Beep Beep Go\" for artist");
    midicountoffnoteedit = Number(page, "midicountoffnoteedit", 1, 127, "Count Off Note (Decimal 1-127)");
    // The stored value is the index, so index 0 means one beep.
    midicountoffbeepcountcombo =
        Combo(page, "midicountoffbeepcountcombo", {"1", "2", "3", "4"}, QStringLiteral("Number of Beeps"));
    midicountoffspacingedit = Number(page, "midicountoffspacingedit", 8, 30, "Frame Spacing (8-30)");
    generatemidistreamerssysexcheckbox =
        Check(page, "generatemidistreamerssysexcheckbox", "Generate MIDI Streamers Cue Sysex");
    midistreamerscolourcombo =
        Combo(page, "midistreamerscolourcombo",
              {"Maroon", "Red", "Orange", "Yellow", "Green", "Blue", "Magenta", "White"},
              QStringLiteral("Sysex Streamer Colour"));
    generatemidistreamerscheckbox =
        Check(page, "generatemidistreamerscheckbox", "Generate MIDI Streamers Cue Note - on channel 1");
    midistreamernoteedit = Number(page, "midistreamernoteedit", 1, 127, "Cue Note (Decimal 1-127)");
    midistreamervelocityedit =
        Number(page, "midistreamervelocityedit", 1, 127, "Cue Note Velocity (Decimal 1-127)");
    // Index 0 is one frame and index 14 is fifteen frames.
    midistreamersnoteframelengthcombo =
        Combo(page, "midistreamersnoteframelengthcombo", Counted("1 Frame", "%1 Frames", 15),
              QStringLiteral("Cue Note Frame Length"));
    midistreamersnoteadvanceedit =
        Named(new QDoubleSpinBox(page), "midistreamersnoteadvanceedit",
              QStringLiteral("Cue Advance (for Sysex and Cue Note cues) / wipe time in Seconds"));
    // Values run from 1.0 to 5.0 in tenths; see the rounding note on the double spin box binding.
    midistreamersnoteadvanceedit->setRange(1.0, 5.0);
    midistreamersnoteadvanceedit->setDecimals(1);
    midistreamersnoteadvanceedit->setSingleStep(0.1);

    // Indents each control by 24 pixels and puts its caption beside it.
    const auto row = [&](QWidget* w, const QString& text) {
        auto* h = new QHBoxLayout;
        h->addSpacing(24);
        h->addWidget(Caption(text, w, page));
        h->addWidget(w);
        h->addStretch(1);
        layout->addLayout(h);
    };
    layout->addWidget(generatemidimarkerscheckbox);
    layout->addWidget(generatemiditextcuescheckbox);
    layout->addWidget(generatemidicountoffcheckbox);
    row(midicountoffnoteedit, "Count Off Note (Decimal 1-127)");
    row(midicountoffbeepcountcombo, "Number of Beeps");
    row(midicountoffspacingedit, "Frame Spacing (8-30)");
    layout->addWidget(generatemidistreamerssysexcheckbox);
    row(midistreamerscolourcombo, "Sysex Streamer Colour");
    layout->addWidget(generatemidistreamerscheckbox);
    row(midistreamernoteedit, "Cue Note (Decimal 1-127)");
    row(midistreamervelocityedit, "Cue Note Velocity (Decimal 1-127)");
    row(midistreamersnoteframelengthcombo, "Cue Note Frame Length");
    row(midistreamersnoteadvanceedit, "Cue Advance (for Sysex and Cue Note cues) / wipe time in Seconds");
    layout->addStretch(1);
    tabs->addTab(page, QStringLiteral("MIDI"));
    // toggled only fires when the state changes, so LoadPreferences also calls StreamerNoteToggled
    // directly after loading.
    connect(generatemidistreamerscheckbox, &QCheckBox::toggled, this, &Tpreferencesform::StreamerNoteToggled);

    Bind(bindings, generatemidimarkerscheckbox, &TPrefs::GenerateMIDIMarkers);
    Bind(bindings, generatemiditextcuescheckbox, &TPrefs::GenerateMIDITextCues);
    Bind(bindings, generatemidicountoffcheckbox, &TPrefs::GenerateMIDICountOff);
    Bind(bindings, midicountoffnoteedit, &TPrefs::MIDICountOffNote);
    Bind(bindings, midicountoffbeepcountcombo, &TPrefs::MIDICountOffBeepCount);
    Bind(bindings, midicountoffspacingedit, &TPrefs::MIDICountOffFrameSpacing);
    Bind(bindings, generatemidistreamerssysexcheckbox, &TPrefs::GenerateMIDIStreamersSYSEX);
    Bind(bindings, midistreamerscolourcombo, &TPrefs::MIDIStreamerColour);
    Bind(bindings, generatemidistreamerscheckbox, &TPrefs::GenerateMIDIStreamers);
    Bind(bindings, midistreamernoteedit, &TPrefs::MIDIStreamersNote);
    Bind(bindings, midistreamervelocityedit, &TPrefs::MIDIStreamersVelocity);
    Bind(bindings, midistreamersnoteframelengthcombo, &TPrefs::MIDIStreamersNoteFrameLength);
    Bind(bindings, midistreamersnoteadvanceedit, &TPrefs::MIDIStreamersNoteAdvance);
}

// Only the branding text is bound. The logo path is written to preferences as soon as Load or
// Clear is pressed, not during SavePreferences.
void Tpreferencesform::CreateBrandingTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    brandingtextmemo = Named(new QPlainTextEdit(page), "brandingtextmemo",
                             "Branding text (Company / telephone / email etc):");
    layout->addWidget(Caption("Branding text (Company / telephone / email etc):", brandingtextmemo, page));
    brandingtextmemo->setMaximumHeight(110);
    brandingtextmemo->setTabChangesFocus(true);
    layout->addWidget(brandingtextmemo);
    brandingimage = Named(new QLabel(page), "brandingimage", QStringLiteral("Branding image"));
    brandingimage->setFixedSize(320, 160);
    brandingimage->setAlignment(Qt::AlignCenter);
    brandingimage->setFrameStyle(QFrame::StyledPanel);
    loadbrandingimagebutton =
        Named(new QPushButton(QStringLiteral("Load Logo"), page), "loadbrandingimagebutton");
    clearbrandingimagebutton =
        Named(new QPushButton(QStringLiteral("Clear Logo"), page), "clearbrandingimagebutton");
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(loadbrandingimagebutton);
    buttons->addWidget(clearbrandingimagebutton);
    buttons->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addWidget(brandingimage);
    row->addLayout(buttons);
    row->addStretch(1);
    layout->addLayout(row);
    auto* note = Caption("The image itself isn't stored within Loopline, only the filename. So don't delete "
                         "/ move the image file!",
                         nullptr, page);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);
    tabs->addTab(page, QStringLiteral("Branding"));
    Bind(bindings, brandingtextmemo, &TPrefs::BrandingText);

    connect(loadbrandingimagebutton, &QPushButton::clicked, this, [this] {
        const QString file = ChooseLogoFile(this);
        // A cancelled dialog returns an empty name, and anything that is not an existing file is
        // ignored, leaving the current logo in place.
        if (file.isEmpty() || !QFileInfo(file).isFile()) return;
        // The absolute path is what gets stored, so it does not depend on the working directory.
        const QString path = QFileInfo(file).absoluteFilePath();
        Prefs().BrandingImage.SetValue(path);
        ShowBrandingImage(path);
    });
    connect(clearbrandingimagebutton, &QPushButton::clicked, this, [this] {
        Prefs().BrandingImage.SetValue(QString());
        ShowBrandingImage(QString());
    });
}

// Keeps the decoded image in logo, whose dimensions SavePreferences stores. logo is null for an
// empty path, a missing file or an image that fails to decode, and the label is then cleared.
void Tpreferencesform::ShowBrandingImage(const QString& path) {
    logo = path.isEmpty() || !QFileInfo(path).isFile() ? QImage() : QImage(path);
    if (logo.isNull()) {
        brandingimage->clear();
        return;
    }
    // Scales to fit the label minus 2 pixels on each side, keeping the aspect ratio. For example,
    // in the 320×160 label an 800×200 image fits 316×156 at a factor of 0.395, giving 316×79.
    brandingimage->setPixmap(QPixmap::fromImage(
        logo.scaled(brandingimage->size() - QSize(4, 4), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Enables the note, velocity and frame-length controls only while streamer cue notes are on. The
// advance edit is not in this list, so it stays enabled.
void Tpreferencesform::StreamerNoteToggled() {
    const bool on = generatemidistreamerscheckbox->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{midistreamernoteedit, midistreamervelocityedit,
                                                      midistreamersnoteframelengthcombo})
        w->setEnabled(on);
}

// Preference reasons are numbered from 1, while the edits list is indexed from 0.
void Tpreferencesform::LoadReasonEdits() {
    // Loading is not editing.
    const bool edited = ReasonsEdited;
    for (int n = 1; n <= ReasonCount; ++n)
        ADRReasonEdits[n - 1]->setText(Prefs().ADRReason(n).Value());
    ReasonsEdited = edited;
}

// Resets the time edits to midnight but leaves the filter checkboxes and priority as they are.
void Tpreferencesform::LoadPreferences() {
    StartTimeEdit->setTime(QTime(0, 0, 0));
    EndTimeEdit->setTime(QTime(0, 0, 0));
    ShowBrandingImage(Prefs().BrandingImage.Value());
    LoadReasonEdits();
    for (const auto& b : bindings)
        b.first();
    // Sets the enabled state to match the loaded checkbox, even when loading emitted no toggled
    // signal.
    StreamerNoteToggled();
    // Cleared last, because loading the numbering edits emits the change signals that set it.
    NumberingEdited = false;
}

// Writes bound values, the reasons and the logo size to preferences, then passes every reason
// text, blanks included, to the session.
void Tpreferencesform::SavePreferences() {
    TPrefs& p = Prefs();
    for (const auto& b : bindings)
        b.second();
    for (int n = 1; n <= ReasonCount; ++n)
        SaveIfChanged(p.ADRReason(n), ADRReasonEdits[n - 1]->text());
    // With no logo loaded, both dimensions are stored as 0.
    SaveIfChanged(p.BrandingImageHeight, logo.isNull() ? 0 : logo.height());
    SaveIfChanged(p.BrandingImageWidth, logo.isNull() ? 0 : logo.width());
    // Runs on every save, whether or not any reason was edited.
    for (int n = 1; n <= ReasonCount; ++n)
        session.SetReasonText(n, ADRReasonEdits[n - 1]->text());
}

// Uses the numbering index, separator and prefix exactly as they currently appear in the controls,
// before anything is saved.
void Tpreferencesform::UpdateExample() {
    examplelabel->setText(ExampleCueNumber(cuenumberingcombobox->currentIndex(),
                                           separatorcharacteredit->text(), customprefixedit->text()));
}

// Priority index 0 means all priorities. The range start and end apply only when their checkboxes
// are ticked.
TExportFilter Tpreferencesform::ExportFilter() const {
    return FilterFromControls(prioritycombobox->currentIndex(), StartTimeCheckBox->isChecked(),
                              StartTimeEdit->time(), EndTimeCheckBox->isChecked(), EndTimeEdit->time());
}

// QDialog routes both accept and reject through done, so settings are saved even when the dialog
// is closed with Escape or the close button.
void Tpreferencesform::done(int result) {
    SavePreferences();
    // Saving comes first, so the preferences are already written when the reasons callback runs
    // and cues are renumbered.
    if (ReasonsEdited && OnReasonsChanged) OnReasonsChanged();
    if (NumberingEdited) session.NumberAllCues();
    QDialog::done(result);
}
