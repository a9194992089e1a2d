// Writes a large synthetic .ptx (see LargePtxSession): make_ptx TRACKS EVENTS_PER_TRACK OUT.ptx [plain]
// (plain: no fades, one event a clip)
#include "LargePtxSession.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::strcmp(argv[4], "plain") == 0)) {
        std::fputs("usage: make_ptx TRACKS EVENTS_PER_TRACK OUT.ptx [plain]\n", stderr);
        return 64;
    }
    QFile f(QString::fromLocal8Bit(argv[3]));
    if (!f.open(QIODevice::WriteOnly) ||
        f.write(LargePtxSession(std::atoi(argv[1]), std::atoi(argv[2]), argc == 4)) < 0) {
        std::fprintf(stderr, "make_ptx: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
