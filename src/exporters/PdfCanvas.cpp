#include "PdfCanvas.h"

#include "AppVersion.h"
#include "LooplineError.h"
#include "PdfDocument.h"

#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QPageSize>
#include <QRawFont>
#include <QTextLayout>

#include <vector>

namespace {
const char* const FontFiles[] = {":/reportfonts/LiberationSans-Regular.ttf",
                                 ":/reportfonts/LiberationSans-Bold.ttf"};

struct TReportFonts {
    QString family;
    QList<QRawFont> faces;
};

const TReportFonts& Fonts() {
    static QMutex mutex;
    static TReportFonts fonts;
    QMutexLocker lock(&mutex);
    if (!fonts.family.isEmpty()) return fonts;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw ELooplineError(QStringLiteral("PDF reports need the application's fonts, and no GUI "
                                            "application object was created"));
    for (const char* name : FontFiles) {
        QFile file(QString::fromLatin1(name));
        if (!file.open(QIODevice::ReadOnly))
            throw ELooplineError(QStringLiteral("The report font \"%1\" is missing").arg(name));
        const QByteArray data = file.readAll();
        const int id = QFontDatabase::addApplicationFontFromData(data);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (id < 0 || families.isEmpty())
            throw ELooplineError(QStringLiteral("The report font \"%1\" cannot be loaded").arg(name));
        fonts.faces.append(QRawFont(data, 12));
        if (fonts.family.isEmpty()) fonts.family = families.first();
    }
    return fonts;
}

// Fonts are measured at 72 dots per inch, so a pixel is a point.
QPaintDevice* PointDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_Mono);
        image.setDotsPerMeterX(2835); // 72 dots per inch, as the device rounds it
        image.setDotsPerMeterY(2835);
        return image;
    }();
    return &device;
}

// What each glyph of a run laid out by Qt stands for: the characters of the text it is the
// glyph of in the run's font (shaping is not undone; this is for searching and copying).
QStringList GlyphTexts(const QRawFont& font, const QList<quint32>& glyphs, const QString& text) {
    QHash<quint32, QString> of;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, n);
        const QList<quint32> g = font.glyphIndexesForString(c);
        if (g.size() == 1 && !of.contains(g[0])) of.insert(g[0], c);
        i += n;
    }
    QStringList texts;
    texts.reserve(glyphs.size());
    for (quint32 g : glyphs)
        texts.append(of.value(g));
    return texts;
}
} // namespace

QDateTime ReportNow(bool* pinned) {
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    if (pinned) *pinned = ok;
    return ok ? QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC) : QDateTime::currentDateTime();
}

QString ReportFontFamily() {
    return Fonts().family;
}

bool ReportFontsCanDraw(char32_t character) {
    for (const QRawFont& face : Fonts().faces)
        if (!face.supportsCharacter(uint(character))) return false;
    return true;
}

// A font resolved for the PDF with its metrics, made once per size and weight: Qt looks fonts
// up anew for every new QFont, and shapes every text it draws, which would dominate the time
// of a long report. Texts of plain characters the face has are measured and drawn from
// cached glyph advances instead.
struct TPdfCanvas::TFace {
    struct TGlyph {
        quint32 Index = 0;
        double Advance = 0;
        double InkTop = 0, InkBottom = 0; // from the baseline
        bool Simple = false;
        bool Known = false; // made yet
    };
    QFont Font;
    QFontMetricsF Metrics;
    QRawFont Raw;
    QRawFont Large;                    // twenty times larger, for sharp glyph boxes
    mutable std::vector<TGlyph> Latin; // Latin, Greek and Cyrillic, looked up often
    mutable QHash<char16_t, TGlyph> Glyphs;

    double Ascent, Descent, Height, CapHeight; // asked of the metrics often, and costly there

    explicit TFace(const QFont& font)
        : Font(font), Metrics(font), Raw(QRawFont::fromFont(font)), Large(Raw), Ascent(Metrics.ascent()),
          Descent(Metrics.descent()), Height(Metrics.height()), CapHeight(Metrics.capHeight()) {
        Large.setPixelSize(Raw.pixelSize() * 20);
    }

    const TGlyph& Glyph(char16_t c) const {
        constexpr char16_t flat = 0x530;
        if (c < flat) {
            if (Latin.empty()) Latin.resize(flat);
            TGlyph& g = Latin[c];
            if (!g.Known) g = Make(c);
            return g;
        }
        auto it = Glyphs.find(c);
        if (it != Glyphs.end()) return *it;
        return *Glyphs.insert(c, Make(c));
    }

