/*
 * Builds a PDF file in memory. Each object is appended to one output buffer, and its byte offset
 * is recorded so that Finish can write the cross-reference table at the end. A page collects its
 * drawing operators as text in a content string, which is deflated into a stream object when the
 * next page starts or when Finish runs. The last fill, stroke colour and line width are cached so
 * unchanged ones are not written again. Each TrueType program is read once per process and shared;
 * each document records the glyphs it used and the text behind them, and Finish embeds a subset of
 * every font that has TrueType outlines. Objects 1 to 4 are reserved up front so that pages can
 * refer to them before Finish writes them.
 */
#include "PdfDocument.h"

#include "LooplineError.h"

#include <QCryptographicHash>
#include <QImage>
#include <QMutex>
#include <QPainterPath>

#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace {
// Page content is deflated at the fastest level: it is most of the file and of the time.
constexpr int ContentLevel = Z_BEST_SPEED;
// Also used for image streams.
constexpr int FontLevel = Z_DEFAULT_COMPRESSION; // once per font and document, small
// Fixed object numbers, reserved by the constructor's offsets table; page dictionaries refer to 2
// and 3 and the trailer to 1 and 4 before Finish writes them.
constexpr int Catalog = 1, Pages = 2, Resources = 3, Info = 4;

// TrueType tables are big-endian; callers check the table size before reading.
quint16 U16(const QByteArray& b, qsizetype at) {
    return quint16((uchar(b[at]) << 8) | uchar(b[at + 1]));
}
qint16 S16(const QByteArray& b, qsizetype at) {
    return qint16(U16(b, at));
}
quint32 U32(const QByteArray& b, qsizetype at) {
    return (quint32(U16(b, at)) << 16) | U16(b, at + 2);
}
void Put16(QByteArray& b, qsizetype at, quint16 v) {
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
void Put32(QByteArray& b, qsizetype at, quint32 v) {
    Put16(b, at, quint16(v >> 16));
    Put16(b, at + 2, quint16(v));
}
void Append16(QByteArray& b, quint16 v) {
    b.append(char(v >> 8)).append(char(v));
}
void Append32(QByteArray& b, quint32 v) {
    Append16(b, quint16(v >> 16));
    Append16(b, quint16(v));
}

// A number as PDF writes it: at most three decimals, no trailing zeros.
template <typename Buffer> void Number(Buffer& b, double v) {
    // Rounds to thousandths, then writes the integer part and up to three fraction digits,
    // stopping at the first trailing zero: 2.5 gives 2500 and "2.5", 1.05 gives 1050 and "1.05",
    // and -1.2345 rounds half away from zero to -1235 and "-1.235". A value under half a
    // thousandth, of either sign, writes "0" with no minus.
    qint64 m = std::llround(v * 1000);
    char s[32];
    char* end = s;
    if (m < 0) *end++ = '-', m = -m;
    end = std::to_chars(end, s + sizeof s, m / 1000).ptr;
    if (int frac = int(m % 1000)) {
        *end++ = '.';
        *end++ = char('0' + frac / 100);
        if ((frac %= 100) != 0) {
            *end++ = char('0' + frac / 10);
            if (frac % 10) *end++ = char('0' + frac % 10);
        }
    }
    b.append(s, end - s);
}

// Writes the colour as three components from 0 to 1 followed by the operator, so (255, 128, 0)
// with "rg" gives "1 0.502 0 rg".
void Color(std::string& b, QRgb c, const char* op) {
    Number(b, qRed(c) / 255.0);
    b += ' ';
    Number(b, qGreen(c) / 255.0);
    b += ' ';
    Number(b, qBlue(c) / 255.0);
    b += ' ';
    b += op;
    b += '\n';
}

// compress2 writes the zlib format that the FlateDecode filter reads; the buffer is sized by
// compressBound and then cut to the size actually written.
QByteArray Deflate(std::string_view data, int level) {
    uLongf size = compressBound(uLong(data.size()));
    QByteArray packed(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                  uLong(data.size()), level) != Z_OK)
        throw ELooplineError(QStringLiteral("A PDF stream could not be compressed"));
    packed.truncate(qsizetype(size));
    return packed;
}

// A text string as PDF writes it: UTF-16 with a byte order mark, in hexadecimal, so that any
// character (and no parenthesis or backslash) can be written without escapes.
QByteArray TextString(const QString& s) {
    // An empty string is written as an empty literal rather than as a lone byte order mark.
    if (s.isEmpty()) return "()";
    QByteArray b = "<FEFF";
    for (QChar c : s)
        b.append(QByteArray::number(c.unicode() + 0x10000, 16).mid(1).toUpper());
    return b + '>';
}

