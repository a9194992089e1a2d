#include "AppVersion.h"

#ifndef LOOPLINE_VERSION
#define LOOPLINE_VERSION "0.0.0"
#endif
#ifndef LOOPLINE_WEB_ADDRESS
#define LOOPLINE_WEB_ADDRESS ""
#endif

QString AppVersion() {
    return QStringLiteral(LOOPLINE_VERSION);
}

QString WebAddress() {
    return QStringLiteral(LOOPLINE_WEB_ADDRESS);
}
