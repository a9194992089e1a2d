#include "Startup.h"

#include "EditHistory.h"
#include "FormControl.h"
#include "FormCues.h"
#include "FormImportExcel.h"
#include "FormPreferences.h"
#include "FormScenes.h"
#include "Main.h"
#include "OrnData.h"

#include <QFileOpenEvent>
#include <QTimer>

TAppWindows CreateAppWindows(TOrnPTData& data, std::unique_ptr<IRemotePlatform> platform) {
    TAppWindows w;
    w.Main = std::make_unique<TMainForm>(data);
    w.Preferences = new Tpreferencesform(*data.Session, w.Main.get());
    w.Main->SetPreferencesForm(w.Preferences);
    w.Platform = platform ? std::move(platform) : CreateSystemRemotePlatform();
    w.Control = new TControlForm(*data.Session, *w.Platform, w.Main.get());
    w.Control->SetLink(data.ProToolsLink.get());
    w.Main->SetControlForm(w.Control);
    w.Preferences->OnReasonsChanged = [control = w.Control] { control->RefreshReasonNames(); };
    w.Cues = new TCuesForm(*data.Session, *data.History, *w.Main, *w.Control, w.Main.get());
    w.Main->SetCuesForm(w.Cues);
    w.Control->SetWindows(w.Main.get(), w.Cues);
    w.Scenes = new TScenesForm(*data.Session, w.Main.get());
    w.Main->SetScenesForm(w.Scenes);
    w.ImportExcel = new TImportExcelForm(w.Main.get());
    w.Main->SetImportExcelForm(w.ImportExcel);
    return w;
}

bool TFileOpenHandler::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FileOpen) return QObject::eventFilter(watched, event);
    const QString path = static_cast<QFileOpenEvent*>(event)->file();
    QTimer::singleShot(0, &main, [this, path] { main.OpenSessionFile(path); });
    return true;
}