// A TrueType font program as its tables, read once per process and shared by every document.
struct TFontProgram {
    // From FontKey; it tells apart the fonts in the process-wide cache and seeds a subset's name
    // tag.
    QByteArray Key;
    QByteArray PostScriptName;
    std::map<QByteArray, QByteArray> Tables;
    bool Outlines = false; // has TrueType outlines (else it is drawn as paths)
    // Read from head later; every metric below is scaled from these units to thousandths of an em.
    int UnitsPerEm = 1000;
    int Glyphs = 0;
    std::vector<quint32> Loca; // Glyphs + 1 offsets into glyf
    // Advance widths by glyph, in font units.
    std::vector<quint16> Advances;
    double Ascent = 0, Descent = 0, CapHeight = 0;
    // The head bounding box in thousandths of an em.
    int BBox[4] = {0, 0, 0, 0};

    // The glyph's components, when it is a composite glyph.
    QList<quint16> Components(quint32 glyph) const {
        QList<quint16> parts;
        const QByteArray& glyf = Tables.at("glyf");
        const qsizetype start = Loca[glyph], end = Loca[glyph + 1];
        // A negative contour count at the glyph's start marks a composite glyph; its component
        // records begin after the 10-byte glyph header.
        if (end - start < 10 || S16(glyf, start) >= 0) return parts;
        qsizetype at = start + 10;
        for (;;) {
            // Stops at the glyph's end, so a truncated record ends the list instead of reading
            // into the next glyph.
            if (at + 4 > end) break;
            const quint16 flags = U16(glyf, at);
            parts.append(U16(glyf, at + 2));
            at += 4 + ((flags & 1) ? 4 : 2); // arguments are words or bytes
            if (flags & 8)
                at += 2; // a scale
            else if (flags & 0x40)
                at += 4; // x and y scales
            else if (flags & 0x80)
                at += 8;                // a two by two matrix
            if (!(flags & 0x20)) break; // no more components
        }
        return parts;
    }
};

// The hash of the head table tells apart different font files that share names, weight and style.
QByteArray FontKey(const QRawFont& font) {
    return font.familyName().toUtf8() + '/' + font.styleName().toUtf8() + '/' +
           QByteArray::number(int(font.weight())) + '/' + QByteArray::number(int(font.style())) + '/' +
           QCryptographicHash::hash(font.fontTable("head"), QCryptographicHash::Md5).toHex();
}

// Searches the name table for name ID 6. Its header holds the record count at 2 and the string
// storage offset at 4, and each 12-byte record from 6 holds platform, name ID, length and offset.
// Platforms 0 and 3 store UTF-16BE, so the odd bytes are kept as the low byte of each unit. With
// no usable record it falls back to family and style with spaces removed, so "Report Sans" and
// "Bold" give "ReportSans-Bold".
QByteArray PostScriptName(const QByteArray& name, const QRawFont& font) {
    if (name.size() >= 6) {
        const int count = U16(name, 2), strings = U16(name, 4);
        for (int i = 0; i < count && 6 + 12 * (i + 1) <= name.size(); ++i) {
            const qsizetype r = 6 + 12 * i;
            const int platform = U16(name, r), id = U16(name, r + 6), length = U16(name, r + 8);
            const qsizetype at = strings + U16(name, r + 10);
            if (id != 6 || at + length > name.size()) continue;
            QByteArray ps;
            if (platform == 3 || platform == 0)
                for (int k = 1; k < length; k += 2)
                    ps.append(name[at + k]);
            else
                ps = name.mid(at, length);
            if (!ps.isEmpty()) return ps;
        }
    }
    QByteArray ps = (font.familyName() + u'-' + font.styleName()).toLatin1();
    ps.replace(' ', "");
    return ps;
}