    TGlyph Make(char16_t c) const {
        TGlyph g;
        g.Known = true;
        const QChar ch(c);
        const QChar::Direction d = ch.direction();
        g.Simple = c >= 0x20 && c != 0x7F && !ch.isSurrogate() && !ch.isMark() && d != QChar::DirR &&
                   d != QChar::DirAL && d != QChar::DirAN && d < QChar::DirLRE && Raw.supportsCharacter(ch);
        if (g.Simple) {
            g.Index = Raw.glyphIndexesForString(QString(ch)).value(0);
            g.Advance = Raw.advancesForGlyphIndexes(QList<quint32>{g.Index}).value(0).x();
            const QRectF box = Large.boundingRect(g.Index);
            g.InkTop = box.top() / 20;
            g.InkBottom = box.bottom() / 20;
        }
        return g;
    }
};

struct TPdfCanvas::TLine {
    qsizetype Start = 0, Length = 0;
    double Width = 0;
};

TPdfCanvas::TPdfCanvas(const TPdfSetup& setup, TPdfFaces* faces)
    : headerHeight(setup.HeaderHeight), ownFaces(faces ? nullptr : std::make_unique<TPdfFaces>()),
      faces(faces ? faces : ownFaces.get()) {
    baseFont = QFont(ReportFontFamily());
    baseFont.setHintingPreference(QFont::PreferNoHinting);
    baseFont.setKerning(false);
    const QSizeF points(QPageSize(setup.A4 ? QPageSize::A4 : QPageSize::Letter).sizePoints());
    pageSize = setup.Landscape ? points.transposed() : points;
    document = std::make_unique<TPdfDocument>(
        pageSize, TPdfAbout{setup.Title, setup.Author, setup.Subject, setup.Creator,
                            QStringLiteral("Loopline ") + AppVersion()});
    SelectFace();
}

struct TPdfFaces::TFaces {
    std::map<std::pair<int, bool>, std::unique_ptr<TPdfCanvas::TFace>> BySize;
};

TPdfFaces::TPdfFaces() : faces(std::make_unique<TFaces>()) {}

TPdfFaces::~TPdfFaces() = default;

const TPdfCanvas::TFace& TPdfCanvas::Face(double size, bool bold) const {
    auto& slot = faces->faces->BySize[{int(std::lround(size * 64)), bold}];
    if (!slot) {
        QFont f = baseFont;
        f.setPointSizeF(size);
        f.setBold(bold);
        slot = std::make_unique<TFace>(QFont(f, PointDevice()));
    }
    return *slot;
}

int TPdfCanvas::FaceFont() {
    const auto [it, added] = documentFonts.try_emplace(face, 0);
    if (added) it->second = document->FontNumber(face->Raw);
    return it->second;
}

void TPdfCanvas::SelectFace() {
    face = &Face(fontSize, fontBold);
}

TPdfCanvas::~TPdfCanvas() = default;

QRectF TPdfCanvas::HeaderRect() const {
    return QRectF(0, 16, pageSize.width(), headerHeight);
}

QRectF TPdfCanvas::FooterRect() const {
    constexpr double footerHeight = 30, bottomMargin = 5;
    return QRectF(0, pageSize.height() - bottomMargin - footerHeight, pageSize.width(), footerHeight);
}

void TPdfCanvas::NewPage() {
    document->NewPage();
}

void TPdfCanvas::Bookmark(const QString& title, int level, double y) {
    document->Bookmark(title, level, y);
}

QByteArray TPdfCanvas::Finish() {
    return document->Finish(ReportNow());
}

void TPdfCanvas::SetFont(double size, bool bold) {
    fontSize = size;
    fontBold = bold;
    SelectFace();
}

void TPdfCanvas::SetFontSize(double size) {
    SetFont(size, fontBold);
}

void TPdfCanvas::SetBold(bool bold) {
    SetFont(fontSize, bold);
}

void TPdfCanvas::SetStroke(double width, QRgb argb) {
    strokeWidth = width;
    strokeColor = QColor::fromRgba(argb);
}

bool TPdfCanvas::Plain(const QString& text, bool lineBreaks) const {
    for (QChar c : text)
        if (!(lineBreaks && c == u'\n') && !face->Glyph(c.unicode()).Simple) return false;
    return true;
}

