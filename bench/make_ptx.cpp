// Writes a large synthetic .ptx (see LargePtxSession): make_ptx TRACKS EVENTS_PER_TRACK OUT.ptx
#include "LargePtxSession.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: make_ptx TRACKS EVENTS_PER_TRACK OUT.ptx\n", stderr);
        return 64;
    }
    QFile f(QString::fromLocal8Bit(argv[3]));
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(LargePtxSession(std::atoi(argv[1]), std::atoi(argv[2]))) < 0) {
        std::fprintf(stderr, "make_ptx: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