// Builds each program once under a process-wide mutex, so documents on different threads share it;
// the map slot is filled while the lock is held, and other callers wait for it.
std::shared_ptr<const TFontProgram> Program(const QRawFont& font, const QByteArray& key) {
    static QMutex mutex;
    static std::map<QByteArray, std::shared_ptr<const TFontProgram>> programs;
    QMutexLocker lock(&mutex);
    auto& slot = programs[key];
    if (slot) return slot;
    auto p = std::make_shared<TFontProgram>();
    p->Key = key;
    // Only the tables needed to draw and measure glyphs are copied; the name table is read just
    // for the PostScript name.
    for (const char* tag : {"head", "hhea", "maxp", "hmtx", "loca", "glyf", "cvt ", "fpgm", "prep", "OS/2"}) {
        const QByteArray table = font.fontTable(tag);
        if (!table.isEmpty()) p->Tables[tag] = table;
    }
    p->PostScriptName = PostScriptName(font.fontTable("name"), font);
    const auto has = [&](const char* tag) { return p->Tables.count(tag) > 0; };
    p->Outlines = has("head") && has("hhea") && has("maxp") && has("hmtx") && has("loca") && has("glyf");
    if (p->Outlines) {
        const QByteArray &head = p->Tables["head"], &hhea = p->Tables["hhea"], &maxp = p->Tables["maxp"],
                         &hmtx = p->Tables["hmtx"], &loca = p->Tables["loca"];
        // The smallest sizes that still hold the fields read below: indexToLocFormat at 50 in
        // head, numberOfHMetrics at 34 in hhea, and numGlyphs at 4 in maxp.
        p->Outlines = head.size() >= 54 && hhea.size() >= 36 && maxp.size() >= 6;
        if (p->Outlines) {
            // Clamped to at least 16 so a zero or garbled value cannot divide by zero below.
            p->UnitsPerEm = std::max<int>(16, U16(head, 18));
            for (int k = 0; k < 4; ++k)
                p->BBox[k] = S16(head, 36 + 2 * k) * 1000 / p->UnitsPerEm;
            p->Glyphs = U16(maxp, 4);
            // Format 1 stores 32-bit offsets; format 0 stores 16-bit offsets halved, which is why
            // those are doubled below.
            const bool longOffsets = S16(head, 50) == 1;
            p->Loca.resize(size_t(p->Glyphs) + 1, 0);
            for (int g = 0; g <= p->Glyphs; ++g) {
                const qsizetype at = longOffsets ? 4 * g : 2 * g;
                // A loca table shorter than the glyph count leaves the remaining offsets at 0.
                if (at + (longOffsets ? 4 : 2) > loca.size()) break;
                p->Loca[size_t(g)] = longOffsets ? U32(loca, at) : 2u * U16(loca, at);
            }
            const qsizetype glyfSize = p->Tables["glyf"].size();
            for (quint32& o : p->Loca)
                o = std::min<quint32>(o, quint32(glyfSize));
            const int metrics = U16(hhea, 34);
            p->Advances.resize(size_t(p->Glyphs), 0);
            for (int g = 0; g < p->Glyphs; ++g) {
                // hmtx holds 4-byte records (advance, side bearing); glyphs past numberOfHMetrics
                // reuse the last advance. With 3 metrics, glyph 5 reads at offset 8.
                const qsizetype at = 4 * std::min(g, std::max(metrics - 1, 0));
                if (at + 2 <= hmtx.size()) p->Advances[size_t(g)] = U16(hmtx, at);
            }
            p->Ascent = S16(hhea, 4) * 1000.0 / p->UnitsPerEm;
            p->Descent = S16(hhea, 6) * 1000.0 / p->UnitsPerEm;
            const QByteArray os2 = p->Tables.count("OS/2") ? p->Tables["OS/2"] : QByteArray();
            // sCapHeight sits at 88 in OS/2 tables of version 2 and later; a shorter table, or
            // none, falls back to the ascent.
            p->CapHeight = os2.size() >= 90 ? S16(os2, 88) * 1000.0 / p->UnitsPerEm : p->Ascent;
        }
    }
    slot = p;
    return slot;
}

// The font program with only the given glyphs' outlines; glyph numbers stay as they are.
QByteArray Subset(const TFontProgram& p, const std::set<quint32>& used) {
    // Glyph 0 is always kept, since Glyphs draws any out-of-range glyph number as 0.
    std::set<quint32> keep{0};
    QList<quint32> todo(used.begin(), used.end());
    while (!todo.isEmpty()) {
        const quint32 g = todo.takeLast();
        // Skipping glyphs already kept also ends any cycle among composite components.
        if (g >= quint32(p.Glyphs) || !keep.insert(g).second) continue;
        for (quint16 part : p.Components(g))
            todo.append(part);
    }
    const QByteArray& glyf = p.Tables.at("glyf");
    QByteArray newGlyf, newLoca;
    // Every glyph keeps a loca entry, so glyph numbers need no remapping; a dropped glyph gets two
    // equal offsets and so has no outline.
    for (int g = 0; g < p.Glyphs; ++g) {
        Append32(newLoca, quint32(newGlyf.size()));
        if (!keep.count(quint32(g))) continue;
        newGlyf.append(glyf.mid(p.Loca[size_t(g)], p.Loca[size_t(g) + 1] - p.Loca[size_t(g)]));
        // Padding each glyph to four bytes keeps every long offset on a 4-byte boundary.
        while (newGlyf.size() % 4)
            newGlyf.append('\0');
    }
    Append32(newLoca, quint32(newGlyf.size()));
    std::map<QByteArray, QByteArray> tables;
    for (const char* tag : {"head", "hhea", "maxp", "hmtx", "cvt ", "fpgm", "prep"})
        if (p.Tables.count(tag)) tables[tag] = p.Tables.at(tag);
    tables["glyf"] = newGlyf;
    tables["loca"] = newLoca;
    Put32(tables["head"], 8, 0);  // checkSumAdjustment, not checked in a PDF
    Put16(tables["head"], 50, 1); // long loca offsets
    QByteArray file;
    const int count = int(tables.size());
    // The table directory's search fields: power is the largest power of two not above the table
    // count. With 9 tables that is 8, giving searchRange 128, entrySelector 3 and rangeShift 16.
    int power = 1, log = 0;
    while (power * 2 <= count)
        power *= 2, ++log;
    // Version 1.0, the tag of a font with TrueType outlines.
    Append32(file, 0x00010000);
    Append16(file, quint16(count));
    Append16(file, quint16(power * 16));
    Append16(file, quint16(log));
    Append16(file, quint16(count * 16 - power * 16));
    // The 12-byte header and 16 bytes per directory entry come before the first table.
    qsizetype offset = 12 + 16 * count;
    QByteArray body;
    for (const auto& [tag, data] : tables) { // std::map keeps the tags sorted, as the format asks
        QByteArray padded = data;
        while (padded.size() % 4)
            padded.append('\0');
        // The checksum sums the zero-padded table as big-endian 32-bit words, wrapping around.
        quint32 sum = 0;
        for (qsizetype k = 0; k < padded.size(); k += 4)
            sum += U32(padded, k);
        file.append(tag);
        Append32(file, sum);
        Append32(file, quint32(offset + body.size()));
        // The directory records the unpadded length, while the offsets step by the padded size.
        Append32(file, quint32(data.size()));
        body.append(padded);
    }
    return file + body;
}

