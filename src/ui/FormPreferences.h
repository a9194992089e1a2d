/*
 * Declares the preferences dialog. Its private Create...Tab methods each build one tab out of the
 * public control pointers below, and bindings keeps a load step and a save step for each bound
 * control. The main window opens it modally with exec. It also reloads the reason edits after
 * every JSON restore attempt and asks the dialog for the export filter before an export or a
 * check. When no such dialog has been set, the main window uses a default filter instead. Because
 * done is overridden, every way of closing the dialog saves.
 */
#pragma once
// The preferences window: every preference of the program, plus the export filter controls.

#include "ExportLists.h"

#include <QDialog>
#include <QImage>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
// Only pointers and references to these types appear here, so forward declarations are enough and
// includers do not pull in the widget headers.
class TPTSessionData;

class Tpreferencesform : public QDialog {
    Q_OBJECT
  public:
    // Loads every preference into the controls.
    Tpreferencesform(TPTSessionData& session, QWidget* owner);

    void LoadPreferences();
    void SavePreferences();
    // The main window calls this after every JSON backup restore attempt, whether or not the
    // restore succeeded.
    void LoadReasonEdits();
    void UpdateExample();
    // The filter of the Filtering tab, for the export run.
    TExportFilter ExportFilter() const;

    bool ReasonsEdited = false;
    bool NumberingEdited = false;
    std::function<void()> OnReasonsChanged;
    // The logo file dialog; tests replace it.
    std::function<QString(QWidget* parent)> ChooseLogoFile;

    // Every close (Ok, Escape, the close control) ends here and saves.
    void done(int result) override;

    // The controls are public members, so code outside the dialog can set and read them directly.
    QTabWidget* tabs;
    QPushButton* okbutton;
    QCheckBox *exportjsoncheckbox, *zipsessioncheckbox, *exportpdfcheckbox, *exportpdfactorcheckbox,
        *exportpdfdetailedcheckbox, *exportpdfengineercheckbox, *exportmidifilescheckbox,
        *exportadrexcelcheckbox, *exportadrtextcheckbox, *exportexcelcharacterscheckbox,
        *exportmusictextcheckbox, *exportmusicexcelcheckbox, *exportsortedmusicexcelcheckbox,
        *exportedlscheckbox, *showouttccheckbox, *showsceneinfoinclipcheckbox, *embedpdffonts,
        *removesuffixescheckbox;
    QComboBox *pdfpapersizecombobox, *pdffontsizecombobox, *pdfalignmentcombobox, *tracksortcombobox;
    QRadioButton *systemradio, *macromanradio, *windows1252radio, *utf8radio;
    QCheckBox *loademptytrackscheckbox, *loadmarkertrackcheckbox, *loadmutedclipscheckbox,
        *mergeduptrackscheckbox, *onlyloadadrtrackscheckbox, *protoolsselectedtrackscheckbox;
    QList<QLineEdit*> ADRReasonEdits; // ADRReason1Edit .. ADRReason20Edit
    QPushButton* resetdefaultadrreasonsbutton;
    QComboBox *cuesortingcombobox, *cuenumberingcombobox;
    QCheckBox* prefixtracknamecheckbox;
    QLineEdit *customprefixedit, *separatorcharacteredit;
    QLabel* examplelabel;
    QComboBox* prioritycombobox;
    QCheckBox *StartTimeCheckBox, *EndTimeCheckBox;
    QTimeEdit *StartTimeEdit, *EndTimeEdit;
    QCheckBox *hidecolumntitlescheckbox, *hidetracknamecheckbox, *hidetrackcommentscheckbox;
    QComboBox* textencodingcombo;
    QCheckBox *generatemidimarkerscheckbox, *generatemiditextcuescheckbox, *generatemidicountoffcheckbox,
        *generatemidistreamerssysexcheckbox, *generatemidistreamerscheckbox;
    QSpinBox *midicountoffnoteedit, *midicountoffspacingedit, *midistreamernoteedit,
        *midistreamervelocityedit;
    QComboBox *midicountoffbeepcountcombo, *midistreamerscolourcombo, *midistreamersnoteframelengthcombo;
    QDoubleSpinBox* midistreamersnoteadvanceedit;
    QPlainTextEdit* brandingtextmemo;
    QLabel* brandingimage;
    QPushButton *loadbrandingimagebutton, *clearbrandingimagebutton;

  private:
    void CreateExportTab();
    void CreateImportTab();
    void CreateReasonsTab();
    void CreateNumberingTab();
    void CreateFilteringTab();
    void CreateTextTab();
    void CreateMidiTab();
    void CreateBrandingTab();
    void ShowBrandingImage(const QString& path);
    void StreamerNoteToggled();

    // Held by reference, not copied, so the session must outlive the dialog.
    TPTSessionData& session;
    QImage logo;
    // Load and save of each control bound to a preference.
    QList<std::pair<std::function<void()>, std::function<void()>>> bindings;
};
