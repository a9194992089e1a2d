#pragma once
// Typed preference items over a key-value store. Every read goes to the store,
// so a changed option takes effect at its next use; every write is flushed at once.

#include <QHash>
#include <QString>
#include <QVariant>
#include <memory>

class QSettings;

// The storage behind the preferences.
class IPrefsStore {
  public:
    virtual ~IPrefsStore() = default;
    virtual QVariant Value(const QString& key) const = 0; // invalid when the key was never written
    virtual void SetValue(const QString& key, const QVariant& value) = 0;
};

// QSettings-backed store: the platform's user store, or an INI file at a path.
class TSettingsStore : public IPrefsStore {
  public:
    TSettingsStore();                                // platform store (user defaults on macOS)
    explicit TSettingsStore(const QString& iniPath); // INI file
    ~TSettingsStore() override;
    QVariant Value(const QString& key) const override;
    void SetValue(const QString& key, const QVariant& value) override;
    QString FileName() const;

  private:
    std::unique_ptr<QSettings> settings;
};

// Values kept in memory only (fuzzers, throw-away runs).
class TMemoryStore : public IPrefsStore {
  public:
    QVariant Value(const QString& key) const override { return values.value(key); }
    void SetValue(const QString& key, const QVariant& value) override { values.insert(key, value); }

  private:
    QHash<QString, QVariant> values;
};

// Values that override the store for this run only (the CLI's --pref); never written.
class TOverlayStore : public IPrefsStore {
  public:
    explicit TOverlayStore(std::unique_ptr<IPrefsStore> base) : base(std::move(base)) {}
    QVariant Value(const QString& key) const override;
    void SetValue(const QString& key, const QVariant& value) override;
    void Override(const QString& key, const QVariant& value) { overrides.insert(key, value); }

  private:
    std::unique_ptr<IPrefsStore> base;
    QHash<QString, QVariant> overrides;
};

class TPrefs;

class TPrefItem {
  public:
    TPrefItem(TPrefs* owner, const char* key);
    QString Identifier() const { return key; }

  protected:
    QVariant Stored() const;
    void Store(const QVariant& v) const;

  private:
    TPrefs* owner;
    QString key;
};

class TBoolPref : public TPrefItem {
  public:
    TBoolPref(TPrefs* o, const char* key, bool def = false) : TPrefItem(o, key), Default(def) {}
    bool Value() const;
    void SetValue(bool v) const { Store(v); }
    const bool Default;
};

class TIntPref : public TPrefItem {
  public:
    TIntPref(TPrefs* o, const char* key, int def = 0) : TPrefItem(o, key), Default(def) {}
    int Value() const;
    void SetValue(int v) const { Store(v); }
    const int Default;
};

class TIntRangePref : public TPrefItem {
  public:
    TIntRangePref(TPrefs* o, const char* key, int def, int min, int max)
        : TPrefItem(o, key), Default(def), Minimum(min), Maximum(max) {}
    int Value() const; // clamped into [Minimum, Maximum]
    void SetValue(int v) const { Store(v); }
    const int Default, Minimum, Maximum;
};

class TFloatRangePref : public TPrefItem {
  public:
    TFloatRangePref(TPrefs* o, const char* key, double def, double min, double max)
        : TPrefItem(o, key), Default(def), Minimum(min), Maximum(max) {}
    double Value() const;
    void SetValue(double v) const { Store(v); }
    const double Default, Minimum, Maximum;
};

class TStringPref : public TPrefItem {
  public:
    TStringPref(TPrefs* o, const char* key, const QString& def = {}) : TPrefItem(o, key), Default(def) {}
    QString Value() const;
    void SetValue(const QString& v) const { Store(v); }
    const QString Default;
};

// Built-in name of reason n (1..20); empty outside that range.
QString DefaultReasonName(int n);