// Writes the low 16 bits as four uppercase hex digits.
void Hex4(QByteArray& b, quint32 v) {
    static const char digits[] = "0123456789ABCDEF";
    const char s[4] = {digits[(v >> 12) & 15], digits[(v >> 8) & 15], digits[(v >> 4) & 15], digits[v & 15]};
    b.append(s, 4);
}

// A glyph's two-byte code inside a literal string.
void Code(std::string& b, quint32 g) {
    // Identity-H codes are the glyph number as two big-endian bytes. Parentheses and backslashes
    // are escaped, and a carriage return is written as \r because a reader turns a raw end-of-line
    // in a literal string into a line feed.
    for (const char c : {char(g >> 8), char(g)}) {
        if (c == '(' || c == ')' || c == '\\')
            b += '\\', b += c;
        else if (c == '\r')
            b += "\\r";
        else
            b += c;
    }
}
} // namespace

// A font as this document uses it: its resource name, objects and glyphs.
struct TPdfDocument::TFont {
    // Shared with every other document that uses the same font.
    std::shared_ptr<const TFontProgram> Program;
    QRawFont Raw; // for outlines, when the font has no TrueType ones
    QByteArray Name;
    // Zero when the program has no TrueType outlines: Finish then writes no font objects, and
    // Glyphs draws paths instead.
    int Object = 0;
    // Sized to the glyph count only for fonts with outlines, as is Unicode; both stay empty
    // otherwise.
    std::vector<bool> Used;       // by glyph
    std::vector<QString> Unicode; // by glyph; the first text seen for it

    std::set<quint32> UsedGlyphs() const {
        std::set<quint32> used;
        for (size_t g = 0; g < Used.size(); ++g)
            if (Used[g]) used.insert(quint32(g));
        return used;
    }
};

