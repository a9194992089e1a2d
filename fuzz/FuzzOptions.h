#pragma once
// Load options for the reader fuzz targets, picked from one input byte so the fuzzer
// reaches the muted, ADR-only, empty-track, merge, marker and encoding paths.
#include "OrnPrefs.h"

inline void ApplyLoadOptions(uint8_t bits) {
    static bool installed = false;
    if (!installed) {
        SetPrefs(std::make_unique<TPrefs>(std::make_unique<TMemoryStore>()));
        installed = true;
    }
    TPrefs& p = Prefs();
    p.OnlyLoadADRTracks.SetValue(bits & 1);
    p.LoadMutedClips.SetValue(bits & 2);
    p.LoadEmptyTracks.SetValue(bits & 4);
    p.MergeDUPTracks.SetValue(!(bits & 8));
    p.LoadMarkers.SetValue(!(bits & 16));
    p.TextEncodingMac.SetValue(!(bits & 32));
    p.TextEncodingUTF8.SetValue(bits & 32);
}
