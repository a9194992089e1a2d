// Writes a synthetic session-info export: make_synthetic TRACKS CLIPS_PER_TRACK OUT.txt [CHANGE_EVERY]
// (with CHANGE_EVERY, a later version: one cue in CHANGE_EVERY changed, see SyntheticSessionText)
#include "SyntheticSession.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fputs("usage: make_synthetic TRACKS CLIPS_PER_TRACK OUT.txt [CHANGE_EVERY]\n", stderr);
        return 64;
    }
    QFile f(QString::fromLocal8Bit(argv[3]));
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(SyntheticSessionText(std::atoi(argv[1]), std::atoi(argv[2]), 200,
                                     argc == 5 ? std::atoi(argv[4]) : 0)) < 0) {
        std::fprintf(stderr, "make_synthetic: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