// offsets starts with Info + 1 entries, so entry 0 (the free entry) and objects 1 to 4 are taken
// and NewObject begins at 5.
TPdfDocument::TPdfDocument(QSizeF pageSize, const TPdfAbout& about)
    : pageSize(pageSize), about(about), offsets(Info + 1, 0) {
    out.reserve(1 << 16);
    out.append("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
}

TPdfDocument::~TPdfDocument() = default;

// Numbers are handed out in order; Begin fills in the offset when the object is written.
int TPdfDocument::NewObject() {
    offsets.push_back(0);
    return int(offsets.size()) - 1;
}

// Records where the object starts, for the cross-reference table.
void TPdfDocument::Begin(int object) {
    offsets[size_t(object)] = out.size();
    out.append(QByteArray::number(object)).append(" 0 obj\n");
}

// Compresses before Begin, so a failed compression throws before anything is appended to the
// output; Length is the compressed size.
void TPdfDocument::WriteStream(int object, std::string_view data, const QByteArray& dictionary, int level) {
    const QByteArray packed = Deflate(data, level);
    Begin(object);
    out.append("<<").append(dictionary).append("/Filter/FlateDecode/Length ");
    out.append(QByteArray::number(packed.size())).append(">>\nstream\n");
    out.append(packed).append("\nendstream\nendobj\n");
}

// The cache is reset because each content stream starts in the default graphics state; otherwise
// SetFill or SetStroke could skip the first colour a page needs.
void TPdfDocument::NewPage() {
    EndPage();
    inPage = true;
    content.clear();
    state = TState();
    // Points from the top left: y grows downwards, as the drawing calls give it.
    content += "1 0 0 -1 0 ";
    Number(content, pageSize.height());
    content += " cm\n";
}

// Does nothing when no page is open, so NewPage and Finish can both call it unconditionally.
void TPdfDocument::EndPage() {
    if (!inPage) return;
    inPage = false;
    const int stream = NewObject(), page = NewObject();
    WriteStream(stream, content, QByteArray(), ContentLevel);
    Begin(page);
    // Every page shares the one resource dictionary, which Finish fills with all the fonts and
    // images of the document.
    out.append("<</Type/Page/Parent 2 0 R/Resources 3 0 R/MediaBox[0 0 ");
    Number(out, pageSize.width());
    out.append(' ');
    Number(out, pageSize.height());
    out.append("]/Contents ").append(QByteArray::number(stream)).append(" 0 R>>\nendobj\n");
    // The page is counted only now, so Bookmark's page index, pages.size(), is the page still
    // open.
    pages.append(page);
    content.clear();
}

// Skips the operator when the cached colour already matches.
void TPdfDocument::SetFill(QRgb color) {
    if (state.Fill == color) return;
    state.Fill = color;
    Color(content, color, "rg");
}

void TPdfDocument::SetStroke(double width, QRgb color) {
    if (state.Stroke != color) {
        state.Stroke = color;
        Color(content, color, "RG");
    }
    if (state.Width != width) {
        state.Width = width;
        Number(content, width);
        content += " w\n";
    }
}

// Returns the document's index for the font, adding it on first use under the resource name "F"
// plus that index.
int TPdfDocument::FontNumber(const QRawFont& raw) {
    const QByteArray key = FontKey(raw);
    if (const auto it = fontsByKey.constFind(key); it != fontsByKey.cend()) return *it;
    auto f = std::make_unique<TFont>();
    f->Program = Program(raw, key);
    f->Raw = raw;
    f->Name = "F" + QByteArray::number(fonts.size());
    if (f->Program->Outlines) {
        f->Object = NewObject();
        f->Used.resize(size_t(f->Program->Glyphs), false);
        f->Unicode.resize(size_t(f->Program->Glyphs));
    }
    fontsByKey.insert(key, int(fonts.size()));
    fonts.push_back(std::move(f));
    return int(fonts.size()) - 1;
}

void TPdfDocument::MapGlyph(int font, quint32 glyph, const QString& text) {
    TFont& f = *fonts[size_t(font)];
    // The first text given for a glyph is kept; glyph numbers out of range are ignored, as are all
    // glyphs of fonts drawn as paths, whose Unicode vector is empty.
    if (glyph < f.Unicode.size() && f.Unicode[glyph].isEmpty()) f.Unicode[glyph] = text;
}

// Positions are page points of each glyph's baseline origin; chars, when given, supplies one
// UTF-16 unit per glyph for the ToUnicode map.
void TPdfDocument::Glyphs(int number, double size, const QList<quint32>& glyphs,
                          const QList<QPointF>& positions, QStringView chars, QRgb color) {
    if (glyphs.isEmpty()) return;
    TFont& font = *fonts[size_t(number)];
    // A font without TrueType outlines is drawn glyph by glyph as filled paths at the point size.
    if (!font.Program->Outlines) {
        QRawFont raw = font.Raw;
        raw.setPixelSize(size);
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            Outline(raw, glyphs[i], positions[i], color);
        return;
    }
    SetFill(color);
    const TFontProgram& p = *font.Program;
    content += "BT/";
    content += font.Name.constData();
    content += ' ';
    Number(content, size);
    content += " Tf\n";
    // The pen after the last glyph, in text space; a glyph off that line starts a new one.
    double penX = 0, lineY = 0;
    bool open = false;
    const double perUnit = size / p.UnitsPerEm;
    for (qsizetype i = 0; i < glyphs.size(); ++i) {
        // Glyph numbers outside the font are drawn as glyph 0.
        const quint32 g = glyphs[i] < quint32(p.Glyphs) ? glyphs[i] : 0;
        const QPointF at = positions[i];
        // The gap from the pen to this glyph, in thousandths of the font size, the unit of a TJ
        // adjustment.
        const double gap = (at.x() - penX) * 1000 / size;
        // A new text matrix starts with the first glyph, a glyph on another baseline, or a gap
        // over ten em. Its -1 turns the glyphs upright again inside the page's flipped
        // coordinates.
        if (!open || at.y() != lineY || std::abs(gap) > 10000) {
            if (open) content += ")]TJ\n";
            content += "1 0 0 -1 ";
            Operands({at.x(), at.y()});
            content += "Tm[(";
            penX = at.x(), lineY = at.y(), open = true;
        } else if (const qint64 adjust = std::llround(gap); adjust != 0) {
            char number[24];
            content += ')';
            content.append(number, std::to_chars(number, number + sizeof number, -adjust).ptr - number);
            content += '(';
            // The pen advances by the rounded adjustment actually written, so rounding errors do
            // not add up along a line.
            penX += adjust * size / 1000;
        }
        Code(content, g);
        // Tracks the pen so the next glyph's gap is measured from where the reader will have
        // placed it.
        penX += p.Advances[g] * perUnit;
        font.Used[g] = true;
        if (i < chars.size() && font.Unicode[g].isEmpty()) font.Unicode[g] = chars[i];
    }
    content += ")]TJ ET\n";
}

// Path coordinates are relative to the glyph origin and grow downwards, which matches the page's
// flipped space, so they are only offset by the position.
void TPdfDocument::Outline(const QRawFont& font, quint32 glyph, QPointF at, QRgb color) {
    const QPainterPath path = font.pathForGlyph(glyph);
    if (path.isEmpty()) return;
    SetFill(color);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        auto point = [&](const QPainterPath::Element& p) { Operands({at.x() + p.x, at.y() + p.y}); };
        point(e);
        if (e.isMoveTo()) {
            content += "m\n";
        } else if (e.isLineTo()) {
            content += "l\n";
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            point(path.elementAt(++i));
            point(path.elementAt(++i));
            content += "c\n";
        }
    }
    // Winding fill maps to the nonzero rule "f"; anything else to even-odd "f*".
    content += path.fillRule() == Qt::WindingFill ? "f\n" : "f*\n";
}

