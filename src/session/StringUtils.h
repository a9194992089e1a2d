#pragma once
// Text helpers shared by the model, the readers and the writers. Positions count from 1.

#include <QString>
#include <QStringList>
#include <cstdint>

// Text read as a 32-bit integer: leading blanks, an optional sign, decimal digits or a
// hexadecimal number after "$", "0x" or "x". Anything else (a trailing blank too) or an
// overflow gives def.
int32_t StrToIntDef(const QString& text, int32_t def, bool allowHex = true);
// Low 16 bits of the integer, as a signed value.
int16_t StrToInt16Def(const QString& text, int16_t def);

// Trim every character with a code up to 32 from both ends.
QString TrimControl(const QString& text);
QStringView TrimControl(QStringView text);

QString DupBaseName(const QString& name);
QString RemoveCommonSuffixes(const QString& name);
QString MakeLegalFileName(const QString& text);
QString TrimDots(const QString& text);
int PosChar(QChar c, const QString& text);
int CountChar(const QString& text, QChar c);
int IndexOfPrefixText(const QString& text, const QStringList& list);
int SystemTextCodePage();

// The text with every control character and DEL written as \xNN, so that text from a file
// shown in a message is visible and never cuts the message short.
QString PrintableText(const QString& text);
