// The first worksheet of an Excel 97-2003 workbook (.xls): the "Workbook" stream of a compound
// file, read as BIFF8 records. Numbers go through their cells' number formats, as in .xlsx.
#include "ImportExcel.h"
#include "LooplineError.h"
#include "NumberFormat.h"
#include "SheetBuilder.h"

#include <QHash>
#include <QtEndian>
#include <cstring>
#include <optional>

namespace {

uint16_t U16(const char* p) {
    return qFromLittleEndian<quint16>(p);
}
uint32_t U32(const char* p) {
    return qFromLittleEndian<quint32>(p);
}

ELooplineError Damaged(const QString& what) {
    return ELooplineError("the workbook is damaged (" + what + ")");
}

// ---- compound file ----

constexpr uint32_t EndOfChain = 0xFFFFFFFE;
constexpr uint32_t MaxRegularSector = 0xFFFFFFFA;

// Reads the container around the workbook: the constructor checks the header, builds the sector
// table and parses the directory, and Stream then pulls one named stream out. The class keeps a
// reference to the bytes it is given, so they must outlive it.
class TCompoundFile {
  public:
    explicit TCompoundFile(const QByteArray& bytes) : file(bytes) {
        // A file is read only if it is at least 512 bytes long (one header) and starts with the
        // compound-file signature. Other files get a message that names the most likely cause.
        if (bytes.size() < 512 || !bytes.startsWith(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8))) {
            if (bytes.startsWith("PK\x03\x04"))
                throw ELooplineError(
                    "the file is an .xlsx workbook, not an Excel 97-2003 one; rename it to .xlsx");
            throw ELooplineError(bytes.size() < 512 && bytes.startsWith("\xD0\xCF\x11\xE0")
                                     ? QString("the file is truncated")
                                     : QString("not an Excel 97-2003 workbook (no compound-file header)"));
        }
        const char* h = bytes.constData();
        // shift must be 9 or 12, giving sectors of 512 or 4096 bytes. miniShift must be 6, which
        // matches the 64-byte mini units that Chain uses.
        const uint16_t shift = U16(h + 0x1E), miniShift = U16(h + 0x20);
        if ((shift != 9 && shift != 12) || miniShift != 6) throw Damaged("bad sector size");
        sectorSize = 1 << shift;
        // Streams shorter than this cutoff live in the mini stream; Stream compares each size with
        // it.
        miniCutoff = U32(h + 0x38);

        // The sector allocation table, from the sectors the header and the DIFAT chain list.
        const uint32_t fatSectors = U32(h + 0x2C);
        // Each table sector must fit in the file, so a count larger than the sectors present means
        // the file is cut short.
        if (fatSectors > SectorCount()) throw ELooplineError("the file is truncated");
        QList<uint32_t> fatList;
        // The header holds up to 109 table sector numbers. Any further ones come from the DIFAT
        // chain read below.
        for (int i = 0; i < 109 && uint32_t(fatList.size()) < fatSectors; ++i)
            fatList.append(U32(h + 0x4C + 4 * i));
        uint32_t difat = U32(h + 0x44);
        // n counts the DIFAT sectors visited, so a chain that points back on itself throws instead
        // of looping forever.
        for (uint32_t n = 0; difat <= MaxRegularSector && uint32_t(fatList.size()) < fatSectors; ++n) {
            if (n > SectorCount()) throw Damaged("the sector table chain loops");
            const char* s = Sector(difat);
            // The last word of each DIFAT sector links to the next DIFAT sector. With 512-byte
            // sectors that leaves 127 table sector numbers per sector.
            const int perSector = sectorSize / 4 - 1;
            for (int i = 0; i < perSector && uint32_t(fatList.size()) < fatSectors; ++i)
                fatList.append(U32(s + 4 * i));
            difat = U32(s + 4 * perSector);
        }
        if (uint32_t(fatList.size()) < fatSectors) throw ELooplineError("the file is truncated");
        // Each table sector adds sectorSize / 4 entries: 128 for 512-byte sectors. Entry i gives
        // the sector that follows sector i in its chain.
        for (uint32_t s : fatList) {
            const char* p = Sector(s);
            for (int i = 0; i < sectorSize / 4; ++i)
                fat.append(U32(p + 4 * i));
        }