bool TPdfCanvas::SimpleLines(const QString& text, double width, QList<TLine>& lines) const {
    lines.clear();
    const qsizetype n = text.size();
    if (!Plain(text, true)) return false;
    auto advance = [&](qsizetype i) { return face->Glyph(text[i].unicode()).Advance; };
    auto push = [&](qsizetype start, qsizetype end) {
        double w = 0;
        qsizetype last = end;
        while (wordBreak && last > start && text[last - 1] == u' ') // trailing blanks hang
            --last;
        for (qsizetype k = start; k < last; ++k)
            w += advance(k);
        lines.append({start, end - start, w});
    };
    qsizetype start = 0, lastSpace = -1;
    double w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (text[i] == u'\n') {
            push(start, i);
            start = i + 1, w = 0, lastSpace = -1;
            continue;
        }
        const double a = advance(i);
        if (wordBreak && text[i] == u' ') {
            lastSpace = i;
            w += a;
            continue;
        }
        if (i > start && w + a > width) {
            if (wordBreak && lastSpace >= start) {
                push(start, lastSpace);
                start = lastSpace + 1, w = 0, lastSpace = -1;
                for (qsizetype k = start; k < i; ++k)
                    w += advance(k);
            }
            if (i > start && w + a > width) { // a word longer than the line breaks anywhere
                push(start, i);
                start = i, w = 0;
            }
        }
        w += a;
    }
    push(start, n);
    return true;
}

void TPdfCanvas::DrawRun(const QString& text, qsizetype start, qsizetype length, QPointF baseline) {
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(length);
    positions.reserve(length);
    double x = baseline.x();
    for (qsizetype i = start; i < start + length; ++i) {
        const TFace::TGlyph& g = face->Glyph(text[i].unicode());
        glyphs.append(g.Index);
        positions.append(QPointF(x, baseline.y()));
        x += g.Advance;
    }
    document->Glyphs(FaceFont(), fontSize, glyphs, positions, QStringView(text).mid(start, length),
                     textColor.rgba());
}

void TPdfCanvas::DrawLayoutLine(const QTextLine& line, const QString& text, QPointF at) {
    const QString shown = text.mid(line.textStart(), line.textLength());
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions)
            p += at;
        const int font = document->FontNumber(raw);
        const QStringList texts = GlyphTexts(raw, glyphs, shown);
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            if (!texts[i].isEmpty()) document->MapGlyph(font, glyphs[i], texts[i]);
        document->Glyphs(font, raw.pixelSize(), glyphs, positions, {}, textColor.rgba());
    }
}

