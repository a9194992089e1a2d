// loopline: the desktop application.
#include "Main.h"
#include "AppVersion.h"
#include "FormPreferences.h"
#include "OrnData.h"
#include "OrnPrefs.h"
#include "Startup.h"
#include "VersionCheck.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Loopline");
    QCoreApplication::setApplicationName("Loopline");
    QCoreApplication::setApplicationVersion(AppVersion());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Loopline: ADR cue sheets and recording paperwork from Pro Tools sessions.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument("FILE", "A session to open: .ptx, session-info .txt, Loopline backup .json");
    parser.process(app);

    // LOOPLINE_SETTINGS names an INI file to use instead of the user's store, as for loopline-cli.
    const QString settings = qEnvironmentVariable("LOOPLINE_SETTINGS");
    SetPrefs(std::make_unique<TPrefs>(settings.isEmpty() ? std::make_unique<TSettingsStore>()
                                                         : std::make_unique<TSettingsStore>(settings)));
    TOrnPTData data;
    TAppWindows windows = CreateAppWindows(data);
    TMainForm& main = *windows.Main;
    main.CheckVersion(VersionURL());
    TFileOpenHandler fileOpen(main);
    app.installEventFilter(&fileOpen);
    main.show();
    // Unsaved edits that a window left behind come first; once they are restored, a FILE
    // named on the command line is not opened over them.
    const QString path = parser.positionalArguments().value(0);
    QTimer::singleShot(0, &main, [&main, path] {
        if (!main.OfferRecovery() && !path.isEmpty()) main.OpenSessionFile(path);
    });
    const int status = app.exec();
    app.removeEventFilter(&fileOpen);
    // The preferences window saves once more at the end.
    windows.Preferences->SavePreferences();
    return status;
}
