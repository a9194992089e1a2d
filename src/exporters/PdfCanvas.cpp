#include "PdfCanvas.h"

#include "LooplineError.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QRegularExpression>
#include <QTextLayout>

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

// The PDF's dates as Qt wrote them, replaced by SOURCE_DATE_EPOCH in the same length, so the
// cross-reference offsets stay right.
void PinDates(QByteArray& pdf) {
    bool ok = false;
    const qint64 epoch = qEnvironmentVariable("SOURCE_DATE_EPOCH").toLongLong(&ok);
    if (!ok) return;
    const QByteArray stamp =
        QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC).toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1();
    static const QRegularExpression date(QStringLiteral("\\(D:(\\d{14})(Z|[+-]\\d\\d'\\d\\d')\\)"));
    const QString text = QString::fromLatin1(pdf.left(4096));
    for (auto it = date.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        QByteArray replacement = "(D:" + stamp + (m.captured(2) == u"Z" ? "Z" : "+00'00'") + ")";
        pdf.replace(m.capturedStart(), m.capturedLength(), replacement);
    }
}
} // namespace

QString ReportFontFamily() {
    return Fonts().family;
}

bool ReportFontsCanDraw(char32_t character) {
    for (const QRawFont& face : Fonts().faces)
        if (!face.supportsCharacter(uint(character))) return false;
    return true;
}

TPdfCanvas::TPdfCanvas(const TPdfSetup& setup) : headerHeight(setup.HeaderHeight) {
    font = QFont(ReportFontFamily());
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    font.setPointSizeF(10);
    buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::WriteOnly);
    writer = std::make_unique<QPdfWriter>(buffer.get());
    writer->setResolution(72); // one unit is one point
    writer->setCreator(setup.Creator);
    const QPageSize size(setup.A4 ? QPageSize::A4 : QPageSize::Letter);
    writer->setPageLayout(QPageLayout(size, setup.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    const QSizeF points(size.sizePoints()); // what the writer puts in the media box
    pageSize = setup.Landscape ? points.transposed() : points;
    painter = std::make_unique<QPainter>(writer.get());
    painter->setRenderHint(QPainter::LosslessImageRendering);
    painter->setRenderHint(QPainter::Antialiasing);
}

TPdfCanvas::~TPdfCanvas() {
    if (painter && painter->isActive()) painter->end();
}

QRectF TPdfCanvas::HeaderRect() const {
    return QRectF(0, 16, pageSize.width(), headerHeight);
}

QRectF TPdfCanvas::FooterRect() const {
    constexpr double footerHeight = 30, bottomMargin = 5;
    return QRectF(0, pageSize.height() - bottomMargin - footerHeight, pageSize.width(), footerHeight);
}

void TPdfCanvas::NewPage() {
    if (!firstPage) writer->newPage();
    firstPage = false;
}

QByteArray TPdfCanvas::Finish() {
    painter->end();
    QByteArray pdf = buffer->data();
    PinDates(pdf);
    return pdf;
}

void TPdfCanvas::SetFont(double size, bool bold) {
    font.setPointSizeF(size);
    font.setBold(bold);
}

void TPdfCanvas::SetFontSize(double size) {
    font.setPointSizeF(size);
}

void TPdfCanvas::SetBold(bool bold) {
    font.setBold(bold);
}

void TPdfCanvas::SetStroke(double width, QRgb argb) {
    strokeWidth = width;
    strokeColor = QColor::fromRgba(argb);
}

void TPdfCanvas::DrawText(const QString& text, QPointF at) {
    if (text.isEmpty()) return;
    const QFontMetricsF metrics(font, writer.get());
    if (!InBand(at.y(), at.y() + metrics.height())) return;
    painter->setFont(font);
    painter->setPen(textColor);
    painter->drawText(QPointF(at.x(), at.y() + metrics.ascent()), text);
}

double TPdfCanvas::TextWidth(const QString& text) const {
    return QFontMetricsF(font, writer.get()).horizontalAdvance(text);
}

QString TPdfCanvas::Elided(const QString& text, double width) const {
    return QFontMetricsF(font, writer.get()).elidedText(text, Qt::ElideRight, std::max(0.0, width));
}

double TPdfCanvas::LineHeight() const {
    return QFontMetricsF(font, writer.get()).height();
}

std::pair<double, double> TPdfCanvas::Ink(const QString& text) const {
    // Glyph boxes come in whole pixels: measure twenty times larger for a sharper box.
    constexpr double scale = 20;
    QFont large = font;
    large.setPointSizeF(font.pointSizeF() * scale);
    const QRectF r = QFontMetricsF(large, writer.get()).tightBoundingRect(text);
    const double ascent = QFontMetricsF(font, writer.get()).ascent();
    return {ascent + r.top() / scale, ascent + r.bottom() / scale};
}

double TPdfCanvas::InkTop() const {
    const QFontMetricsF m(font, writer.get());
    return m.ascent() - m.capHeight();
}

double TPdfCanvas::InkBottom() const {
    const QFontMetricsF m(font, writer.get());
    return m.ascent() + m.descent() / 2;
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
    QTextLayout layout(LayoutText(text), font, writer.get());
    Layout(layout, box.width());
    painter->setPen(textColor);
    if (!banded) {
        layout.draw(painter.get(), box.topLeft());
        return;
    }
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (InBand(box.top() + line.rect().top(), box.top() + line.rect().bottom()))
            line.draw(painter.get(), box.topLeft());
    }
}

double TPdfCanvas::WrappedHeight(const QString& text, double width) const {
    if (text.isEmpty()) return 0;
    QTextLayout layout(LayoutText(text), font, writer.get());
    Layout(layout, width);
    return layout.boundingRect().height();
}

QList<double> TPdfCanvas::WrappedLineBottoms(const QString& text, double width) const {
    QList<double> bottoms;
    if (text.isEmpty()) return bottoms;
    QTextLayout layout(LayoutText(text), font, writer.get());
    Layout(layout, width);
    for (int i = 0; i < layout.lineCount(); ++i)
        bottoms.append(layout.lineAt(i).rect().bottom());
    return bottoms;
}

void TPdfCanvas::DrawLine(QPointF from, QPointF to) {
    painter->setPen(QPen(strokeColor, strokeWidth, Qt::SolidLine, Qt::FlatCap));
    painter->drawLine(from, to);
}

void TPdfCanvas::FillRectangle(const QRectF& box) {
    painter->setPen(QPen(strokeColor, strokeWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(fillColor);
    painter->drawRect(box);
    painter->setBrush(Qt::NoBrush);
}

bool TPdfCanvas::DrawImage(const QString& path, const QRectF& box) {
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return false;
    QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.x() + (box.width() - size.width()) / 2,
                        box.y() + (box.height() - size.height()) / 2, size.width(), size.height());
    painter->drawImage(target, image);
    return true;
}

bool TPdfCanvas::InBand(double top, double bottom) const {
    // A line cut into two slices belongs to neither; the slack keeps rounding from dropping one.
    constexpr double slack = 3;
    return !banded || (top >= bandTop - slack && bottom <= bandBottom + slack);
}

void TPdfCanvas::SetBand(double top, double bottom) {
    banded = true;
    bandTop = top;
    bandBottom = bottom;
    painter->setClipRect(QRectF(0, top, pageSize.width(), bottom - top));
}

void TPdfCanvas::ClearBand() {
    banded = false;
    painter->setClipping(false);
}
