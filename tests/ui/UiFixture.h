#pragma once
// What the widget tests share: readable Qt strings in failures, a window set on fresh preferences.

#include "common/TestSupport.h"

#include <QString>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
