/*
 * Renders a numeric cell value as text through a spreadsheet number-format code. FormatCellNumber
 * cuts the code into sections and picks one by its conditions or by the value's sign. A section
 * with date or time letters goes to FormatDateTime; any other is tokenised by NumberTokens and
 * laid out by FormatDigits and LayOut. Empty or overlong codes, non-finite values, out-of-range
 * dates, fractions and codes where no section applies fall back to FormatGeneralNumber.
 * BuiltinNumberFormat supplies the code text for a built-in format id.
 */
#include "NumberFormat.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <cmath>

namespace {
// Excel refuses longer codes; a longer one comes from a damaged or hostile file.
constexpr qsizetype MaxFormatCode = 255;
// The last serial a date format can show (31 Dec 9999); beyond it Excel shows #####.
constexpr double MaxDateSerial = 2958466;
// More decimals than a double holds are zeros.
constexpr int MaxDecimals = 30;

// The code cut into its sections at the ";" outside quotes, escapes and brackets.
QStringList Sections(const QString& code) {
    QStringList out;
    QString current;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            // An unclosed quote runs to the end of the code, so a ";" after it stays in the same
            // section.
            const qsizetype close = code.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? code.size() - 1 : close;
            current += code.mid(i, end - i + 1);
            i = end;
        } else if ((c == u'\\' || c == u'_' || c == u'*') && i + 1 < code.size()) {
            current += code.mid(i, 2);
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i);
            const qsizetype end = close < 0 ? code.size() - 1 : close;
            current += code.mid(i, end - i + 1);
            i = end;
        } else if (c == u';') {
            out.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last section is appended even when empty, so "0;" gives two sections and an empty code
    // gives one.
    out.append(current);
    return out;
}

// A condition such as [<0] or [>=100] leading a section.
struct TCondition {
    bool present = false;
    QString op;
    double number = 0;
    bool Holds(double v) const {
        if (op == u"<") return v < number;
        if (op == u"<=") return v <= number;
        if (op == u">") return v > number;
        if (op == u">=") return v >= number;
        if (op == u"<>") return v != number;
        // Any other operator, "=" included, compares for equality.
        return v == number;
    }
};

TCondition ConditionOf(const QString& section) {
    TCondition c;
    // Reads each leading bracket in turn, as in "[Red][<0]"; a later condition-like bracket
    // overwrites an earlier one.
    for (qsizetype i = 0; i < section.size() && section[i] == u'[';) {
        const qsizetype close = section.indexOf(u']', i);
        if (close < 0) break;
        const QString inner = section.mid(i + 1, close - i - 1).trimmed();
        if (!inner.isEmpty() && (inner[0] == u'<' || inner[0] == u'>' || inner[0] == u'=')) {
            qsizetype k = 1;
            // The operator is one or two characters: for "[>=100]" k becomes 2, op is ">=" and the
            // number is 100.
            if (k < inner.size() && (inner[k] == u'=' || inner[k] == u'>')) ++k;
            bool ok = false;
            c.number = inner.mid(k).toDouble(&ok);
            c.op = inner.left(k);
            // A number that does not parse leaves the condition absent.
            c.present = ok;
        }
        i = close + 1;
    }
    return c;
}

// An elapsed-time bracket: [h], [mm], [ss] ...
bool IsElapsed(const QString& inner) {
    if (inner.isEmpty()) return false;
    const QChar unit = inner[0].toLower();
    if (unit != u'h' && unit != u'm' && unit != u's') return false;
    // Every character must be the same unit letter, so "[hh]" counts while "[hm]" and "[Red]" do
    // not.
    for (QChar c : inner)
        if (c.toLower() != unit) return false;
    return true;
}

// The literal a bracket shows: the symbol of a currency [$€-407]; nothing for colours,
// conditions and locales.
QString BracketLiteral(const QString& inner) {
    if (!inner.startsWith(u'$')) return {};
    const qsizetype dash = inner.indexOf(u'-');
    // For "[$€-407]" the text between "$" and the first dash, "€", is returned; without a dash,
    // everything after "$".
    return inner.mid(1, (dash < 0 ? inner.size() : dash) - 1);
}