        // The directory is one chain read in full. It is cut into 128-byte entries, and any
        // trailing partial entry is dropped.
        const QByteArray dir = Chain(fat, U32(h + 0x30), -1, false);
        for (qsizetype off = 0; off + 128 <= dir.size(); off += 128) {
            const char* e = dir.constData() + off;
            // The name length is given in bytes and is capped at the 64-byte name field. The name
            // is read as UTF-16 and stops at the first null character.
            const uint16_t nameBytes = std::min<uint16_t>(U16(e + 0x40), 64);
            TEntry entry;
            for (int i = 0; i + 1 < nameBytes; i += 2) {
                const QChar c(U16(e + i));
                if (c.isNull()) break;
                entry.name += c;
            }
            entry.type = uint8_t(e[0x42]);
            entry.start = U32(e + 0x74);
            entry.size = U32(e + 0x78); // the high half is 0 in version 3 files and unused here
            entries.append(entry);
        }
        // Entry 0 must be the root (type 5). Its chain holds the mini stream, which MiniStream
        // relies on.
        if (entries.isEmpty() || entries[0].type != 5) throw Damaged("no root entry");
    }

    // The stream of that name (any letter case), or nullopt.
    std::optional<QByteArray> Stream(const QString& name) const {
        // Entry 0 is the root, so the search starts at 1. Only type 2 entries (streams) can match,
        // and the first match wins.
        for (qsizetype i = 1; i < entries.size(); ++i) {
            const TEntry& e = entries[i];
            if (e.type != 2 || e.name.compare(name, Qt::CaseInsensitive) != 0) continue;
            // The size limit is checked before any sector is read, so a huge declared size fails
            // fast.
            if (e.size > uint32_t(MaxXlsxPartBytes))
                throw ELooplineError(QString("the stream \"%1\" is larger than %2 MB")
                                         .arg(name)
                                         .arg(MaxXlsxPartBytes / (1024 * 1024)));
            // For example, with the default 4096 cutoff a 5000-byte stream is read from the
            // regular sectors and a 300-byte stream from the mini stream.
            if (e.size >= miniCutoff) return Chain(fat, e.start, e.size, false);
            return MiniStream(e.start, e.size);
        }
        return std::nullopt;
    }

  private:
    struct TEntry {
        QString name;
        uint8_t type = 0;
        uint32_t start = 0;
        uint32_t size = 0;
    };

    // The result is one more than the number of whole sectors after the 512-byte header. It serves
    // only as an upper bound on chain steps. For a 1536-byte file with 512-byte sectors it gives
    // 1024 / 512 + 1 = 3.
    uint32_t SectorCount() const { return uint32_t((file.size() - 512) / sectorSize + 1); }

    const char* Sector(uint32_t n) const {
        // Sector n starts after the header, at (n + 1) * sectorSize. With 512-byte sectors, sector
        // 0 is at 512 and sector 2 is at 1536.
        const qint64 offset = (qint64(n) + 1) * sectorSize;
        if (n > MaxRegularSector || offset + sectorSize > file.size())
            throw ELooplineError("the file is truncated");
        return file.constData() + offset;
    }

    // The sectors of a chain, from a table, cut to size bytes (size -1: the whole chain).
    QByteArray Chain(const QList<uint32_t>& table, uint32_t start, int64_t size, bool mini) const {
        QByteArray out;
        const int unit = mini ? 64 : sectorSize;
        // The reservation is capped at 16 MiB, so a declared size that is too large cannot force a
        // huge allocation before any data is read.
        if (size >= 0) out.reserve(qsizetype(std::min<int64_t>(size, 1 << 24)));
        uint32_t s = start;
        // A chain visits each sector once at most; more steps mean it loops.
        const uint32_t steps = mini ? uint32_t(table.size()) : SectorCount();
        for (uint32_t n = 0; s != EndOfChain && (size < 0 || out.size() < size); ++n) {
            // The sector number must be a regular sector inside the table, and the step count must
            // stay within the bound. Otherwise the chain is treated as broken.
            if (s > MaxRegularSector || s >= uint32_t(table.size()) || n > steps)
                throw Damaged("a broken sector chain");
            if (mini) {
                const qsizetype off = qsizetype(s) * 64;
                if (off + 64 > ministream.size()) throw Damaged("a broken mini-stream chain");
                out.append(ministream.constData() + off, 64);
            } else {
                out.append(Sector(s), unit);
            }
            // Even a chain read whole (size -1) stops at the part-size limit, the same limit
            // Stream applies to declared sizes.
            if (out.size() > MaxXlsxPartBytes) throw Damaged("a stream runs past its size");
            s = table[s];
        }
        // Whole sectors are appended, so the result is trimmed to the declared size. A chain
        // shorter than that size means the file is truncated.
        if (size >= 0) {
            if (out.size() < size) throw ELooplineError("the file is truncated");
            out.truncate(qsizetype(size));
        }
        return out;
    }