void TPdfDocument::Line(QPointF from, QPointF to, double width, QRgb color) {
    SetStroke(width, color);
    Operands({from.x(), from.y()});
    content += "m ";
    Operands({to.x(), to.y()});
    content += "l S\n";
}

// "B" fills with the nonzero rule and then strokes the outline.
void TPdfDocument::Rectangle(const QRectF& box, QRgb fill, double strokeWidth, QRgb stroke) {
    SetFill(fill);
    SetStroke(strokeWidth, stroke);
    Operands({box.x(), box.y(), box.width(), box.height()});
    content += "re B\n";
}

void TPdfDocument::Image(const QImage& image, const QRectF& box) {
    // Rows are copied as 3 bytes per pixel, without any scanline padding, to match the declared
    // width.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QByteArray pixels, alpha;
    for (int y = 0; y < rgb.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), 3 * rgb.width());
    const QByteArray size =
        "/Width " + QByteArray::number(rgb.width()) + "/Height " + QByteArray::number(rgb.height());
    int mask = 0;
    // An alpha channel becomes a separate DeviceGray image, attached as the soft mask.
    if (image.hasAlphaChannel()) {
        const QImage a = image.convertToFormat(QImage::Format_Alpha8);
        for (int y = 0; y < a.height(); ++y)
            alpha.append(reinterpret_cast<const char*>(a.constScanLine(y)), a.width());
        mask = NewObject();
        WriteStream(mask, std::string_view(alpha.constData(), size_t(alpha.size())),
                    "/Type/XObject/Subtype/Image/ColorSpace/DeviceGray/BitsPerComponent 8" + size, FontLevel);
    }
    const int object = NewObject();
    WriteStream(object, std::string_view(pixels.constData(), size_t(pixels.size())),
                "/Type/XObject/Subtype/Image/ColorSpace/DeviceRGB/BitsPerComponent 8" + size +
                    (mask ? "/SMask " + QByteArray::number(mask) + " 0 R" : QByteArray()),
                FontLevel);
    const QByteArray name = "Im" + QByteArray::number(images.size());
    images.append({name, object});
    // The image space's y runs upwards: flip it inside the box.
    content += "q ";
    // Maps the image's unit square onto the box, with the negative height and the bottom edge
    // undoing the page's flip.
    Operands({box.width(), 0, 0, -box.height(), box.x(), box.bottom()});
    content += "cm/";
    content += name.constData();
    content += " Do Q\n";
}

void TPdfDocument::Operands(std::initializer_list<double> values) {
    for (double v : values) {
        Number(content, v);
        content += ' ';
    }
}

// The cached state is saved because Q restores the graphics state from before q, and the cache
// must match it afterwards. Only one level is saved, so a second PushClip before PopClip replaces
// it. "W n" sets the clip without painting.
void TPdfDocument::PushClip(const QRectF& box) {
    saved = state;
    content += "q ";
    Operands({box.x(), box.y(), box.width(), box.height()});
    content += "re W n\n";
}

void TPdfDocument::PopClip() {
    content += "Q\n";
    state = saved;
}

// The entry's page is pages.size(): the index of the page now open, since EndPage appends a page
// only when it closes it.
void TPdfDocument::Bookmark(const QString& title, int level, double y) {
    // A level may go one deeper than the entry before it, no more.
    const int deepest = bookmarks.isEmpty() ? 0 : bookmarks.last().Level + 1;
    // Clamping keeps the tree well formed: an entry asking for level 3 right after a level 0 entry
    // becomes level 1.
    bookmarks.append({title, std::clamp(level, 0, deepest), pages.size(), y});
}

