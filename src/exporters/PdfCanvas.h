#pragma once
// The drawing calls the PDF reports make, written as PDF by TPdfDocument. Coordinates are
// points from the top left of the page; a text point is the top left of its line.
// Measuring uses the same fonts and device as drawing, so a measured height is what is drawn.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QFontMetricsF>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <map>
#include <memory>

class QTextLayout;
class QTextLine;
class TPdfDocument;

struct TPdfSetup {
    bool Landscape = false;
    bool A4 = false;        // US Letter otherwise
    bool EmbedFonts = true; // a subset of every font used is embedded, whatever this says
    double HeaderHeight = 65;
    QString Creator;
    // The document information: what the report is, for viewers, file browsers and screen readers.
    QString Title, Author, Subject;
};

// The faces canvases measure and draw with, kept from one canvas to the next on one thread
// (making them is costly, and Qt's fonts belong to the thread that made them).
class TPdfFaces {
  public:
    TPdfFaces();
    ~TPdfFaces();
    TPdfFaces(const TPdfFaces&) = delete;
    TPdfFaces& operator=(const TPdfFaces&) = delete;

  private:
    friend class TPdfCanvas;
    struct TFaces;
    std::unique_ptr<TFaces> faces;
};

class TPdfCanvas {
  public:
    // A document drawn into memory; Finish returns its bytes. Without faces it keeps its own.
    explicit TPdfCanvas(const TPdfSetup& setup, TPdfFaces* faces = nullptr);
    ~TPdfCanvas();
    TPdfCanvas(const TPdfCanvas&) = delete;
    TPdfCanvas& operator=(const TPdfCanvas&) = delete;

    double PageWidth() const { return pageSize.width(); }
    double PageHeight() const { return pageSize.height(); }
    QRectF HeaderRect() const;
    QRectF FooterRect() const;

    void NewPage();
    // An outline entry opening the current page at the height y; level 1 entries belong to the
    // level 0 entry before them.
    void Bookmark(const QString& title, int level = 0, double y = 0);
    // Ends the document; with SOURCE_DATE_EPOCH set its dates are that time.
    QByteArray Finish();

    void SetFont(double size, bool bold);
    void SetFontSize(double size);
    void SetBold(bool bold);
    void SetColor(QRgb argb) { textColor = QColor::fromRgba(argb); }
    void SetFill(QRgb argb) { fillColor = QColor::fromRgba(argb); }
    void SetStroke(double width, QRgb argb);
    void SetCentred(bool centred) { this->centred = centred; }
    void SetWordBreak(bool words) { wordBreak = words; }
    double FontSize() const { return fontSize; }

    void DrawText(const QString& text, QPointF at);
    // Several texts in the current font and colour, as one run when the face has them all.
    void DrawTexts(const QList<std::pair<QString, QPointF>>& texts);
    double TextWidth(const QString& text) const;
    double LineHeight() const;
    // The text shortened with an ellipsis to fit the width.
    QString Elided(const QString& text, double width) const;
    // The inked extent of a text drawn at top 0 (top, bottom).
    std::pair<double, double> Ink(const QString& text) const;
    // The inked extent of a typical line: from the cap height to the baseline plus half the descent.
    double InkTop() const;
    double InkBottom() const;

    // Wrapped at words (or characters) to the rectangle's width, from its top; not clipped.
    void DrawWrappedText(const QString& text, const QRectF& box);
    double WrappedHeight(const QString& text, double width) const;
    // The bottom of each wrapped line, from the text's top.
    QList<double> WrappedLineBottoms(const QString& text, double width) const;

    void DrawLine(QPointF from, QPointF to);
    void FillRectangle(const QRectF& box); // fill colour, outlined with the stroke
    // Scaled into the box keeping its aspect ratio, centred; false when the file is no image.
    bool DrawImage(const QString& path, const QRectF& box);

    // Until ClearBand, draws only the text lines lying wholly between the two heights, and
    // clips lines and shapes to them: one slice of something taller than a page.
    void SetBand(double top, double bottom);
    void ClearBand();

  private:
    friend class TPdfFaces;
    struct TFace;
    struct TLine;
    const TFace& Face(double size, bool bold) const;
    // Lines of a text the face draws alone, without shaping: false for a text that needs
    // shaping or a fallback font, which goes through QTextLayout.
    bool SimpleLines(const QString& text, double width, QList<TLine>& lines) const;
    // Whether the face alone draws every character (and line breaks, when allowed).
    bool Plain(const QString& text, bool lineBreaks) const;
    void DrawRun(const QString& text, qsizetype start, qsizetype length, QPointF baseline);
    // The glyphs of a laid-out line, its layout's top left at the point.
    void DrawLayoutLine(const QTextLine& line, const QString& text, QPointF at);
    void SelectFace();
    int FaceFont(); // of the current face, in the document
    void Layout(QTextLayout& layout, double width) const;
    bool InBand(double top, double bottom) const;

    QSizeF pageSize;
    double headerHeight;
    std::unique_ptr<TPdfDocument> document;
    QFont baseFont;
    std::unique_ptr<TPdfFaces> ownFaces;
    TPdfFaces* faces;
    std::map<const TFace*, int> documentFonts;
    const TFace* face = nullptr;
    double fontSize = 10;
    bool fontBold = false;
    QColor textColor{Qt::black};
    QColor fillColor{Qt::gray};
    QColor strokeColor{Qt::gray};
    double strokeWidth = 1;
    bool centred = false;
    bool wordBreak = true;
    bool banded = false;
    double bandTop = 0, bandBottom = 0;
};

// "Now" of a report: SOURCE_DATE_EPOCH (UTC) when it is set, so equal exports give equal
// files; otherwise the local time.
QDateTime ReportNow(bool* pinned = nullptr);

// The family names of the bundled report faces, registered on first use. Throws when no
// QGuiApplication exists (fonts need one).
QString ReportFontFamily();

// Whether the bundled faces (both regular and bold) have a glyph for the character; a
// character they lack is drawn with a fallback font of the system, if it has one.
bool ReportFontsCanDraw(char32_t character);