    QByteArray MiniStream(uint32_t start, uint32_t size) const {
        // The mini table and the mini stream are loaded once, on the first small stream. They are
        // mutable because Stream is const.
        if (!miniLoaded) {
            const char* h = file.constData();
            const QByteArray table = Chain(fat, U32(h + 0x3C), -1, false);
            for (qsizetype i = 0; i + 4 <= table.size(); i += 4)
                minifat.append(U32(table.constData() + i));
            // The root entry's chain is the container of all mini streams. Its 64-byte units are
            // indexed by the mini table.
            ministream = Chain(fat, entries[0].start, entries[0].size, false);
            miniLoaded = true;
        }
        return Chain(minifat, start, size, true);
    }

    const QByteArray& file;
    int sectorSize = 512;
    uint32_t miniCutoff = 4096;
    QList<uint32_t> fat;
    QList<TEntry> entries;
    mutable bool miniLoaded = false;
    mutable QList<uint32_t> minifat;
    mutable QByteArray ministream;
};

// ---- BIFF8 records ----

enum : uint16_t {
    rtFormula = 0x0006,
    rtEOF = 0x000A,
    rtDateMode = 0x0022,
    rtFilePass = 0x002F,
    rtContinue = 0x003C,
    rtBoundSheet = 0x0085,
    rtMulRk = 0x00BD,
    rtRString = 0x00D6,
    rtXF = 0x00E0,
    rtMergeCells = 0x00E5,
    rtSST = 0x00FC,
    rtLabelSst = 0x00FD,
    rtNumber = 0x0203,
    rtLabel = 0x0204,
    rtBoolErr = 0x0205,
    rtString = 0x0207,
    rtRK = 0x027E,
    rtFormat = 0x041E,
    rtBOF = 0x0809,
};

// One BIFF record: a type, a size of at most 65535 bytes, and a pointer into the stream held by
// TRecords.
struct TRecord {
    uint16_t type = 0;
    const char* data = nullptr;
    uint16_t size = 0;
};

// Walks the records of a stream from a byte offset. The worksheet is read by starting at the BOF
// offset taken from the globals.
class TRecords {
  public:
    TRecords(const QByteArray& stream, qsizetype from) : stream(stream), pos(from) {}
    // The next whole record; false at the end of the stream (a record cut short ends it too).
    bool Next(TRecord& r) {
        // Each record has a 4-byte header: a 16-bit type, then a 16-bit size.
        if (pos < 0 || pos + 4 > stream.size()) return false;
        const char* p = stream.constData() + pos;
        r.type = U16(p);
        r.size = U16(p + 2);
        // A record whose data would run past the stream's end is not returned. Reading simply ends
        // there, without an error.
        if (pos + 4 + r.size > stream.size()) return false;
        r.data = p + 4;
        pos += 4 + r.size;
        return true;
    }
    // The record after the current one, without moving.
    bool PeekContinue(TRecord& r) const {
        // A copy at the same position reads ahead, so the caller's position stays put unless it
        // calls Next.
        TRecords copy(stream, pos);
        return copy.Next(r) && r.type == rtContinue;
    }

  private:
    const QByteArray& stream;
    qsizetype pos;
};