// Whether the section shows a date or a time.
bool IsDateSection(const QString& code) {
    bool quoted = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            // Inside quotes nothing counts until the closing quote.
            quoted = c != u'"';
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            // The escaped character is skipped, so "\d" stays a literal.
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i);
            // An unclosed bracket makes the whole section not a date.
            if (close < 0) return false;
            if (IsElapsed(code.mid(i + 1, close - i - 1))) return true;
            i = close;
        } else if (code.mid(i, 7).compare(u"General", Qt::CaseInsensitive) == 0) {
            i += 6;
        } else {
            const QChar l = c.toLower();
            // Any date or time letter outside quotes and brackets marks a date section: "mm:ss" is
            // one, while "0.00E+00" is not.
            if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's') return true;
        }
    }
    return false;
}

// Pads with leading zeros but never cuts: Pad(5, 2) is "05", and Pad(123, 2) is "123".
QString Pad(int64_t v, int width) {
    return QString::number(v).rightJustified(width, u'0');
}

// Renders a date/time serial with the tokens of a date section.
QString FormatDateTime(double serial, const QString& code, bool date1904) {
    // Works in whole milliseconds: serial 1.5 gives 129600000 ms, which is day 1 plus 43200000 ms,
    // so noon.
    const int64_t totalMs = int64_t(std::llround(serial * 86400000.0));
    const int64_t days = totalMs / 86400000;
    const int64_t ms = totalMs % 86400000;
    QDate date;
    // In the 1904 system, serial 0 is 1 Jan 1904.
    if (date1904)
        date = QDate(1904, 1, 1).addDays(days);
    else
        date = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);

    // Tokens first, so "m" can be told apart: minutes right after an hour or before seconds.
    struct TToken {
        QString text;
        // false for placeholders (date and time letters, elapsed brackets, AM/PM, fractions of a
        // second), which the second pass fills in.
        bool literal;
    };
    QList<TToken> tokens;
    bool ampm = false;
    for (qsizetype i = 0; i < code.size();) {
        const QChar c = code[i];
        const QChar l = c.toLower();
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            // With an unclosed quote, the rest of the code is the literal.
            const qsizetype end = close < 0 ? code.size() : close;
            tokens.append({code.mid(i + 1, end - i - 1), true});
            i = end + 1;
        } else if (c == u'\\' && i + 1 < code.size()) {
            tokens.append({QString(code[i + 1]), true});
            i += 2;
        } else if (c == u'_' && i + 1 < code.size()) {
            // An underscore and its character become one space; "*" and its fill character are
            // dropped.
            tokens.append({" ", true});
            i += 2;
        } else if (c == u'*' && i + 1 < code.size()) {
            i += 2;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i);
            const qsizetype end = close < 0 ? code.size() : close;
            const QString inner = code.mid(i + 1, end - i - 1);
            // An elapsed bracket keeps its lowercased unit and width, such as "[hh]"; any other
            // bracket gives its literal, empty for colours and conditions.
            if (IsElapsed(inner))
                tokens.append({"[" + inner.toLower() + "]", false});
            else
                tokens.append({BracketLiteral(inner), true});
            i = end + 1;
        } else if (code.mid(i, 5).toUpper() == u"AM/PM") {
            tokens.append({"AM/PM", false});
            ampm = true;
            i += 5;
        } else if (code.mid(i, 3).toUpper() == u"A/P") {
            tokens.append({"A/P", false});
            ampm = true;
            i += 3;
        } else if (l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's') {
            qsizetype j = i;
            // A run of the same letter is one token, such as "yyyy" or "mmm".
            while (j < code.size() && code[j].toLower() == l)
                ++j;
            tokens.append({code.mid(i, j - i).toLower(), false});
            i = j;
        } else if (c == u'.' && i + 1 < code.size() && code[i + 1] == u'0') {
            qsizetype j = i + 1;
            while (j < code.size() && code[j] == u'0')
                ++j;
            tokens.append({code.mid(i, j - i), false});
            i = j;
        } else {
            tokens.append({QString(c), true});
            ++i;
        }
    }

    // These are hours within the day only; elapsed brackets add the whole days back.
    const int64_t hours = ms / 3600000;
    const int64_t minutes = ms / 60000 % 60;
    const int64_t seconds = ms / 1000 % 60;
    QString out;
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        const TToken& t = tokens[k];
        if (t.literal) {
            out += t.text;
            continue;
        }
        const QString& s = t.text;
        // Whether the nearest non-literal token in a direction is of this unit ("h", "[h]", ...).
        auto near = [&](QChar unit, int direction) {
            for (qsizetype j = k + direction; j >= 0 && j < tokens.size(); j += direction) {
                if (tokens[j].literal) continue;
                const QString& u = tokens[j].text;
                return u.startsWith(unit) || (u.size() > 1 && u[0] == u'[' && u[1] == unit);
            }
            return false;
        };
        if (s.startsWith(u'[')) {
            const QChar unit = s[1];
            // The elapsed count includes whole days and is padded to the letter count but never
            // cut: serial 1.25 under "[h]" gives 30.
            const int width = int(s.size() - 2);
            if (unit == u'h') out += Pad(days * 24 + hours, width);
            if (unit == u'm') out += Pad((days * 24 + hours) * 60 + minutes, width);
            if (unit == u's') out += Pad(((days * 24 + hours) * 60 + minutes) * 60 + seconds, width);
        } else if (s.startsWith(u'y')) {
            // One or two y's give the last two digits of the year; more give all four.
            out += s.size() <= 2 ? Pad(date.year() % 100, 2) : Pad(date.year(), 4);
        } else if (s.startsWith(u'm')) {
            // One or two m's show minutes when an hour comes before or seconds come after,
            // otherwise the month number. Three give the short English month name, and four or
            // more the long one.
            if (s.size() <= 2 && (near(u'h', -1) || near(u's', 1)))
                out += Pad(minutes, int(s.size()));
            else if (s.size() <= 2)
                out += Pad(date.month(), int(s.size()));
            else if (s.size() == 3)
                out += QLocale::c().monthName(date.month(), QLocale::ShortFormat);
            else
                out += QLocale::c().monthName(date.month(), QLocale::LongFormat);
        } else if (s.startsWith(u'd')) {
            // d and dd give the day of the month; ddd gives the short weekday name, and more give
            // the long one.
            if (s.size() <= 2)
                out += Pad(date.day(), int(s.size()));
            else
                out += QLocale::c().dayName(date.dayOfWeek(),
                                            s.size() == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
        } else if (s.startsWith(u'h')) {
            int64_t h = hours;
            // On the 12-hour clock, hours 0 and 12 show as 12 and hour 13 shows as 1.
            if (ampm) h = h % 12 == 0 ? 12 : h % 12;
            // Padding stops at two digits, so "hhh" pads like "hh".
            out += Pad(h, std::min<int>(int(s.size()), 2));
        } else if (s.startsWith(u's')) {
            out += Pad(seconds, std::min<int>(int(s.size()), 2));
        } else if (s.startsWith(u'.')) {
            // Up to three decimals of a second, cut from the milliseconds, not rounded: 1234 ms
            // under ".00" gives ".23".
            const int digits = std::min<int>(int(s.size() - 1), 3);
            out += "." + Pad(ms % 1000, 3).left(digits);
        } else if (s == u"AM/PM") {
            out += hours < 12 ? "AM" : "PM";
        } else if (s == u"A/P") {
            out += hours < 12 ? "A" : "P";
        }
    }
    return out;
}

