#include "AppVersion.h"

#ifndef LOOPLINE_VERSION
#define LOOPLINE_VERSION "0.0.0"
#endif

QString AppVersion() { return QStringLiteral(LOOPLINE_VERSION); }
