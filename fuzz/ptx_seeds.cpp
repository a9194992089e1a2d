// Writes the seed corpus of ptx_fuzz: the given .ptx sessions with their blocks
// unscrambled, and synthetic sessions that reach every table, fades, ticks and markers.
// usage: ptx_seeds OUTDIR [FILE.ptx ...]
#include "ImportPTX.h"
#include "importers/PtxWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

using namespace PtxWriter;

namespace {
bool Write(const QString& path, QByteArray bytes) {
    // Back to the unscrambled form the target takes (the scrambling is its own inverse).
    QString why;
    if (!UnscramblePTX(bytes, why)) return false;
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QList<TSession> Synthetic() {
    QList<TSession> out;
    TSession s;
    s.RateCode = 5;
    s.StartFrame = 107892;
    s.Tempos = {{0, 120, 960000}, {4 * 960000, 90, 480000}};
    s.Clips = {{"first [BB]", 0, 48000, 1000}, {"second", 480, 96000, 0}};
    s.Clips2 = {{"other table", 0, 4294967296ull, 7}};
    s.Fades = {{0, 960, 3}, {1920, 1920, 2}, {0, 1920, 1}};
    s.Playlists = {{"Bob",
                    {{0, 48000, false, true},
                     {0, 48480},
                     {1, 98000, false, true},
                     {1, 99000},
                     {2, 200000},
                     {0, 300000, true, false, true},
                     {2, 400000, false, true}}},
                   {"", {{1, TicksPosition(3 * 960000)}, {0, TicksPosition(9 * 960000)}}}};
    s.Tracks = {{"Bob [BB]", 0}, {"", 1}, {"Lost", 9}};
    s.Markers = {{1, "Scene 1", 2, 48000}, {2, "View", 0, {}}, {3, "Bar", 1, TicksPosition(960000)}};
    out.append(s);
    TSession rates;
    rates.RateCode = 9;
    rates.SampleRate = 44100;
    rates.Clips = {{"a\tb", 0, 10, 0}};
    rates.Playlists = {{"P", {{0, 0}, {5, 10}, {7, 20, false, true}}}};
    rates.Tracks = {{"P [P]", 0}};
    out.append(rates);
    return out;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ptx_seeds OUTDIR [FILE.ptx ...]\n");
        return 64;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    int written = 0;
    for (int i = 2; i < argc; ++i) {
        QFile f(QString::fromLocal8Bit(argv[i]));
        if (f.open(QIODevice::ReadOnly) && Write(dir + "/" + QFileInfo(f.fileName()).fileName(), f.readAll()))
            ++written;
        else
            std::fprintf(stderr, "ptx_seeds: skipped %s\n", argv[i]);
    }
    const QList<TSession> sessions = Synthetic();
    for (qsizetype i = 0; i < sessions.size(); ++i)
        written += Write(QString("%1/synthetic%2.ptx").arg(dir).arg(i), sessions[i].File(uint8_t(0x40 + i)));
    std::printf("%d seed(s) in %s\n", written, argv[1]);
    return 0;
}