// ---- digits ----

enum class TTok : uint8_t { Literal, Digit, Point, Comma, Exponent, General, Fraction };

struct TToken {
    TTok kind;
    QString text;         // the literal; the placeholder ("0", "#" or "?"); the exponent's sign
    bool percent = false; // a "%" outside quotes, which also scales the number
};

QList<TToken> NumberTokens(const QString& code) {
    QList<TToken> tokens;
    bool point = false;
    // Runs of literal text merge into one token but never into a percent token, so each "%" stays
    // its own token and scales once.
    auto literal = [&](const QString& text) {
        if (!tokens.isEmpty() && tokens.last().kind == TTok::Literal && !tokens.last().percent)
            tokens.last().text += text;
        else
            tokens.append({TTok::Literal, text});
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? code.size() : close;
            literal(code.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == u'\\' && i + 1 < code.size()) {
            // A backslash takes the next character literally.
            literal(code[++i]);
        } else if (c == u'_' && i + 1 < code.size()) {
            literal(QStringLiteral(" "));
            ++i;
        } else if (c == u'*' && i + 1 < code.size()) {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i);
            const qsizetype end = close < 0 ? code.size() : close;
            literal(BracketLiteral(code.mid(i + 1, end - i - 1)));
            i = end;
        } else if ((c == u'E' || c == u'e') && i + 1 < code.size() &&
                   (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            // E counts as an exponent only when a sign follows it; the sign becomes the token
            // text, and E alone stays a literal.
            tokens.append({TTok::Exponent, QString(code[++i])});
        } else if (c == u'0' || c == u'#' || c == u'?') {
            tokens.append({TTok::Digit, QString(c)});
        } else if (c == u'.' && !point) {
            point = true;
            tokens.append({TTok::Point, {}});
        } else if (c == u',') {
            tokens.append({TTok::Comma, {}});
        } else if (c == u'/') {
            tokens.append({TTok::Fraction, {}});
        } else if (c == u'%') {
            tokens.append({TTok::Literal, QStringLiteral("%"), true});
        } else if (c == u'@') {
            tokens.append({TTok::General, {}});
        } else if (code.mid(i, 7).compare(u"General", Qt::CaseInsensitive) == 0) {
            tokens.append({TTok::General, {}});
            i += 6;
        } else {
            literal(c);
        }
    }
    return tokens;
}

