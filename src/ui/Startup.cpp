#include "Startup.h"

#include "FormImportExcel.h"
#include "FormPreferences.h"
#include "FormScenes.h"
#include "Main.h"
#include "OrnData.h"

#include <QFileOpenEvent>
#include <QTimer>

TAppWindows CreateAppWindows(TOrnPTData& data) {
    TAppWindows w;
    w.Main = std::make_unique<TMainForm>(data);
    w.Preferences = new Tpreferencesform(*data.Session, w.Main.get());
    w.Main->SetPreferencesForm(w.Preferences);
    // The remote-control and cue windows are created here, between preferences and scenes.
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
