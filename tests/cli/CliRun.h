#pragma once
// Runs loopline-cli as a process, with its preferences in a file of the test's own.

#include <QProcess>
#include <QString>
#include <QStringList>

struct TCliRun {
    int Exit = -1; // -1 when the process crashed or did not finish
    QString Out, Err;
};

inline TCliRun RunCli(QStringList args, const QString& settingsIni) {
    args << "--settings" << settingsIni;
    QProcess p;
    p.start(QStringLiteral(LOOPLINE_CLI), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