// A record and its CONTINUE records read as one: strings split between them carry a new
// flags byte where their characters resume.
class TContinued {
  public:
    // Every CONTINUE record that directly follows the first record is consumed here. The caller's
    // TRecords therefore resumes after the whole group.
    TContinued(const TRecord& first, TRecords& records) {
        parts.append(first);
        TRecord next;
        while (records.PeekContinue(next)) {
            records.Next(next);
            parts.append(next);
        }
    }
    bool AtEnd() {
        // Settle lets a read that lands exactly on the end of one part go on in the next part. It
        // does this without taking a flags byte; only Chars takes one.
        Settle();
        return part >= parts.size();
    }
    void Need(qsizetype n) {
        Settle();
        if (part >= parts.size() || off + n > parts[part].size) throw Damaged("a record is cut short");
    }
    uint8_t U8() {
        Need(1);
        return uint8_t(parts[part].data[off++]);
    }
    // Little-endian words built from single bytes, so a value may straddle two parts.
    uint16_t Word() {
        const uint8_t lo = U8();
        return uint16_t(lo | (U8() << 8));
    }
    uint32_t DWord() {
        const uint32_t lo = Word();
        return lo | (uint32_t(Word()) << 16);
    }
    void Skip(int64_t n) {
        while (n > 0) {
            Settle();
            if (part >= parts.size()) throw Damaged("a record is cut short");
            const int64_t here = std::min<int64_t>(n, parts[part].size - off);
            off += qsizetype(here);
            n -= here;
        }
    }
    // An XLUnicodeString's characters: 8-bit (the low bytes of UTF-16) or 16-bit.
    QString Chars(uint32_t count, bool wide) {
        QString out;
        out.reserve(qsizetype(std::min<uint32_t>(count, 1 << 16)));
        while (count > 0) {
            if (part >= parts.size()) throw Damaged("a string is cut short");
            const TRecord& r = parts[part];
            // Unlike Settle, crossing into the next part inside a string first reads a flags byte.
            // Bit 0 of that byte sets the width of the characters that follow.
            if (off >= r.size) {
                // The characters resume in the next record, after a flags byte of their own.
                ++part;
                off = 0;
                if (part >= parts.size() || parts[part].size == 0) throw Damaged("a string is cut short");
                wide = parts[part].data[off++] & 1;
                continue;
            }
            // For example, 5 bytes left in a record with wide characters give 2 characters now;
            // the last odd byte is handled just below.
            const qsizetype n = std::min<qsizetype>((r.size - off) / (wide ? 2 : 1), count);
            // A lone byte cannot hold a 16-bit character, so it is skipped and reading goes on in
            // the next part.
            if (n == 0) { // half a character left: the record is done
                off = r.size;
                continue;
            }
            if (wide)
                for (qsizetype i = 0; i < n; ++i)
                    out += QChar(U16(r.data + off + 2 * i));
            else
                out += QString::fromLatin1(r.data + off, n);
            off += n * (wide ? 2 : 1);
            count -= uint32_t(n);
        }
        return out;
    }
    // XLUnicodeString: a 16-bit count, flags, the characters (rich-text runs and phonetic
    // data after them in a shared string are skipped).
    QString String() {
        // Bit 3 of the flags announces a count of 4-byte rich-text runs. Bit 2 announces a byte
        // count of phonetic data. Both counts come before the characters, but the data they
        // describe comes after them.
        const uint16_t count = Word();
        const uint8_t flags = U8();
        const uint16_t runs = (flags & 0x08) ? Word() : 0;
        const uint32_t extra = (flags & 0x04) ? DWord() : 0;
        QString text = Chars(count, flags & 1);
        // Skipping the runs and phonetic data leaves the reader at the next string, which the
        // shared-string loop needs.
        Skip(int64_t(runs) * 4 + extra);
        return text;
    }

  private:
    // Moves past an exhausted part.
    void Settle() {
        while (part < parts.size() && off >= parts[part].size) {
            ++part;
            off = 0;
        }
    }
    QList<TRecord> parts;
    qsizetype part = 0, off = 0;
};

// Reads one string that may continue into the CONTINUE records after r. Those records are consumed
// from records.
QString StringOf(const TRecord& r, TRecords& records) {
    TContinued c(r, records);
    return c.String();
}

// An RK value packs a number into 32 bits. Bit 1 selects a 30-bit signed integer, and bit 0 means
// the value is to be divided by 100.
double RkValue(uint32_t rk) {
    double v;
    if (rk & 2) {
        // For example, rk = 0x0E is the integer 3, while rk = 0x0F is 3 / 100 = 0.03.
        v = double(int32_t(rk) >> 2);
    } else {
        // Otherwise the top 30 bits become the high bits of a double. For example, rk = 0x3FF00000
        // becomes the bits 0x3FF0000000000000, which is 1.0.
        const uint64_t bits = uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100 : v;
}

// Maps a cell error code to its display text. Codes not listed show as #ERROR!.
QString ErrorText(uint8_t code) {
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    default:
        return "#ERROR!";
    }
}

// What the worksheet needs from the workbook globals: shared strings, number formats and
// style-to-format ids, the date system, and where the first worksheet starts.
struct TGlobals {
    QStringList shared;
    QHash<int, QString> formats; // custom number formats by id
    QList<uint16_t> xfFormats;   // the number format id of each cell style
    bool date1904 = false;
    qsizetype firstSheet = -1; // stream offset of the first worksheet's BOF
};