class TPrefs {
    // Declared before the items: each item registers itself here on construction.
    std::unique_ptr<IPrefsStore> store;
    QList<const TPrefItem*> items;

  public:
    explicit TPrefs(std::unique_ptr<IPrefsStore> store);
    ~TPrefs();
    TPrefs(const TPrefs&) = delete;
    TPrefs& operator=(const TPrefs&) = delete;

    IPrefsStore& Store() { return *store; }

    // Every item with its key; lookup by the exact key (nullptr when unknown).
    QList<const TPrefItem*> Items() const;
    const TPrefItem* Find(const QString& key) const;

    const TStringPref& ADRReason(int n) const; // n in 1..20

    TBoolPref LoadMarkers{this, "Load Marker Track", true};
    TBoolPref OnlyLoadADRTracks{this, "Only Load ADR tracks", false};
    TBoolPref LoadMutedClips{this, "Load Muted Clips", true};
    TBoolPref MergeDUPTracks{this, "Merge DUP Tracks", true};
    TBoolPref TextEncodingMac{this, "Text Encoding Mac", true};
    TBoolPref TextEncodingWindows{this, "Text Encoding Windows", false};
    TBoolPref TextEncodingUTF8{this, "Text Encoding UTF8", false};
    TBoolPref TextEncodingSystem{this, "Text Encoding System", false};
    TBoolPref ExportMusicExcelFile{this, "Export Music Excel File", true};
    TBoolPref ExportMasterPDF{this, "Export Master PDF", true};
    TBoolPref ExportActorPDF{this, "Export Actor PDF", true};
    TBoolPref ExportDetailedPDF{this, "Export Detailed PDF", true};
    TBoolPref ExportEngineerPDF{this, "Export Engineer PDF", true};
    TIntRangePref CueSorting{this, "Cue Sorting", 0, 0, 3};
    TIntRangePref CueNumbering{this, "Cue Generation", 0, 0, 3};
    TIntRangePref CueEstimate{this, "Cue Estimate", 4, 0, 14};
    TBoolPref MergeExceltrack{this, "Merge Excel track", false};
    TBoolPref HideColumnTitles{this, "Hide Column Titles", false};
    TBoolPref HideSectionTrackName{this, "Hide Section Track Name", false};
    TBoolPref HideSectionTrackComments{this, "Hide Section Track Comments", false};
    TBoolPref RemoveCommonSuffixes{this, "Remove Common Suffixes", false};
    TIntRangePref PDFPaperSize{this, "PDF Paper Size", 0, 0, 1};
    TBoolPref ShowOutTC{this, "Show Out TC", false};
    TBoolPref UseTrackNameAsBackup{this, "Use Track Name as backup", true};
    TStringPref SeparatorCharacter{this, "Separator Character"};
    TStringPref DefaultSupervisor{this, "Default Supervisor"};
    TBoolPref ExportMIDIFiles{this, "Export MIDI Files", true};
    TIntRangePref MIDIStreamersNoteFrameLength{this, "MIDI Streamers Note Frame Length", 3, 0, 14};
    TIntRangePref MIDIStreamersNote{this, "MIDI Streamers Note", 107, 1, 127};
    TFloatRangePref MIDIStreamersNoteAdvance{this, "MIDI Streamers Note Advance", 2.0, 1.0, 5.0};
    TBoolPref GenerateMIDIMarkers{this, "Generate MIDI Markers", true};
    TBoolPref GenerateMIDIStreamers{this, "Generate MIDI Streamers", true};
    TBoolPref GenerateMIDICountOff{this, "Generate MIDI Count Off", false};
    TBoolPref GenerateMIDITextCues{this, "Generate MIDI Text Cues", false};
    TIntRangePref MIDICountOffNote{this, "MIDI Count Off Note", 72, 1, 127};
    TIntRangePref MIDICountOffBeepCount{this, "MIDI Count Off Beep Count", 2, 0, 3};
    TIntRangePref MIDICountOffFrameSpacing{this, "MIDI Count Off Frame Spacing", 16, 8, 30};
    TBoolPref LoadEmptyTracks{this, "Load Empty Tracks", true};
    TBoolPref ExportJSONFile{this, "Export JSON File", true};
    TIntRangePref MIDIStreamersVelocity{this, "MIDI Streamers Velocity", 80, 1, 127};
    TBoolPref GenerateMIDIStreamersSYSEX{this, "Generate MIDI Streamers SYSEX", true};
    TBoolPref ZipSession{this, "Zip Session", true};
    TBoolPref ExportADRTextFiles{this, "Export ADR Text Files", true};
    TBoolPref ExportMusicTextFiles{this, "Export Music Text Files", true};
    TBoolPref ExportADRExcelFile{this, "Export ADR Excel File", true};
    TBoolPref ExportSortedMusicExcelFile{this, "Export Sorted Music Excel File", true};
    TBoolPref ShowSceneInclips{this, "Show Scene info in detailed PDF clips", true};
    TIntRangePref TrackSort{this, "Track Sort", 0, 0, 5};
    TStringPref BrandingText{this, "Branding Text"};
    TStringPref BrandingImage{this, "Branding Image"};
    TIntRangePref TextExportFileEncoding{this, "Text Encoding Saved Files", 0, 0, 1};
    TIntRangePref MIDIStreamerColour{this, "MIDI Streamer Colour", 7, 0, 7};
    TStringPref prefsADRReason1{this, "ADRReason1"}, prefsADRReason2{this, "ADRReason2"},
        prefsADRReason3{this, "ADRReason3"}, prefsADRReason4{this, "ADRReason4"},
        prefsADRReason5{this, "ADRReason5"}, prefsADRReason6{this, "ADRReason6"},
        prefsADRReason7{this, "ADRReason7"}, prefsADRReason8{this, "ADRReason8"},
        prefsADRReason9{this, "ADRReason9"}, prefsADRReason10{this, "ADRReason10"},
        prefsADRReason11{this, "ADRReason11"}, prefsADRReason12{this, "ADRReason12"},
        prefsADRReason13{this, "ADRReason13"}, prefsADRReason14{this, "ADRReason14"},
        prefsADRReason15{this, "ADRReason15"}, prefsADRReason16{this, "ADRReason16"},
        prefsADRReason17{this, "ADRReason17"}, prefsADRReason18{this, "ADRReason18"},
        prefsADRReason19{this, "ADRReason19"}, prefsADRReason20{this, "ADRReason20"};
    TIntRangePref PDFFontSize{this, "PDF Font Size", 0, 0, 2};
    TStringPref CuePrefix{this, "Cue Prefix"};
    TIntPref BrandingImageHeight{this, "Branding Image Height", 0};
    TIntPref BrandingImageWidth{this, "Branding Image Width", 0};
    TBoolPref PDFEmbedFonts{this, "PDF Embed Fonts", false};
    TBoolPref ExportTrackEDLFile{this, "Export track EDL file", false};
    TIntRangePref PDFTextAlignment{this, "PDF Text Alignment", 0, 0, 1};
    TBoolPref ExportIndividualExcelADR{this, "Export Individual ADR Excel Files", true};
    // Open from Pro Tools: only the tracks selected there instead of all.
    TBoolPref ProToolsSelectedTracksOnly{this, "Pro Tools Selected Tracks Only", false};
    // The last Feet+Frames rate given for a session-info text in Feet+Frames: "23.976", "24" or
    // "25"; empty (or anything else): none.
    TStringPref FeetFramesRate{this, "Feet+Frames Rate"};

  private:
    friend class TPrefItem;
    void Register(const TPrefItem* item) { items.append(item); }
};

// The one preferences container of the process. Set once at start-up.
TPrefs& Prefs();
void SetPrefs(std::unique_ptr<TPrefs> prefs);
