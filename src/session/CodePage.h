#pragma once
// 8-bit code pages through ICU: 10000 (Mac Roman; 10001..10130 the other classic Mac
// encodings), 1252 (Windows Latin 1); 65001 is UTF-8.

#include <QByteArray>
#include <QString>

constexpr int CodePageMacRoman = 10000;
constexpr int CodePageWindows1252 = 1252;
constexpr int CodePageUTF8 = 65001;

QString DecodeCodePage(const QByteArray& bytes, int codePage);
// Characters the code page cannot hold become "?".
QByteArray EncodeCodePage(const QString& text, int codePage);