// The digits of a non-negative number laid out on the placeholders tokens[from, to).
QString LayOut(double value, const QList<TToken>& tokens, qsizetype from, qsizetype to) {
    // With no decimal point, point stays at to and every placeholder is an integer one.
    qsizetype point = to;
    for (qsizetype i = from; i < to; ++i)
        if (tokens[i].kind == TTok::Point) {
            point = i;
            break;
        }
    int intPlaces = 0, intZeros = 0, decimals = 0;
    qsizetype firstInt = -1, lastInt = -1;
    for (qsizetype i = from; i < to; ++i) {
        if (tokens[i].kind != TTok::Digit) continue;
        if (i < point) {
            ++intPlaces;
            // intZeros counts the "0" placeholders, which set the minimum number of integer digits
            // shown.
            intZeros += tokens[i].text == u"0";
            if (firstInt < 0) firstInt = i;
            lastInt = i;
        } else {
            ++decimals;
        }
    }
    // A comma between integer placeholders groups thousands.
    bool grouping = false;
    // In "#,##0" the comma sits between the first and last integer placeholders, so grouping is
    // on. A trailing comma, as in "0,", scales instead and is handled in FormatDigits.
    for (qsizetype i = firstInt + 1; i < lastInt && firstInt >= 0; ++i)
        grouping = grouping || tokens[i].kind == TTok::Comma;

    // Rounds to as many decimals as there are decimal placeholders: 3.14159 under "0.00" gives
    // "3.14".
    const QString fixed = QString::number(value, 'f', std::min(decimals, MaxDecimals));
    const qsizetype dot = fixed.indexOf(u'.');
    QString digits = dot < 0 ? fixed : fixed.left(dot);
    const QString fraction = dot < 0 ? QString() : fixed.mid(dot + 1);
    // A zero integer part with no "0" placeholder shows nothing: 0.5 under "#.00" gives ".50".
    if (digits == u"0" && intZeros == 0) digits.clear();

    QString out;
    if (grouping) {
        // When grouped, the digits are padded to intZeros, grouped by threes and placed at the
        // first placeholder. Only literals outside the placeholder span are kept: 1234567 under
        // "#,##0" gives "1,234,567".
        digits = digits.rightJustified(intZeros, u'0');
        for (qsizetype k = digits.size() - 3; k > 0; k -= 3)
            digits.insert(k, u',');
        for (qsizetype i = from; i < point; ++i) {
            if (i == firstInt) out += digits;
            if (tokens[i].kind == TTok::Literal && (i < firstInt || i > lastInt)) out += tokens[i].text;
        }
    } else {
        // Right to left: each placeholder takes the next digit; the leftmost takes all that remain.
        QStringList pieces;
        qsizetype left = digits.size();
        for (qsizetype i = point - 1; i >= from; --i) {
            const TToken& t = tokens[i];
            if (t.kind == TTok::Literal) {
                pieces.prepend(t.text);
            } else if (t.kind == TTok::Digit) {
                // The leftmost placeholder takes every remaining digit, so 12345 under "00" gives
                // "12345" rather than "45".
                if (i == firstInt && left > 0) {
                    pieces.prepend(digits.left(left));
                    left = 0;
                } else if (left > 0) {
                    pieces.prepend(digits.mid(--left, 1));
                } else if (t.text == u"0") {
                    pieces.prepend(QStringLiteral("0"));
                } else if (t.text == u"?") {
                    pieces.prepend(QStringLiteral(" "));
                }
            }
        }
        // A section with decimals but no integer placeholder still shows a nonzero integer part in
        // front: 12.5 under ".00" gives "12.50".
        if (firstInt < 0 && !digits.isEmpty() && digits != u"0") pieces.prepend(digits);
        out = pieces.join(QString());
    }

    // Decimals: a "#" drops a trailing zero, a "?" shows it as a blank.
    qsizetype lastNonZero = -1;
    for (qsizetype k = 0; k < fraction.size(); ++k)
        if (fraction[k] != u'0') lastNonZero = k;
    qsizetype k = 0;
    for (qsizetype i = point; i < to; ++i) {
        const TToken& t = tokens[i];
        if (t.kind == TTok::Point) {
            out += u'.';
        } else if (t.kind == TTok::Literal) {
            out += t.text;
        } else if (t.kind == TTok::Digit) {
            // Decimals up to the last nonzero one always show, whatever the placeholder: 1.5 under
            // "0.0#" gives "1.5".
            if (k <= lastNonZero)
                out += fraction[k];
            else if (t.text == u"0")
                out += u'0';
            else if (t.text == u"?")
                out += u' ';
            ++k;
        }
    }
    return out;
}

