#pragma once
// A PDF file written directly: pages of lines, rectangles, images and text, the text as glyphs
// of embedded TrueType fonts. Each text call is one text object whose glyphs stand in TJ arrays,
// placed by kerning adjustments; each font is embedded once per document as a subset of the
// glyphs the document uses, with a ToUnicode map so the text can be searched and extracted.
// Coordinates are points from the top left of the page.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QRawFont>
#include <QRectF>
#include <QRgb>
#include <QString>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QImage;

// What a document says it is, in its information dictionary; empty entries are left out.
struct TPdfAbout {
    QString Title, Author, Subject, Creator, Producer;
};

class TPdfDocument {
  public:
    TPdfDocument(QSizeF pageSize, const TPdfAbout& about);
    ~TPdfDocument();
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    void NewPage();

    // The document's number for a font, for Glyphs.
    int FontNumber(const QRawFont& font);
    // Glyphs of the font at the size, each at its baseline point. chars, when not empty, holds what
    // each glyph stands for, one UTF-16 unit a glyph, for searching and copying the text.
    void Glyphs(int font, double size, const QList<quint32>& glyphs, const QList<QPointF>& positions,
                QStringView chars, QRgb color);
    // What a glyph stands for, when Glyphs is given no characters (a shaped text).
    void MapGlyph(int font, quint32 glyph, const QString& text);
    void Line(QPointF from, QPointF to, double width, QRgb color);
    void Rectangle(const QRectF& box, QRgb fill, double strokeWidth, QRgb stroke);
    void Image(const QImage& image, const QRectF& box);
    // Until PopClip, marks only inside the rectangle.
    void PushClip(const QRectF& box);
    void PopClip();

    // An outline entry (bookmark) opening the page being drawn at the height y; an entry of a
    // deeper level belongs to the last entry of the level above it.
    void Bookmark(const QString& title, int level, double y);

    // The file, dated `created`.
    QByteArray Finish(const QDateTime& created);

  private:
    struct TFont;
    struct TState {
        QRgb Fill = 0, Stroke = 0;
        double Width = -1;
    };
    void EndPage();
    int NewObject(); // its number; written later with Begin
    void Begin(int object);
    void WriteStream(int object, std::string_view data, const QByteArray& dictionary, int level);
    void Operands(std::initializer_list<double> values); // each followed by a blank
    void Outline(const QRawFont& font, quint32 glyph, QPointF at, QRgb color);
    void SetFill(QRgb color);
    void SetStroke(double width, QRgb color);

    struct TBookmark {
        QString Title;
        int Level = 0;
        qsizetype Page = 0; // index into pages
        double Y = 0;
    };
    void WriteOutline(int outlines);

    QSizeF pageSize;
    TPdfAbout about;
    QList<TBookmark> bookmarks;
    QByteArray out;
    std::vector<qint64> offsets; // by object number; 0 for the free object 0
    QList<int> pages;
    std::string content; // of the page being drawn
    bool inPage = false;
    TState state, saved;
    std::vector<std::unique_ptr<TFont>> fonts;
    QHash<QByteArray, int> fontsByKey;
    QList<std::pair<QByteArray, int>> images; // resource name, object
};