// Writes one object per entry, linked by Parent, Prev, Next, First and Last, under the outline
// root object given.
void TPdfDocument::WriteOutline(int outlines) {
    struct TNode {
        int Object = 0, Parent = -1, Prev = -1, Next = -1, First = -1, Last = -1, Count = 0;
    };
    std::vector<TNode> nodes(static_cast<size_t>(bookmarks.size()));
    for (TNode& node : nodes)
        node.Object = NewObject();
    // Each entry's parent is the last entry before it one level up; siblings chain in order.
    std::vector<int> lastOfLevel;
    int topFirst = -1, topLast = -1;
    for (int i = 0; i < int(nodes.size()); ++i) {
        const int level = bookmarks[i].Level;
        // Cutting the list to the entry's level drops deeper entries, so lastOfLevel[level - 1] is
        // always the nearest entry one level up; Bookmark's clamp guarantees that it exists.
        lastOfLevel.resize(size_t(level));
        TNode& node = nodes[size_t(i)];
        node.Parent = level > 0 ? lastOfLevel[size_t(level - 1)] : -1;
        int& lastSibling = node.Parent >= 0 ? nodes[size_t(node.Parent)].Last : topLast;
        if (lastSibling >= 0) {
            nodes[size_t(lastSibling)].Next = i;
            node.Prev = lastSibling;
        } else if (node.Parent >= 0) {
            nodes[size_t(node.Parent)].First = i;
        } else {
            topFirst = i;
        }
        lastSibling = i;
        for (int a = node.Parent; a >= 0; a = nodes[size_t(a)].Parent)
            ++nodes[size_t(a)].Count; // every entry is shown open
        lastOfLevel.push_back(i);
    }
    const auto ref = [&](const char* key, int entry) {
        return entry < 0 ? QByteArray()
                         : key + (' ' + QByteArray::number(nodes[size_t(entry)].Object)) + " 0 R";
    };
    Begin(outlines);
    // The root's Count is every entry, since all of them are shown open.
    out.append("<</Type/Outlines" + ref("/First", topFirst) + ref("/Last", topLast) + "/Count " +
               QByteArray::number(qsizetype(nodes.size())) + ">>\nendobj\n");
    for (size_t k = 0; k < nodes.size(); ++k) {
        const TNode& node = nodes[k];
        const TBookmark& b = bookmarks[qsizetype(k)];
        Begin(node.Object);
        out.append("<</Title " + TextString(b.Title) + "/Parent " +
                   QByteArray::number(node.Parent >= 0 ? nodes[size_t(node.Parent)].Object : outlines) +
                   " 0 R" + ref("/Prev", node.Prev) + ref("/Next", node.Next) + ref("/First", node.First) +
                   ref("/Last", node.Last));
        if (node.Count > 0) out.append("/Count " + QByteArray::number(node.Count));
        // Opens the page with the entry's height at the top of the window.
        out.append("/Dest[" + QByteArray::number(pages[std::min(b.Page, pages.size() - 1)]) +
                   " 0 R/XYZ null ");
        // Converts the top-down height to PDF's bottom-up one: on a 792-point page, y 100 gives
        // 692.
        Number(out, pageSize.height() - b.Y);
        out.append(" null]>>\nendobj\n");
    }
}

