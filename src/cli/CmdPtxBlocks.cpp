// ptx-blocks: the top-level block chain of a .ptx session, for diagnosing files users send.
#include "CliCommon.h"
#include "Commands.h"
#include "ImportPTX.h"

#include <QFile>

int RunPtxBlocks(const QStringList& args) {
    const TCliOptions options = ParseCommandLine(args, {}, {});
    QFile f(options.File);
    if (!f.open(QIODevice::ReadOnly)) {
        PrintError(QString("cannot open \"%1\": %2").arg(options.File, f.errorString()));
        return ExitUnreadable;
    }
    QByteArray bytes = f.readAll();
    f.close();
    QString why;
    if (!UnscramblePTX(bytes, why)) {
        PrintError(QString("\"%1\": %2").arg(options.File, why));
        return ExitUnreadable;
    }
    QString problem;
    const QList<TPTXBlock> chain = PTXBlockChain(bytes, &problem);
    QString out =
        QString("%1  %2  %3  %4\n").arg("offset", 10).arg("size", 10).arg("type", -6).arg("content");
    for (const TPTXBlock& b : chain) {
        out +=
            QString("%1  %2  0x%3").arg(b.Offset, 10).arg(b.Size, 10).arg(b.ContentType, 4, 16, QChar(u'0'));
        const QString name = PTXContentTypeName(b.ContentType);
        out += (name.isEmpty() ? QString() : "  " + name) + "\n";
    }
    const int64_t end = chain.isEmpty() ? 20 : chain.last().Offset + 7 + chain.last().Size;
    out += QString("%1 block(s); the chain ends at offset %2 of %3\n")
               .arg(chain.size())
               .arg(end)
               .arg(bytes.size());
    PrintOut(out);
    if (!problem.isEmpty()) {
        PrintError(QString("\"%1\": %2").arg(options.File, problem));
        return ExitUnreadable;
    }
    return ExitDone;
}