void CheckBof(const TRecord& r, const char* what) {
    if (r.type != rtBOF || r.size < 4)
        throw Damaged(QString("%1 does not start with a BOF record").arg(what));
    const uint16_t version = U16(r.data);
    // Only a BOF version of 0x0600 is accepted. Any other version gets the older-format message,
    // for the workbook stream and the worksheet alike.
    if (version != 0x0600)
        throw ELooplineError(
            "the workbook is in an Excel 5.0/95 or older format; save it as .xlsx or as Excel "
            "97-2003 and import it again");
}

// Reads the global records from the start of the stream up to the first EOF. This happens before
// any worksheet record, because cells refer to shared strings and styles by index.
TGlobals ReadGlobals(const QByteArray& stream) {
    TGlobals g;
    TRecords records(stream, 0);
    TRecord r;
    if (!records.Next(r)) throw Damaged("the workbook stream is empty");
    CheckBof(r, "the workbook stream");
    while (records.Next(r) && r.type != rtEOF) {
        switch (r.type) {
        case rtFilePass:
            throw ELooplineError("the workbook is encrypted (password-protected)");
        case rtDateMode:
            if (r.size >= 2) g.date1904 = U16(r.data) == 1;
            break;
        case rtFormat:
            if (r.size >= 2) {
                const uint16_t id = U16(r.data);
                // The format id takes the first two bytes. The rest is a string that may go on
                // into CONTINUE records.
                TRecord rest{r.type, r.data + 2, uint16_t(r.size - 2)};
                g.formats.insert(id, StringOf(rest, records));
            }
            break;
        case rtXF:
            // XF records are appended in order, so a cell's style index is its position in this
            // list. The number format id is the word at byte 2.
            if (r.size >= 4) g.xfFormats.append(U16(r.data + 2));
            break;
        // Bytes 0 to 3 hold the stream offset of the sheet's BOF, and byte 5 holds its type. Only
        // the first worksheet is kept.
        case rtBoundSheet:
            // The first sheet that is a worksheet (type 0), not a chart or macro sheet.
            if (r.size >= 6 && g.firstSheet < 0 && uint8_t(r.data[5]) == 0) g.firstSheet = U32(r.data);
            break;
        case rtSST: {
            TContinued c(r, records);
            // The first dword is read only to move past it. The second is the number of strings
            // that follow.
            c.DWord(); // total references
            const uint32_t unique = c.DWord();
            g.shared.reserve(qsizetype(std::min<uint32_t>(unique, 1 << 16)));
            // Strings are appended in order, so LabelSst indexes them directly. If the records run
            // out before the count is reached, the loop stops instead of throwing.
            for (uint32_t i = 0; i < unique && !c.AtEnd(); ++i)
                g.shared.append(c.String());
            break;
        }
        default:
            break;
        }
    }
    return g;
}
} // namespace

