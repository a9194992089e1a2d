// Writes a synthetic session-info export: make_synthetic TRACKS CLIPS_PER_TRACK OUT.txt
#include "SyntheticSession.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: make_synthetic TRACKS CLIPS_PER_TRACK OUT.txt\n", stderr);
        return 64;
    }
    QFile f(QString::fromLocal8Bit(argv[3]));
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(SyntheticSessionText(std::atoi(argv[1]), std::atoi(argv[2]))) < 0) {
        std::fprintf(stderr, "make_synthetic: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
