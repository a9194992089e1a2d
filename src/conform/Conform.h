#pragma once
// Conform: two versions of one session compared cue by cue, the newer one numbered against the
// older one, and the supervisor's annotations carried over. Plain functions over two loaded,
// numbered models.
//
// Matching, per character (a track of each version):
//  tracks: the same character (blanks and letter case folded), else the same ADR tag, else the
//   track sharing the most lines of text (at least half of the smaller track's);
//  cues: 1. the same hand-set cue number; 2. the same text (blanks and case folded), by the
//   nearest start, in time order (identical lines pair first with first); 3. overlapping times
//   with similar text: words in common (2 x common / (words of both)) or characters (1 - edit
//   distance / longer length), either at least 1/2, the most similar pair first.

#include "PTSession.h"

#include <QString>

// The similarity of two lines as the matching measures it, 0 to 1000.
int32_t TextSimilarity(const QString& a, const QString& b);
// Whether the matching takes two overlapping lines as one re-worded line.
constexpr int32_t SimilarText = 500;

// What changed from older to newer, with the numbers both carry now. The same pairs and
// fields whichever way round (added and removed swapped, offsets negated).
TChangeList CompareSessions(const TPTSessionData& older, const TPTSessionData& newer);

// The change list with newer's cues numbered against older, as keeping older's numbers would
// number them (newer itself is not changed): what `diff` reports. No annotation is carried.
TChangeList DiffSessions(const TPTSessionData& older, const TPTSessionData& newer);

// Keeps the cue numbers of older in newer: carries the annotations of older's matched cues and
// tracks that newer leaves at their default (priority, note, ADD, TBW, flag, reasons; the
// character and actor corrected in Loopline), numbers newer against older, records the change
// list (with the conflicts: annotations both set, differently, where newer's stand) in
// newer.Changes and returns it. olderPath, the file older was read from, is recorded in
// newer.Info.NumbersKeptFrom; the change list names it by its file name.
TChangeList KeepNumbersFrom(TPTSessionData& newer, const TPTSessionData& older, const QString& olderPath);