void TPdfCanvas::DrawText(const QString& text, QPointF at) {
    if (text.isEmpty()) return;
    if (!InBand(at.y(), at.y() + face->Height)) return;
    const QPointF baseline(at.x(), at.y() + face->Ascent);
    if (Plain(text, false)) {
        DrawRun(text, 0, text.size(), baseline);
        return;
    }
    QTextLayout layout(text, face->Font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (line.isValid()) DrawLayoutLine(line, text, QPointF(at.x(), baseline.y() - line.ascent()));
}

void TPdfCanvas::DrawTexts(const QList<std::pair<QString, QPointF>>& texts) {
    QList<quint32> glyphs;
    QList<QPointF> positions;
    QString chars;
    const double ascent = face->Ascent, height = face->Height;
    for (const auto& [text, at] : texts) {
        if (!Plain(text, false)) {
            DrawText(text, at);
            continue;
        }
        if (!InBand(at.y(), at.y() + height)) continue;
        double x = at.x();
        for (QChar c : text) {
            const TFace::TGlyph& g = face->Glyph(c.unicode());
            glyphs.append(g.Index);
            positions.append(QPointF(x, at.y() + ascent));
            chars.append(c);
            x += g.Advance;
        }
    }
    document->Glyphs(FaceFont(), fontSize, glyphs, positions, chars, textColor.rgba());
}

double TPdfCanvas::TextWidth(const QString& text) const {
    if (Plain(text, false)) {
        double w = 0;
        for (QChar c : text)
            w += face->Glyph(c.unicode()).Advance;
        return w;
    }
    return face->Metrics.horizontalAdvance(text);
}

QString TPdfCanvas::Elided(const QString& text, double width) const {
    return face->Metrics.elidedText(text, Qt::ElideRight, std::max(0.0, width));
}

double TPdfCanvas::LineHeight() const {
    return face->Height;
}

std::pair<double, double> TPdfCanvas::Ink(const QString& text) const {
    const double ascent = face->Ascent;
    if (Plain(text, false)) {
        double top = 0, bottom = 0;
        for (QChar c : text) {
            const TFace::TGlyph& g = face->Glyph(c.unicode());
            if (g.InkTop == g.InkBottom) continue; // a blank
            top = std::min(top, g.InkTop);
            bottom = std::max(bottom, g.InkBottom);
        }
        return {ascent + top, ascent + bottom};
    }
    // Glyph boxes come in whole pixels: measure twenty times larger for a sharper box.
    constexpr double scale = 20;
    const QRectF r = Face(fontSize * scale, fontBold).Metrics.tightBoundingRect(text);
    return {ascent + r.top() / scale, ascent + r.bottom() / scale};
}

double TPdfCanvas::InkTop() const {
    return face->Ascent - face->CapHeight;
}

double TPdfCanvas::InkBottom() const {
    return face->Ascent + face->Descent / 2;
}

void TPdfCanvas::Layout(QTextLayout& layout, double width) const {
    QTextOption option(centred ? Qt::AlignHCenter : Qt::AlignLeft);
    option.setWrapMode(wordBreak ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::WrapAnywhere);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    double y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

namespace {
// Line breaks of the text as QTextLayout wants them.
QString LayoutText(const QString& text) {
    QString s = text;
    s.replace(u'\n', QChar::LineSeparator);
    return s;
}
} // namespace

void TPdfCanvas::DrawWrappedText(const QString& text, const QRectF& box) {
    if (text.isEmpty()) return;
    QList<TLine> lines;
    if (SimpleLines(text, box.width(), lines)) {
        const double height = face->Height, ascent = face->Ascent;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const double top = box.top() + i * height;
            if (!InBand(top, top + height)) continue;
            const double x = box.left() + (centred ? (box.width() - lines[i].Width) / 2 : 0);
            DrawRun(text, lines[i].Start, lines[i].Length, QPointF(x, top + ascent));
        }
        return;
    }
    const QString laidOut = LayoutText(text);
    QTextLayout layout(laidOut, face->Font);
    Layout(layout, box.width());
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (InBand(box.top() + line.rect().top(), box.top() + line.rect().bottom()))
            DrawLayoutLine(line, laidOut, box.topLeft());
    }
}

double TPdfCanvas::WrappedHeight(const QString& text, double width) const {
    const QList<double> bottoms = WrappedLineBottoms(text, width);
    return bottoms.isEmpty() ? 0 : bottoms.last();
}

QList<double> TPdfCanvas::WrappedLineBottoms(const QString& text, double width) const {
    QList<double> bottoms;
    if (text.isEmpty()) return bottoms;
    QList<TLine> lines;
    if (SimpleLines(text, width, lines)) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            bottoms.append((i + 1) * face->Height);
        return bottoms;
    }
    QTextLayout layout(LayoutText(text), face->Font);
    Layout(layout, width);
    for (int i = 0; i < layout.lineCount(); ++i)
        bottoms.append(layout.lineAt(i).rect().bottom());
    return bottoms;
}

void TPdfCanvas::DrawLine(QPointF from, QPointF to) {
    document->Line(from, to, strokeWidth, strokeColor.rgba());
}

void TPdfCanvas::FillRectangle(const QRectF& box) {
    document->Rectangle(box, fillColor.rgba(), strokeWidth, strokeColor.rgba());
}

bool TPdfCanvas::DrawImage(const QString& path, const QRectF& box) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return false;
    QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.x() + (box.width() - size.width()) / 2,
                        box.y() + (box.height() - size.height()) / 2, size.width(), size.height());
    document->Image(image, target);
    return true;
}

bool TPdfCanvas::InBand(double top, double bottom) const {
    // A line cut into two slices belongs to neither; the slack keeps rounding from dropping one.
    constexpr double slack = 3;
    return !banded || (top >= bandTop - slack && bottom <= bandBottom + slack);
}

void TPdfCanvas::SetBand(double top, double bottom) {
    if (banded) document->PopClip();
    banded = true;
    bandTop = top;
    bandBottom = bottom;
    document->PushClip(QRectF(0, top, pageSize.width(), bottom - top));
}

void TPdfCanvas::ClearBand() {
    if (banded) document->PopClip();
    banded = false;
}