// A non-negative number through a section of digits, literals and an exponent.
QString FormatDigits(double value, const QList<TToken>& tokens) {
    qsizetype exponent = tokens.size();
    int places = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        // Only the first signed E is taken as the exponent.
        if (tokens[i].kind == TTok::Exponent && exponent == tokens.size()) exponent = i;
        // Each percent token multiplies by 100: 0.25 under "0%" gives "25%".
        if (tokens[i].percent) value *= 100;
        if (tokens[i].kind == TTok::Digit) ++places;
    }
    // With no placeholder, literals are shown as they are, and "@" or General shows the scaled
    // number in general form.
    if (places == 0) {
        QString out;
        for (const TToken& t : tokens)
            out += t.kind == TTok::General ? FormatGeneralNumber(value) : t.text;
        return out;
    }
    int intPlaces = 0, decimals = 0;
    qsizetype lastInt = -1, point = exponent;
    for (qsizetype i = 0; i < exponent; ++i) {
        if (tokens[i].kind == TTok::Point && point == exponent) point = i;
        if (tokens[i].kind != TTok::Digit) continue;
        if (i < point) {
            ++intPlaces;
            lastInt = i;
        } else {
            ++decimals;
        }
    }
    // Commas right after the last integer placeholder scale by a thousand each.
    for (qsizetype i = lastInt + 1; lastInt >= 0 && i < point && tokens[i].kind == TTok::Comma; ++i)
        value /= 1000;
    // Without an exponent, the whole section is laid out after any scaling: 1234567 under "0,"
    // gives "1235".
    if (exponent == tokens.size()) return LayOut(value, tokens, 0, tokens.size());

    // Several integer placeholders keep the exponent a multiple of their count (##0.0E+0).
    const int step = std::max(intPlaces, 1);
    int power = 0;
    // A zero value keeps power 0, since its logarithm has no finite value.
    if (value > 0) {
        const int e = int(std::floor(std::log10(value)));
        // Under "##0.0E+0", 12345 has e 4 and step 3, so the power is 3 and the mantissa 12.345
        // shows as "12.3E+3".
        power = intPlaces > 1 ? int(std::floor(double(e) / step)) * step : e;
        // Rounding that carries into a new digit (9.996 -> 10.00) moves one step up.
        const double shown =
            QString::number(value / std::pow(10.0, power), 'f', std::min(decimals, MaxDecimals)).toDouble();
        // Under "0.00E+00", 9.996 rounds to 10.00 at power 0, so the power rises to 1 and
        // "1.00E+01" is shown.
        if (shown >= std::pow(10.0, step)) power += step;
    }
    QString out = LayOut(value / std::pow(10.0, power), tokens, 0, exponent) + u'E';
    // A negative power always shows "-"; a positive one shows "+" only when the code has "E+".
    out += power < 0 ? QStringLiteral("-") : tokens[exponent].text == u"+" ? QStringLiteral("+") : QString();
    int expZeros = 0;
    qsizetype after = exponent + 1;
    for (; after < tokens.size() && tokens[after].kind == TTok::Digit; ++after)
        expZeros += tokens[after].text == u"0";
    // The exponent is padded to the count of its "0" placeholders: power 5 under "E+00" gives
    // "05".
    out += QString::number(std::abs(power)).rightJustified(expZeros, u'0');
    for (; after < tokens.size(); ++after)
        if (tokens[after].kind == TTok::Literal) out += tokens[after].text;
    return out;
}
} // namespace

