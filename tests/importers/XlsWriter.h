#pragma once
// Excel 97-2003 files built by hand: BIFF8 records in the "Workbook" stream of a compound file,
// for the tests (what python3-xlwt does not write) and the .xls fuzz target.

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdint>

inline QByteArray Le16(uint16_t v) {
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}
inline QByteArray Le32(uint32_t v) {
    return Le16(uint16_t(v & 0xFFFF)) + Le16(uint16_t(v >> 16));
}

// One BIFF record: type, length, data.
inline QByteArray BiffRecord(uint16_t type, const QByteArray& data) {
    return Le16(type) + Le16(uint16_t(data.size())) + data;
}

// A BIFF8 XLUnicodeString of 8-bit characters.
inline QByteArray BiffString(const QByteArray& latin1) {
    return Le16(uint16_t(latin1.size())) + QByteArray(1, '\0') + latin1;
}

// A workbook stream: the globals (BOF, what globals gives, one BOUNDSHEET, EOF), then the first
// worksheet (BOF, the sheet records, EOF).
inline QByteArray BiffWorkbook(const QByteArray& globals, const QByteArray& sheet,
                               uint16_t version = 0x0600) {
    auto bof = [&](uint16_t type) {
        return BiffRecord(0x0809, Le16(version) + Le16(type) + QByteArray(12, '\0'));
    };
    const QByteArray start = bof(0x0005) + globals;
    const QByteArray boundSheetTail =
        QByteArray(2, '\0') + QByteArray("\x01\x00S", 3); // visible worksheet "S"
    const qsizetype sheetAt = start.size() + 4 + 4 + boundSheetTail.size() + 4;
    return start + BiffRecord(0x0085, Le32(uint32_t(sheetAt)) + boundSheetTail) + BiffRecord(0x000A, {}) +
           bof(0x0010) + sheet + BiffRecord(0x000A, {});
}

// A compound file (512-byte sectors) holding one stream, padded with zeros (after the last
// record, as Excel pads) to the 4096 bytes below which it would go to the mini stream.
inline QByteArray CompoundFile(const QString& streamName, QByteArray stream) {
    stream.append(
        QByteArray(std::max<qsizetype>(4096, (stream.size() + 511) / 512 * 512) - stream.size(), '\0'));
    const uint32_t size = uint32_t(stream.size());
    const uint32_t dataSectors = uint32_t(stream.size() / 512);
    QByteArray header = QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(16, '\0') +
                        Le16(0x3E) + Le16(3) + Le16(0xFFFE) + Le16(9) + Le16(6) + QByteArray(6, '\0') +
                        Le32(0) + Le32(1) + Le32(1) + Le32(0) + Le32(4096) + Le32(0xFFFFFFFE) + Le32(0) +
                        Le32(0xFFFFFFFE) + Le32(0);
    header += Le32(0); // the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        header += Le32(0xFFFFFFFF);
    QByteArray fat = Le32(0xFFFFFFFD) + Le32(0xFFFFFFFE); // the FAT itself, the directory (sector 1)
    for (uint32_t i = 0; i < dataSectors; ++i)
        fat += Le32(i + 1 < dataSectors ? 2 + i + 1 : 0xFFFFFFFE);
    fat.append(QByteArray(512 - fat.size(), '\xFF'));
    auto entry = [](const QString& name, uint8_t type, uint32_t start, uint32_t bytes) {
        QByteArray e;
        for (QChar c : name)
            e += Le16(c.unicode());
        e += Le16(0);
        e.append(QByteArray(64 - e.size(), '\0'));
        e += Le16(uint16_t((name.size() + 1) * 2)) + QByteArray(1, char(type)) + QByteArray(1, '\x01');
        e += Le32(0xFFFFFFFF) + Le32(0xFFFFFFFF) + Le32(type == 5 ? 1 : 0xFFFFFFFF);
        e.append(QByteArray(0x74 - e.size(), '\0'));
        return e + Le32(start) + Le32(bytes) + Le32(0);
    };
    QByteArray dir = entry("Root Entry", 5, 0xFFFFFFFE, 0) + entry(streamName, 2, 2, size);
    dir.append(QByteArray(512 - dir.size(), '\0'));
    return header + fat + dir + stream;
}
