#pragma once
// The windows' one style sheet: a dark ground with light text. Every state indicator in it (a tick,
// a selected row or tab, the focus frame) stands out from what surrounds it by at least 3:1.

#include <QString>

QString WindowStyleSheet();