TSheet ReadXls(const QByteArray& bytes) {
    const TCompoundFile file(bytes);
    std::optional<QByteArray> stream = file.Stream("Workbook");
    if (!stream) {
        // These probes only choose the message. The "Book" stream marks an older workbook, and
        // "EncryptedPackage" marks an encrypted one.
        if (file.Stream("Book"))
            throw ELooplineError("the workbook is in an Excel 5.0/95 or older format; save it as .xlsx or as "
                                 "Excel 97-2003 and import it again");
        if (file.Stream("EncryptedPackage"))
            throw ELooplineError("the workbook is encrypted (password-protected); save it without a password "
                                 "and import it again");
        throw ELooplineError("the file holds no workbook stream");
    }
    const TGlobals g = ReadGlobals(*stream);
    if (g.firstSheet < 0) throw ELooplineError("the workbook has no worksheet");

    auto number = [&](uint16_t xf, double value) {
        // A style index beyond the XF list falls back to format id 0. A custom format with the
        // same id takes precedence over the built-in code.
        const uint16_t id = xf < g.xfFormats.size() ? g.xfFormats[xf] : 0;
        return FormatCellNumber(value, g.formats.value(id, BuiltinNumberFormat(id)), g.date1904);
    };

    TSheetBuilder out;
    // The worksheet's records are read from its BOF offset inside the same workbook stream.
    TRecords records(*stream, g.firstSheet);
    TRecord r;
    if (!records.Next(r)) throw Damaged("the first worksheet is missing");
    CheckBof(r, "the first worksheet");
    int depth = 1; // charts embedded in the sheet bring BOF ... EOF of their own
    int64_t stringRow = -1, stringColumn = -1;
    // The worksheet's own EOF brings depth to 0 and ends the loop. An embedded chart's EOF only
    // returns it to 1.
    while (depth > 0 && records.Next(r)) {
        if (r.type == rtBOF) ++depth;
        if (r.type == rtEOF) --depth;
        // Records inside an embedded chart are skipped, including its BOF and EOF.
        if (depth != 1) continue;
        const char* d = r.data;
        // Cell records start with a row word and a column word. A record too short for them yields
        // -1.
        const int64_t row = r.size >= 4 ? U16(d) : -1;
        const int64_t column = r.size >= 4 ? U16(d + 2) : -1;
        switch (r.type) {
        case rtLabelSst:
            if (r.size >= 10) {
                const uint32_t i = U32(d + 6);
                if (i >= uint32_t(g.shared.size()))
                    throw Damaged(QString("cell %1 refers to shared string %2, but the workbook has %3")
                                      .arg(CellName(int32_t(row), int32_t(column)))
                                      .arg(i)
                                      .arg(g.shared.size()));
                out.Set(row, column, g.shared[qsizetype(i)]);
            }
            break;
        case rtLabel:
        case rtRString:
            if (r.size >= 6) {
                // The text starts at byte 6, after row, column and style. Only the count, the
                // flags and the characters are read; any rich-text runs after them are left
                // unread.
                TRecord text{r.type, d + 6, uint16_t(r.size - 6)};
                TContinued c(text, records);
                const uint16_t count = c.Word();
                const uint8_t flags = c.U8();
                out.Set(row, column, c.Chars(count, flags & 1));
            }
            break;
        case rtNumber:
            if (r.size >= 14) {
                double v;
                std::memcpy(&v, d + 6, sizeof v);
                // The eight bytes at offset 6 are a little-endian double. The style index at byte
                // 4 picks the number format.
                v = qFromLittleEndian(v);
                out.Set(row, column, number(U16(d + 4), v));
            }
            break;
        case rtRK:
            if (r.size >= 10) out.Set(row, column, number(U16(d + 4), RkValue(U32(d + 6))));
            break;
        case rtMulRk:
            // A MULRK holds a row, a first column, 6-byte pairs of style and RK, then a
            // last-column word. For example, size 18 gives 4 + 6k + 6 ≤ 16 for k = 0 and 1, so two
            // cells.
            for (int k = 0; r.size >= 6 && 4 + 6 * (k + 1) <= r.size - 2; ++k)
                out.Set(row, column + k, number(U16(d + 4 + 6 * k), RkValue(U32(d + 6 + 6 * k))));
            break;
        case rtBoolErr:
            // Byte 7 tells an error apart from a boolean. Byte 6 holds the error code or the
            // boolean value.
            if (r.size >= 8)
                out.Set(row, column, d[7] ? ErrorText(uint8_t(d[6])) : QString(d[6] ? "TRUE" : "FALSE"));
            break;
        case rtFormula:
            if (r.size >= 14) {
                // Bytes 12 and 13 of the result hold 0xFFFF when the result is not a number. In
                // that case byte 6 gives its kind and byte 8 its value.
                if (U16(d + 12) != 0xFFFF) {
                    double v;
                    std::memcpy(&v, d + 6, sizeof v);
                    out.Set(row, column, number(U16(d + 4), qFromLittleEndian(v)));
                } else if (d[6] == 0) {
                    stringRow = row; // the text follows in a STRING record
                    stringColumn = column;
                } else if (d[6] == 1) {
                    out.Set(row, column, d[8] ? "TRUE" : "FALSE");
                } else if (d[6] == 2) {
                    out.Set(row, column, ErrorText(uint8_t(d[8])));
                }
            }
            break;
        case rtString:
            // The text goes only to the formula cell remembered just before it. Clearing stringRow
            // keeps a stray STRING record from landing in an older cell.
            if (stringRow >= 0) out.Set(stringRow, stringColumn, StringOf(r, records));
            stringRow = -1;
            break;
        case rtMergeCells:
            // Each range takes 8 bytes after the count word. The loop stops at the count or at the
            // record's end, whichever comes first.
            for (int k = 0; r.size >= 2 && k < U16(d) && 2 + 8 * (k + 1) <= r.size; ++k) {
                const char* m = d + 2 + 8 * k;
                // The entry's order is first row, last row, first column, last column. Merge takes
                // rows and columns in a different order, so the words are passed out of sequence.
                out.Merge(U16(m), U16(m + 4), U16(m + 2), U16(m + 6));
            }
            break;
        default:
            break;
        }
    }
    // Take spreads the merged values only now, once every cell has been read. Within a range, only
    // empty cells receive the value.
    return out.Take();
}
