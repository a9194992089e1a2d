#include "ExportZip.h"

#include "ExportFiles.h"
#include "ExportHost.h"
#include "LooplineError.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringList>

#include <zip.h>

#include <algorithm>
#include <cmath>
#include <system_error>

namespace {
QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The operating system's reason when there is one ("File too large", not "Seek error: ...").
QString ZipError(zip_t* za) {
    zip_error_t* e = zip_get_error(za);
    if (zip_error_system_type(e) == ZIP_ET_SYS && zip_error_code_system(e) != 0)
        return QString::fromStdString(std::generic_category().message(zip_error_code_system(e)));
    return QString::fromLocal8Bit(zip_strerror(za));
}

[[noreturn]] void Fail(const QString& zipPath, const QString& why) {
    throw ELooplineError(QStringLiteral("Cannot write the zip \"%1\": %2").arg(Shown(zipPath), why));
}
} // namespace

void ZipFolder(const QString& folder, const QString& zipPath) {
    // Absolute paths: libzip reads the entries when it closes the archive, and a relative folder
    // given on the command line was not found then.
    const QDir root(QFileInfo(folder).absoluteFilePath());
    const QString self = QFileInfo(zipPath).absoluteFilePath();
    QStringList names;
    QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFileInfo(path).absoluteFilePath() != self) names.append(root.relativeFilePath(path));
    }
    std::sort(names.begin(), names.end());

    if (names.isEmpty()) {
        // libzip writes no file for an archive without entries; an empty zip is just its end record.
        SaveReportFile(zipPath, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'));
        return;
    }

    int err = 0;
    // With ZIP_TRUNCATE libzip writes a temporary file and renames it over zipPath on close.
    zip_t* za = zip_open(QFile::encodeName(self).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        const QString why = QString::fromLocal8Bit(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        Fail(zipPath, why);
    }
    for (const QString& name : names) {
        zip_source_t* src = zip_source_file(za, QFile::encodeName(root.filePath(name)).constData(), 0, -1);
        if (!src) {
            const QString why = ZipError(za);
            zip_discard(za);
            Fail(zipPath, QStringLiteral("%1: %2").arg(name, why));
        }
        // Fastest deflate: an order of magnitude quicker than the default on the large text lists
        // and backups of a feature-length session, for archives about a third larger.
        const zip_int64_t index =
            zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0 || zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, 1) < 0) {
            const QString why = ZipError(za);
            if (index < 0) zip_source_free(src);
            zip_discard(za);
            Fail(zipPath, QStringLiteral("%1: %2").arg(name, why));
        }
    }
    // The archive is compressed as it closes: its progress, as a share of the files, reaches the host.
    const auto progress = [](zip_t*, double done, void* files) {
        const int64_t total = *static_cast<const int64_t*>(files);
        ReportCount(std::llround(done * double(total)), total, QStringLiteral("files zipped"));
    };
    int64_t total = names.size();
    zip_register_progress_callback_with_state(za, 0.001, progress, nullptr, &total);
    if (zip_close(za) < 0) {
        const QString why = ZipError(za);
        zip_discard(za);
        Fail(zipPath, why);
    }
}