// Closes the open page, writes the fonts, resources, page tree, outline, catalog and information,
// then the cross-reference table and trailer. Call it once: the buffer is moved out at the end.
QByteArray TPdfDocument::Finish(const QDateTime& created) {
    EndPage();
    QByteArray fontResources;
    for (const auto& f : fonts) {
        // Fonts drawn as paths have no object and need no resources.
        if (!f->Object) continue;
        const TFontProgram& p = *f->Program;
        const int descendant = NewObject(), descriptor = NewObject(), file = NewObject(),
                  unicode = NewObject();
        // A subset is named by a tag of six capitals from its glyphs, then the font's own name.
        const std::set<quint32> used = f->UsedGlyphs();
        QByteArray glyphList;
        for (quint32 g : used)
            Hex4(glyphList, g);
        // Hashing the program key with the glyph list gives equal tags for equal subsets, so equal
        // exports produce equal files.
        const QByteArray hash = QCryptographicHash::hash(p.Key + glyphList, QCryptographicHash::Md5);
        QByteArray name;
        for (int k = 0; k < 6; ++k)
            name.append(char('A' + uchar(hash[k]) % 26));
        name += '+' + p.PostScriptName;
        Begin(f->Object);
        out.append("<</Type/Font/Subtype/Type0/BaseFont/" + name + "/Encoding/Identity-H/DescendantFonts[" +
                   QByteArray::number(descendant) + " 0 R]/ToUnicode " + QByteArray::number(unicode) +
                   " 0 R>>\nendobj\n");
        QByteArray widths;
        quint32 previous = 0;
        bool first = true;
        // Consecutive glyphs share one W group: glyphs 3, 4 and 7 give "3[a b]7[c]".
        for (quint32 g : used) {
            if (first || g != previous + 1) {
                if (!first) widths.append("]");
                widths.append(QByteArray::number(g)).append("[");
            } else {
                widths.append(' ');
            }
            Number(widths, p.Advances[g] * 1000.0 / p.UnitsPerEm);
            previous = g, first = false;
        }
        if (!first) widths.append("]");
        Begin(descendant);
        out.append("<</Type/Font/Subtype/CIDFontType2/BaseFont/" + name +
                   "/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>/FontDescriptor " +
                   QByteArray::number(descriptor) + " 0 R/CIDToGIDMap/Identity/W[" + widths +
                   "]>>\nendobj\n");
        Begin(descriptor);
        out.append("<</Type/FontDescriptor/FontName/" + name + "/Flags 32/FontBBox[");
        for (int k = 0; k < 4; ++k)
            out.append(QByteArray::number(p.BBox[k])).append(k < 3 ? " " : "");
        out.append("]/ItalicAngle 0/Ascent ");
        Number(out, p.Ascent);
        out.append("/Descent ");
        Number(out, p.Descent);
        out.append("/CapHeight ");
        Number(out, p.CapHeight);
        out.append("/StemV 80/FontFile2 " + QByteArray::number(file) + " 0 R>>\nendobj\n");
        const QByteArray program = Subset(p, used);
        WriteStream(file, std::string_view(program.constData(), size_t(program.size())),
                    "/Length1 " + QByteArray::number(program.size()), FontLevel);
        // Maps each 2-byte glyph code back to its text, so readers can copy and search the words.
        QByteArray cmap = "/CIDInit/ProcSet findresource begin 12 dict begin begincmap\n"
                          "/CIDSystemInfo<</Registry(Adobe)/Ordering(UCS)/Supplement 0>>def\n"
                          "/CMapName/Adobe-Identity-UCS def/CMapType 2 def\n"
                          "1 begincodespacerange<0000><FFFF>endcodespacerange\n";
        int inBlock = 0;
        QByteArray block;
        auto flush = [&] {
            if (!inBlock) return;
            cmap.append(QByteArray::number(inBlock) + " beginbfchar\n" + block + "endbfchar\n");
            block.clear();
            inBlock = 0;
        };
        for (quint32 g : used) {
            const QString& text = f->Unicode[g];
            // Glyphs with no recorded text are left out of the map.
            if (text.isEmpty()) continue;
            block.append('<');
            Hex4(block, g);
            block.append("><");
            for (QChar c : text)
                Hex4(block, c.unicode());
            block.append(">\n");
            // Sections are flushed at 100 entries, the most a bfchar section may hold.
            if (++inBlock == 100) flush();
        }
        flush();
        cmap.append("endcmap CMapName currentdict/CMap defineresource pop end end\n");
        WriteStream(unicode, std::string_view(cmap.constData(), size_t(cmap.size())), QByteArray(),
                    FontLevel);
        fontResources.append('/')
            .append(f->Name)
            .append(' ')
            .append(QByteArray::number(f->Object))
            .append(" 0 R");
    }
    Begin(Resources);
    out.append("<</ProcSet[/PDF/Text/ImageC]/Font<<" + fontResources + ">>");
    if (!images.isEmpty()) {
        out.append("/XObject<<");
        for (const auto& [name, object] : images)
            out.append('/').append(name).append(' ').append(QByteArray::number(object)).append(" 0 R");
        out.append(">>");
    }
    out.append(">>\nendobj\n");
    Begin(Pages);
    out.append("<</Type/Pages/Count " + QByteArray::number(pages.size()) + "/Kids[");
    for (int p : pages)
        out.append(QByteArray::number(p)).append(" 0 R ");
    out.append("]>>\nendobj\n");
    int outlines = 0;
    // Outline destinations need a page, so with no pages no outline is written.
    if (!bookmarks.isEmpty() && !pages.isEmpty()) {
        outlines = NewObject();
        WriteOutline(outlines);
    }
    Begin(Catalog);
    // Viewers show the title rather than the file name, and the outline when there is one.
    out.append("<</Type/Catalog/Pages 2 0 R/ViewerPreferences<</DisplayDocTitle true>>");
    if (outlines) out.append("/Outlines " + QByteArray::number(outlines) + " 0 R/PageMode/UseOutlines");
    out.append(">>\nendobj\n");
    // The UTC offset, in seconds, is written as +HH'mm': 5400 gives 101 and 130, trimmed to
    // "+01'30'".
    const int offset = created.offsetFromUtc();
    QByteArray date = "(D:" + created.toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    if (offset == 0)
        date += "Z)";
    else
        date += (offset < 0 ? "-" : "+") + QByteArray::number(100 + std::abs(offset) / 3600).mid(1) + "'" +
                QByteArray::number(100 + std::abs(offset) / 60 % 60).mid(1) + "')";
    Begin(Info);
    out.append("<</Title " + TextString(about.Title));
    if (!about.Author.isEmpty()) out.append("/Author " + TextString(about.Author));
    if (!about.Subject.isEmpty()) out.append("/Subject " + TextString(about.Subject));
    out.append("/Creator " + TextString(about.Creator) + "/Producer " + TextString(about.Producer) +
               "/CreationDate " + date + ">>\nendobj\n");
    const qint64 xref = out.size();
    out.append("xref\n0 " + QByteArray::number(offsets.size()) + "\n0000000000 65535 f \n");
    for (size_t k = 1; k < offsets.size(); ++k)
        out.append(QByteArray::number(offsets[k] + 10000000000LL).mid(1) + " 00000 n \n");
    out.append("trailer\n<</Size " + QByteArray::number(offsets.size()) +
               "/Root 1 0 R/Info 4 0 R>>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n");
    // The document is spent afterwards; nothing may be written to it again.
    return std::move(out);
}
