#pragma once
// A large synthetic .ptx: tracks of playlist events, every fifth clip with a fade-in and a fade-out
// folded into it (unless !fades); 20,000 clip rows shared between the events, as Pro Tools shares
// them: the events take the rows in turn, so at 100 x 10,000 events each row is used 50 times.
#include "importers/PtxWriter.h"

#include <QByteArray>

inline QByteArray LargePtxSession(int tracks, int eventsPerTrack, bool fades = true) {
    using namespace PtxWriter;
    TSession s;
    s.RateCode = 5;
    s.StartFrame = 107892;
    s.Fades = {{0, 4800, 3}, {4800, 4800, 2}};
    const int rows = 20000; // clip rows are shared between events, as Pro Tools does
    for (int i = 0; i < rows; ++i)
        s.Clips.append({QByteArray("Line ") + QByteArray::number(i) + " [R2] {a note}", uint64_t(i % 7),
                        96000, uint64_t(i) * 1000});
    int row = 0;
    for (int t = 0; t < tracks; ++t) {
        TPlaylist p{QByteArray("Character ") + QByteArray::number(t)};
        uint64_t pos = 48000;
        while (p.Events.size() < eventsPerTrack) {
            const bool faded = fades && p.Events.size() % 5 == 0 && p.Events.size() + 3 <= eventsPerTrack;
            if (faded) p.Events.append(TEvent{0, pos, false, true});
            p.Events.append(TEvent{uint32_t(row++ % rows), pos});
            if (faded) p.Events.append(TEvent{1, pos + 96000, false, true});
            pos += 144000;
        }
        s.Playlists.append(p);
        s.Tracks.append(
            {QByteArray("Character ") + QByteArray::number(t) + " [C" + QByteArray::number(t) + "]",
             uint16_t(t)});
    }
    return s.File();
}