// Code text for the ids listed below (0 to 22, 37 to 40, 45 to 49); any other id gives an empty
// string, which FormatCellNumber renders in general form.
QString BuiltinNumberFormat(int id) {
    switch (id) {
    case 0:
        return QStringLiteral("General");
    case 1:
        return QStringLiteral("0");
    case 2:
        return QStringLiteral("0.00");
    case 3:
        return QStringLiteral("#,##0");
    case 4:
        return QStringLiteral("#,##0.00");
    case 5:
        return QStringLiteral("\"$\"#,##0_);\\(\"$\"#,##0\\)");
    case 6:
        return QStringLiteral("\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)");
    case 7:
        return QStringLiteral("\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)");
    case 8:
        return QStringLiteral("\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)");
    case 9:
        return QStringLiteral("0%");
    case 10:
        return QStringLiteral("0.00%");
    case 11:
        return QStringLiteral("0.00E+00");
    case 12:
        return QStringLiteral("# ?/?");
    case 13:
        return QStringLiteral("# ?\?/?\?");
    case 14:
        return QStringLiteral("mm-dd-yy");
    case 15:
        return QStringLiteral("d-mmm-yy");
    case 16:
        return QStringLiteral("d-mmm");
    case 17:
        return QStringLiteral("mmm-yy");
    case 18:
        return QStringLiteral("h:mm AM/PM");
    case 19:
        return QStringLiteral("h:mm:ss AM/PM");
    case 20:
        return QStringLiteral("h:mm");
    case 21:
        return QStringLiteral("h:mm:ss");
    case 22:
        return QStringLiteral("m/d/yy h:mm");
    case 37:
        return QStringLiteral("#,##0 ;(#,##0)");
    case 38:
        return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39:
        return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40:
        return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45:
        return QStringLiteral("mm:ss");
    case 46:
        return QStringLiteral("[h]:mm:ss");
    case 47:
        return QStringLiteral("mm:ss.0");
    case 48:
        return QStringLiteral("##0.0E+0");
    case 49:
        return QStringLiteral("@");
    default:
        return {};
    }
}

QString FormatGeneralNumber(double v) {
    // Whole numbers under 1e15 in size print with no decimals or exponent, so 3.0 gives "3". Other
    // numbers use up to 15 significant digits, so 0.1 + 0.2 shows "0.3".
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(int64_t(v));
    return QString::number(v, 'g', 15);
}

QString FormatCellNumber(double value, const QString& code, bool date1904) {
    // Infinite and NaN values never reach the section code.
    if (code.isEmpty() || code.size() > MaxFormatCode || !std::isfinite(value))
        return FormatGeneralNumber(value);
    const QStringList sections = Sections(code);
    // Which section shows the value: conditions where the code has them, else by the sign.
    qsizetype index = 0;
    const TCondition first = ConditionOf(sections[0]);
    const TCondition second = sections.size() > 1 ? ConditionOf(sections[1]) : TCondition();
    // With a condition in either of the first two sections, the first section is taken if its
    // condition holds. Otherwise the second is taken if it has no condition or its own holds, then
    // a third if there is one; else the number shows in general form. Under "[>=100]0;0.00", 150
    // takes section 0 and 5 takes section 1.
    if (first.present || second.present) {
        if (first.present && first.Holds(value))
            index = 0;
        else if (sections.size() > 1 && (!second.present || second.Holds(value)))
            index = 1;
        else if (sections.size() > 2)
            index = 2;
        else
            return FormatGeneralNumber(value);
    } else if (sections.size() >= 2 && value < 0) {
        index = 1;
    } else if (sections.size() >= 3 && value == 0) {
        index = 2;
    }
    const QString& section = sections[index];
    // The negative section shows the size alone; any other shows a minus sign itself.
    const QString sign = value < 0 && index != 1 ? QStringLiteral("-") : QString();
    const double size = std::fabs(value);

    if (IsDateSection(section)) {
        // Negative serials and those past the last date show in general form, so -1 under "h:mm"
        // gives "-1".
        if (value < 0 || value >= MaxDateSerial) return FormatGeneralNumber(value);
        return FormatDateTime(value, section, date1904);
    }
    const QList<TToken> tokens = NumberTokens(section);
    // A section holding a "/" shows the value in general form: 0.5 under "# ?/?" gives "0.5".
    for (const TToken& t : tokens)
        if (t.kind == TTok::Fraction) return FormatGeneralNumber(value);
    // The digits always get the magnitude, so the sign string is the only minus added.
    return sign + FormatDigits(size, tokens);
}
