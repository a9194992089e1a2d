#pragma once
// The program's version as every report, backup and window shows it.

#include <QString>

// The build's project version (a macOS bundle's CFBundleVersion carries the same number).
QString AppVersion();

// The web address the build names for reports and windows; empty when it names none.
QString WebAddress();
