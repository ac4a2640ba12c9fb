/*
 * Draws small flag pictures from code. Each entry of Designs pairs a code with a function that
 * paints on a FlagPainter, which wraps a QPainter over a transparent FlagWidth by FlagHeight
 * image. FlagPicture strips the FLAG_ prefix from a name, finds the design by upper-case code,
 * draws it once through DrawFlag and caches the pixmap for later calls; FlagNames lists the same
 * names in table order. Within a design later shapes cover earlier ones, so each design paints its
 * background first and its emblems last, and FlagPainter keeps the pen off between calls so that
 * filled shapes get no outline.
 */
#include "flags.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

#include <initializer_list>
#include <iterator>

namespace {

// The colours the designs use, as 0xRRGGBB.
constexpr QRgb White = 0xFFFFFF;
constexpr QRgb Black = 0x000000;
constexpr QRgb Yellow = 0xFFD500;
constexpr QRgb Gold = 0xFFCE00;

// One band of a striped flag and its share of the flag's height or width.
struct Band
{
    QRgb color;
    // Weights are relative: three bands of weight 1 split the length in thirds, while weights 2,
    // 1, 2 split it in fifths.
    int weight = 1;
};

// Draws the shapes flags are made of, in the flag's own pixel coordinates
// (0,0 top left to 21,13 bottom right). Bands and rectangles on whole
// pixels stay sharp; round and slanted shapes are smoothed.
class FlagPainter
{
public:
    // Antialiasing smooths curves and slants; with the pen off, shapes are drawn as fills only.
    explicit FlagPainter(QImage &image) : m_painter(&image)
    {
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setPen(Qt::NoPen);
    }

    // Covers the whole image; most designs start with it or with bands.
    void fill(QRgb color) { rect(0, 0, FlagWidth, FlagHeight, color); }

    // Bands from top to bottom, each as high as its weight's share; the
    // borders are rounded to whole pixels.
    void horizontal(std::initializer_list<Band> bands) { stripes(bands, Qt::Horizontal); }
    // Bands from the hoist (left) to the fly.
    void vertical(std::initializer_list<Band> bands) { stripes(bands, Qt::Vertical); }

    void rect(qreal x, qreal y, qreal width, qreal height, QRgb color)
    {
        m_painter.fillRect(QRectF(x, y, width, height), QColor::fromRgb(color));
    }

    void disc(qreal cx, qreal cy, qreal radius, QRgb color)
    {
        m_painter.setBrush(QColor::fromRgb(color));
        m_painter.drawEllipse(QPointF(cx, cy), radius, radius);
    }

    void ring(qreal cx, qreal cy, qreal radius, qreal width, QRgb color)
    {
        m_painter.setBrush(Qt::NoBrush);
        // The ring is the pen's stroke centred on the radius, so it reaches from radius - width/2
        // to radius + width/2; the pen is switched off again afterwards.
        m_painter.setPen(QPen(QColor::fromRgb(color), width));
        m_painter.drawEllipse(QPointF(cx, cy), radius, radius);
        m_painter.setPen(Qt::NoPen);
    }

    // A star with its first point straight up, turned clockwise by the
    // rotation in degrees.
    void star(qreal cx, qreal cy, qreal radius, QRgb color, int points = 5, qreal rotation = 0,
              qreal innerRatio = 0.4)
    {
        QPolygonF shape;
        // The 2*points vertices alternate between the outer radius and the inner one (radius times
        // innerRatio), 180/points degrees apart. Angle -90 is straight up because y grows
        // downward, and growing angles turn clockwise; with 5 points the tips are 72 degrees
        // apart.
        for (int i = 0; i < 2 * points; ++i) {
            const qreal r = i % 2 == 0 ? radius : radius * innerRatio;
            const qreal angle = qDegreesToRadians(rotation - 90 + 180.0 * i / points);
            shape << QPointF(cx + r * qCos(angle), cy + r * qSin(angle));
        }
        polygon(shape, color);
    }

    void polygon(const QPolygonF &shape, QRgb color)
    {
        m_painter.setBrush(QColor::fromRgb(color));
        m_painter.drawPolygon(shape);
    }

    void line(QPointF from, QPointF to, qreal width, QRgb color)
    {
        // FlatCap ends the line exactly at its end points, so a line's ends can be pushed outside
        // an area or the flag.
        m_painter.setPen(QPen(QColor::fromRgb(color), width, Qt::SolidLine, Qt::FlatCap));
        m_painter.drawLine(from, to);
        m_painter.setPen(Qt::NoPen);
    }

    void outline(const QPolygonF &shape, qreal width, QRgb color)
    {
        m_painter.setBrush(Qt::NoBrush);
        // MiterJoin gives outlined polygons pointed corners, as on the IL design's two triangles.
        m_painter.setPen(
            QPen(QColor::fromRgb(color), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        m_painter.drawPolygon(shape);
        m_painter.setPen(Qt::NoPen);
    }

    // Petals around a centre, the first pointing up.
    void petals(qreal cx, qreal cy, int count, qreal distance, qreal length, qreal width,
                QRgb color)
    {
        m_painter.setBrush(QColor::fromRgb(color));
        for (int i = 0; i < count; ++i) {
            // save and restore undo each petal's translate and rotate, so every rotation starts
            // from the unrotated painter.
            m_painter.save();
            m_painter.translate(cx, cy);
            // Each petal is an ellipse with radii length and width, centred distance along the
            // rotated x axis; -90 puts the first one straight above the centre and spaces the
            // others evenly clockwise.
            m_painter.rotate(-90 + 360.0 * i / count);
            m_painter.drawEllipse(QPointF(distance, 0), length, width);
            m_painter.restore();
        }
    }

    // The cross of the Nordic flags: a vertical bar of the given width
    // starting at x, and a horizontal bar as high, in the middle.
    void nordicCross(qreal x, qreal width, QRgb color)
    {
        // With the 13-pixel height, nordicCross(6, 3) gives a vertical bar over x 6 to 9 and a
        // horizontal bar over y 5 to 8.
        rect(x, 0, width, FlagHeight, color);
        rect(0, (FlagHeight - width) / 2, FlagWidth, width, color);
    }

    // The union flag filling an area: the crosses of the three patron
    // saints over blue.
    void unionJack(const QRectF &area)
    {
        constexpr QRgb Blue = 0x012169;
        constexpr QRgb Red = 0xC8102E;
        // The clip keeps the union flag inside the area; restore removes the clip so that the
        // design's later shapes are not cut off.
        m_painter.save();
        m_painter.setClipRect(area);
        rect(area.x(), area.y(), area.width(), area.height(), Blue);
        const qreal h = area.height();
        // The diagonals run a little past the corners, so that their flat
        // ends lie outside the area.
        const QPointF overshoot(area.width() / 10, h / 10);
        const QPointF topLeft = area.topLeft() - overshoot;
        const QPointF bottomRight = area.bottomRight() + overshoot;
        const QPointF bottomLeft(area.left() - overshoot.x(), area.bottom() + overshoot.y());
        const QPointF topRight(area.right() + overshoot.x(), area.top() - overshoot.y());
        // Each diagonal is drawn wide in white, then narrower in red on top; with an area 6.5 high
        // the widths are 1.3 and about 0.54.
        for (const auto &[width, color] : {std::pair{h / 5, White}, std::pair{h / 12, Red}}) {
            line(topLeft, bottomRight, width, color);
            line(bottomLeft, topRight, width, color);
        }
        const QPointF centre = area.center();
        // The upright cross comes last so that it covers the diagonals: first the wide white one,
        // then the red one, at h/3 and h/5 of the area height.
        for (const auto &[width, color] : {std::pair{h / 3, White}, std::pair{h / 5, Red}}) {
            rect(centre.x() - width / 2, area.top(), width, h, color);
            rect(area.left(), centre.y() - width / 2, area.width(), width, color);
        }
        m_painter.restore();
    }

private:
    void stripes(std::initializer_list<Band> bands, Qt::Orientation orientation)
    {
        // Each border is rounded from the running sum, so rounding errors never add up and the
        // last band always ends at the edge. Three equal bands over 13 pixels end at 4, 9 and 13,
        // which gives heights 4, 5 and 4.
        const int length = orientation == Qt::Horizontal ? FlagHeight : FlagWidth;
        int total = 0;
        for (const Band &band : bands)
            total += band.weight;
        int sum = 0;
        int start = 0;
        for (const Band &band : bands) {
            sum += band.weight;
            const int end = qRound(qreal(length) * sum / total);
            if (orientation == Qt::Horizontal)
                rect(0, start, FlagWidth, end - start, band.color);
            else
                rect(start, 0, end - start, FlagHeight, band.color);
            start = end;
        }
    }

    QPainter m_painter;
};

// A simplified maple leaf around a centre, about 8 pixels across.
QPolygonF MapleLeaf(qreal cx, qreal cy)
{
    // The right half of the leaf, from top to bottom; the left half is its mirror image.
    static const QPointF half[] = {{0, -4.2},   {0.9, -2.4}, {2, -2.9},  {1.6, -0.6},
                                   {3.6, -1.6}, {3.2, -0.2}, {4.2, 0.2}, {2.6, 1.6},
                                   {3, 2.4},    {0.4, 2.2},  {0.4, 4}};
    QPolygonF leaf;
    for (const QPointF &point : half)
        leaf << QPointF(cx + point.x(), cy + point.y());
    // The mirror is walked backwards so that the outline continues round the leaf without
    // crossing; the point at x 0 lies on the axis and is taken once, giving 21 points.
    for (auto point = std::rbegin(half); point != std::rend(half); ++point) {
        if (point->x() != 0)
            leaf << QPointF(cx - point->x(), cy + point->y());
    }
    return leaf;
}

struct FlagDesign
{
    // The upper-case code that FlagPicture matches; draw holds a captureless lambda converted to a
    // function pointer.
    const char16_t *code;
    void (*draw)(FlagPainter &flag);
};

// One design per flag, in the order of the codes.
const FlagDesign Designs[] = {
    {u"AE",
     [](FlagPainter &f) {
         // The three bands go first and the hoist block is painted over them.
         f.horizontal({{0x00732F}, {White}, {Black}});
         f.rect(0, 0, 5, FlagHeight, 0xFF0000);
     }},
    {u"AR",
     [](FlagPainter &f) {
         f.horizontal({{0x74ACDF}, {White}, {0x74ACDF}});
         f.star(10.5, 6.5, 2, 0xF6B40E, 12, 0, 0.6);
     }},
    {u"AU",
     [](FlagPainter &f) {
         f.fill(0x012169);
         // The union flag fills the upper hoist quarter, half the width and half the height.
         f.unionJack({0, 0, 10.5, 6.5});
         f.star(5.25, 10, 1.9, White, 7);
         // Seven-pointed stars; the small star after the loop keeps the default five points.
         for (const QPointF &p :
              {QPointF(16, 2.6), QPointF(13.4, 6), QPointF(18.6, 5.4), QPointF(16, 10.8)})
             f.star(p.x(), p.y(), 1.2, White, 7);
         f.star(17.3, 7.6, 0.7, White);
     }},
    {u"BA",
     [](FlagPainter &f) {
         f.fill(0x002395);
         // The triangle is laid over the fill, with its right side along x 16.
         f.polygon({QPointF(5, 0), QPointF(16, 0), QPointF(16, FlagHeight)}, 0xFECB00);
         // Seven stars on a diagonal, each 1.6 right and 1.9 down from the last, from (3, 0.9) to
         // (12.6, 12.3).
         for (int i = 0; i < 7; ++i)
             f.star(3 + i * 1.6, 0.9 + i * 1.9, 0.9, White);
     }},
    {u"BG",
     [](FlagPainter &f) {
         f.horizontal({{White}, {0x00966E}, {0xD62612}});
     }},
    {u"BR",
     [](FlagPainter &f) {
         f.fill(0x009B3A);
         // A diamond centred on (10.5, 6.5), the centre of the 21 by 13 flag, leaving a margin of
         // 1.3 at top and bottom and 1.5 at the sides.
         f.polygon({QPointF(10.5, 1.3), QPointF(19.5, 6.5), QPointF(10.5, 11.7), QPointF(1.5, 6.5)},
                   0xFEDF00);
         f.disc(10.5, 6.5, 3.2, 0x002776);
         f.line({7.6, 5.8}, {13.4, 7.2}, 0.8, White);
     }},
    {u"BY",
     [](FlagPainter &f) {
         // Weights 2 and 1 over 13 pixels split at row 9, since 13 times 2/3 is 8.67 and rounds
         // up.
         f.horizontal({{0xC8313E, 2}, {0x4AA657, 1}});
         f.rect(0, 0, 3, FlagHeight, White);
         // Marks at rows 1-2, 4-5, 7-8 and 10-11 on the white hoist strip, in the colour of the
         // upper band.
         for (int y : {1, 4, 7, 10})
             f.rect(1, y, 1, 2, 0xC8313E);
     }},
    {u"CA",
     [](FlagPainter &f) {
         // Weights 1, 2, 1 over 21 pixels end at 5, 16 and 21, giving widths 5, 11 and 5.
         f.vertical({{0xFF0000, 1}, {White, 2}, {0xFF0000, 1}});
         f.polygon(MapleLeaf(10.5, 6.3), 0xFF0000);
     }},
    {u"CH",
     [](FlagPainter &f) {
         f.fill(0xDA291C);
         // Two white bars cross at the centre: 3 by 9 upright and 9 by 3 across.
         f.rect(9, 2, 3, 9, White);
         f.rect(6, 5, 9, 3, White);
     }},
    {u"CL",
     [](FlagPainter &f) {
         f.horizontal({{White}, {0xD52B1E}});
         f.rect(0, 0, 7, 7, 0x0039A6);
         f.star(3.5, 3.6, 2.3, White);
     }},
    {u"CN",
     [](FlagPainter &f) {
         f.fill(0xEE1C25);
         f.star(4, 3.7, 2.7, 0xFFFF00);
         // Four small stars in an arc beside the large one.
         for (const QPointF &p :
              {QPointF(7.6, 1.2), QPointF(9, 2.7), QPointF(9, 4.7), QPointF(7.6, 6.1)})
             f.star(p.x(), p.y(), 0.9, 0xFFFF00);
     }},
    {u"CZ",
     [](FlagPainter &f) {
         f.horizontal({{White}, {0xD7141A}});
         // The triangle reaches from the hoist edge to the centre.
         f.polygon({QPointF(0, 0), QPointF(10.5, 6.5), QPointF(0, FlagHeight)}, 0x11457E);
     }},
    {u"DE",
     [](FlagPainter &f) {
         f.horizontal({{Black}, {0xDD0000}, {Gold}});
     }},
    {u"DK",
     [](FlagPainter &f) {
         f.fill(0xC8102E);
         f.nordicCross(6, 3, White);
     }},
    {u"EE",
     [](FlagPainter &f) {
         f.horizontal({{0x0072CE}, {Black}, {White}});
     }},
    {u"FI",
     [](FlagPainter &f) {
         f.fill(White);
         f.nordicCross(6, 3, 0x002F6C);
     }},
    {u"FR",
     [](FlagPainter &f) {
         f.vertical({{0x002395}, {White}, {0xED2939}});
     }},
    {u"GR",
     [](FlagPainter &f) {
         constexpr QRgb Blue = 0x0D5EAF;
         // Nine bands of weight 1 over 13 pixels end at 1, 3, 4, 6, 7, 9, 10, 12 and 13, so the
         // heights alternate 1 and 2.
         f.horizontal({{Blue}, {White}, {Blue}, {White}, {Blue}, {White}, {Blue}, {White}, {Blue}});
         // The canton covers the first five bands (y 0 to 7), and the cross lies on its row 3 and
         // column 3.
         f.rect(0, 0, 7, 7, Blue);
         f.rect(3, 0, 1, 7, White);
         f.rect(0, 3, 7, 1, White);
     }},
    {u"HK",
     [](FlagPainter &f) {
         f.fill(0xDE2910);
         // Five petals 2.1 from the centre, the first pointing up.
         f.petals(10.5, 6.5, 5, 2.1, 2, 1.1, White);
     }},
    {u"HR",
     [](FlagPainter &f) {
         f.horizontal({{0xFF0000}, {White}, {0x171796}});
         // The chequy shield in the middle.
         for (int y = 4; y < 10; ++y) {
             // A 5 by 6 chequerboard over x 8 to 12 and y 4 to 9; cells whose coordinates sum to
             // an even number take the first colour, so (8, 4) starts with it.
             for (int x = 8; x < 13; ++x)
                 f.rect(x, y, 1, 1, (x + y) % 2 == 0 ? 0xFF0000 : White);
         }
         f.rect(8, 3, 5, 1, 0x2B6EB6);
     }},
    {u"HU",
     [](FlagPainter &f) {
         f.horizontal({{0xCE2939}, {White}, {0x477050}});
     }},
    {u"ID",
     [](FlagPainter &f) {
         f.horizontal({{0xFF0000}, {White}});
     }},
    {u"IE",
     [](FlagPainter &f) {
         f.vertical({{0x169B62}, {White}, {0xFF883E}});
     }},
    {u"IL",
     [](FlagPainter &f) {
         constexpr QRgb Blue = 0x0038B8;
         f.fill(White);
         // Two 2-pixel bars at y 1 to 3 and 10 to 12 on the white fill.
         f.rect(0, 1, FlagWidth, 2, Blue);
         f.rect(0, 10, FlagWidth, 2, Blue);
         // Two outlined triangles, one pointing up and one down, overlap around the centre.
         f.outline({QPointF(10.5, 3.8), QPointF(12.9, 7.9), QPointF(8.1, 7.9)}, 0.7, Blue);
         f.outline({QPointF(10.5, 9.2), QPointF(12.9, 5.1), QPointF(8.1, 5.1)}, 0.7, Blue);
     }},
    {u"IN",
     [](FlagPainter &f) {
         f.horizontal({{0xFF9933}, {White}, {0x138808}});
         // A ring of radius 1.7 with a 0.7 stroke, and then a small disc at its centre.
         f.ring(10.5, 6.5, 1.7, 0.7, 0x000080);
         f.disc(10.5, 6.5, 0.5, 0x000080);
     }},
    {u"IR",
     [](FlagPainter &f) {
         constexpr QRgb Red = 0xDA0000;
         f.horizontal({{0x239F40}, {White}, {Red}});
         // The emblem in the middle and the script along the white band.
         f.petals(10.5, 6.5, 4, 0.9, 1, 0.5, Red);
         // Marks every 3 pixels from x 1 to 19, seven per row, along the upper and lower edges of
         // the white band (rows 4 to 9).
         for (int x = 1; x < FlagWidth; x += 3) {
             f.rect(x, 4, 1.5, 0.6, 0x8FCB8F);
             f.rect(x, 8.4, 1.5, 0.6, 0xF08080);
         }
     }},
    {u"IT",
     [](FlagPainter &f) {
         f.vertical({{0x009246}, {White}, {0xCE2B37}});
     }},
    {u"JP",
     [](FlagPainter &f) {
         f.fill(White);
         f.disc(10.5, 6.5, 3.9, 0xBC002D);
     }},
    {u"KR",
     [](FlagPainter &f) {
         constexpr QRgb Red = 0xCD2E3A;
         constexpr QRgb Blue = 0x0047A0;
         f.fill(White);
         // The red and blue halves of the disc, swirled into each other.
         f.disc(10.5, 6.5, 3.2, Blue);
         QPainterPath top;
         top.moveTo(7.3, 6.5);
         // The arc's rectangle is the disc's bounding box (centre 10.5, 6.5, radius 3.2). Starting
         // at 180 degrees with a -180 sweep goes clockwise over the top, so the closed path is the
         // upper half.
         top.arcTo(QRectF(7.3, 3.3, 6.4, 6.4), 180, -180);
         top.closeSubpath();
         // toFillPolygon flattens the arc into points so that the half can go through polygon().
         f.polygon(top.toFillPolygon(), Red);
         // Two half-size discs swap the colours on each side, which makes the two halves curl into
         // each other.
         f.disc(8.9, 6.5, 1.6, Red);
         f.disc(12.1, 6.5, 1.6, Blue);
         // The trigrams in the corners.
         f.line({2.8, 1.6}, {5.4, 4.2}, 1.8, Black);
         f.line({15.6, 4.2}, {18.2, 1.6}, 1.8, Black);
         f.line({2.8, 11.4}, {5.4, 8.8}, 1.8, Black);
         f.line({15.6, 8.8}, {18.2, 11.4}, 1.8, Black);
     }},
    {u"LT",
     [](FlagPainter &f) {
         f.horizontal({{0xFDB913}, {0x006A44}, {0xC1272D}});
     }},
    {u"LV",
     [](FlagPainter &f) {
         // Weights 2, 1, 2 over 13 pixels end at 5, 8 and 13, giving bands 5, 3 and 5 high.
         f.horizontal({{0x9E3039, 2}, {White, 1}, {0x9E3039, 2}});
     }},
    {u"MX",
     [](FlagPainter &f) {
         f.vertical({{0x006847}, {White}, {0xCE1126}});
         f.disc(10.5, 6.2, 1.7, 0x8C5A2B);
         f.rect(9.3, 8.2, 2.4, 0.8, 0x006847);
     }},
    {u"MY",
     [](FlagPainter &f) {
         constexpr QRgb Red = 0xCC0001;
         constexpr QRgb Blue = 0x010066;
         // Thirteen one-pixel rows with the even rows in Red: seven Red rows and six White.
         for (int y = 0; y < FlagHeight; ++y)
             f.rect(0, y, FlagWidth, 1, y % 2 == 0 ? Red : White);
         f.rect(0, 0, 10, 7, Blue);
         f.disc(3.9, 3.5, 2.7, 0xFFCC00);
         // A smaller disc in the canton's colour, shifted right, cuts the first disc into a
         // crescent.
         f.disc(4.9, 3.5, 2.3, Blue);
         f.star(7.4, 3.5, 1.8, 0xFFCC00, 14, 0, 0.5);
     }},
    {u"NO",
     [](FlagPainter &f) {
         f.fill(0xBA0C2F);
         // The wider white cross goes first (x 5 to 10, y 4 to 9) and the narrower one over it,
         // leaving a one-pixel border.
         f.nordicCross(5, 5, White);
         f.nordicCross(6, 3, 0x00205B);
     }},
    {u"NZ",
     [](FlagPainter &f) {
         f.fill(0x012169);
         f.unionJack({0, 0, 10.5, 6.5});
         for (const QPointF &p :
              {QPointF(16, 2.8), QPointF(13.6, 6.2), QPointF(18.5, 5.6), QPointF(16, 10.6)}) {
             // Each star is drawn twice, the larger white one under the smaller coloured one,
             // which gives the star a white border.
             f.star(p.x(), p.y(), 1.6, White);
             f.star(p.x(), p.y(), 1.0, 0xC8102E);
         }
     }},
    {u"PH",
     [](FlagPainter &f) {
         constexpr QRgb Sun = 0xFCD116;
         f.horizontal({{0x0038A8}, {0xCE1126}});
         // The triangle from the hoist reaches x 9.5 at mid-height.
         f.polygon({QPointF(0, 0), QPointF(9.5, 6.5), QPointF(0, FlagHeight)}, White);
         f.star(3.2, 6.5, 1.8, Sun, 8, 0, 0.55);
         f.star(1, 1.6, 0.7, Sun);
         f.star(1, 11.4, 0.7, Sun);
         f.star(7.2, 6.5, 0.7, Sun);
     }},
    {u"PL",
     [](FlagPainter &f) {
         f.horizontal({{White}, {0xDC143C}});
     }},
    {u"PT",
     [](FlagPainter &f) {
         // Weights 2 and 3 over 21 pixels split at x 8 (21 times 2/5 is 8.4), the same x as the
         // ring's centre.
         f.vertical({{0x006600, 2}, {0xFF0000, 3}});
         f.ring(8, 6.5, 2.8, 0.9, 0xFFE000);
         f.rect(7, 5, 2, 3, White);
         f.rect(7.5, 5.5, 1, 2, 0x003399);
     }},
    {u"RO",
     [](FlagPainter &f) {
         f.vertical({{0x002B7F}, {0xFCD116}, {0xCE1126}});
     }},
    {u"RS",
     [](FlagPainter &f) {
         constexpr QRgb Red = 0xC6363C;
         f.horizontal({{Red}, {0x0C4076}, {White}});
         // The crowned shield with the white eagle, towards the hoist.
         f.rect(5.5, 1.5, 3, 1, Gold);
         f.rect(5, 2.5, 4, 7, Red);
         f.rect(5.8, 4, 2.4, 3.6, White);
     }},
    {u"RU",
     [](FlagPainter &f) {
         f.horizontal({{White}, {0x0039A6}, {0xD52B1E}});
     }},
    {u"SE",
     [](FlagPainter &f) {
         f.fill(0x006AA7);
         f.nordicCross(6, 3, 0xFECC00);
     }},
    {u"SI",
     [](FlagPainter &f) {
         constexpr QRgb Blue = 0x005DA4;
         f.horizontal({{White}, {Blue}, {0xED1C24}});
         // The shield with the mountain, towards the upper hoist.
         f.rect(4, 2, 5, 5, 0xED1C24);
         f.rect(4.5, 2.5, 4, 4, Blue);
         // A white triangle standing on the bottom of the inner square.
         f.polygon({QPointF(5, 6.3), QPointF(6.5, 3.8), QPointF(8, 6.3)}, White);
     }},
    {u"SK",
     [](FlagPainter &f) {
         constexpr QRgb Blue = 0x0B4EA2;
         constexpr QRgb Red = 0xEE1C25;
         f.horizontal({{White}, {Blue}, {Red}});
         // The shield with the double cross on three hills.
         f.rect(4, 2, 6, 8, White);
         // The inner rectangle leaves a 0.6 border of the outer one; then come the upright and the
         // two bars of the cross, and the strip below last so that it overlaps the cross's foot.
         f.rect(4.6, 2.6, 4.8, 6.8, Red);
         f.rect(6.6, 3.2, 0.9, 4.6, White);
         f.rect(5.6, 4.3, 2.9, 0.8, White);
         f.rect(5.9, 5.7, 2.3, 0.8, White);
         f.rect(4.6, 7.8, 4.8, 1.6, Blue);
     }},
    {u"TH",
     [](FlagPainter &f) {
         // Weights 1, 1, 2, 1, 1 over 13 pixels end at 2, 4, 9, 11 and 13, so the middle band is 5
         // high.
         f.horizontal({{0xA51931}, {White}, {0x2D2A4A, 2}, {White}, {0xA51931}});
     }},
    {u"TR",
     [](FlagPainter &f) {
         constexpr QRgb Red = 0xE30A17;
         f.fill(Red);
         f.disc(7.5, 6.5, 3.3, White);
         // The second disc, shifted right by 0.9, leaves a crescent of the first.
         f.disc(8.4, 6.5, 2.65, Red);
         // Turned by -90 degrees, the star's first point faces the hoist instead of pointing up.
         f.star(12, 6.5, 1.6, White, 5, -90);
     }},
    {u"TW",
     [](FlagPainter &f) {
         constexpr QRgb Blue = 0x000095;
         f.fill(0xFE0000);
         f.rect(0, 0, 11, 7, Blue);
         f.star(5.5, 3.5, 2.6, White, 12, 0, 0.6);
         // A blue disc and then a white one over the star's middle leave a blue ring around a
         // white centre.
         f.disc(5.5, 3.5, 1.4, Blue);
         f.disc(5.5, 3.5, 1.1, White);
     }},
    {u"UA",
     [](FlagPainter &f) {
         f.horizontal({{0x0057B7}, {Yellow}});
     }},
    {u"UK",
     [](FlagPainter &f) {
         // The union flag fills the whole flag.
         f.unionJack({0, 0, FlagWidth, FlagHeight});
     }},
    {u"US",
     [](FlagPainter &f) {
         for (int y = 0; y < FlagHeight; ++y)
             f.rect(0, y, FlagWidth, 1, y % 2 == 0 ? 0xB22234 : White);
         // The canton covers the first seven rows and nine columns.
         f.rect(0, 0, 9, 7, 0x3C3B6E);
         // The stars, in staggered rows.
         for (int y = 1; y < 7; ++y) {
             // Odd rows start at x 1 and even rows at x 2, with every second pixel up to x 8: four
             // marks per row, offset from row to row.
             for (int x = y % 2 == 1 ? 1 : 2; x < 9; x += 2)
                 f.rect(x, y, 1, 1, White);
         }
     }},
    {u"VN",
     [](FlagPainter &f) {
         f.fill(0xDA251D);
         f.star(10.5, 6.8, 4.2, 0xFFFF00);
     }},
    {u"ZA",
     [](FlagPainter &f) {
         constexpr QRgb Green = 0x007749;
         f.horizontal({{0xE03C31}, {0x001489}});
         // The lying Y: green, bordered white, around a black triangle
         // bordered yellow.
         // The arms start beyond the corners, so that their flat ends lie
         // outside the flag.
         const QPointF fork(8.5, 6.5);
         // Scaling the fork by -0.3 puts the upper arm's start at (-2.55, -1.95), past the top
         // left corner; the lower arm mirrors it to (-2.55, 14.95).
         const QPointF top = fork * -0.3;
         const QPointF bottom(top.x(), FlagHeight - top.y());
         // Each arm and the bar to the fly are drawn wide in white, then narrower in green on top,
         // which leaves a white border 0.9 wide on each side.
         for (const auto &[width, color] : {std::pair{4.4, White}, std::pair{2.6, Green}}) {
             f.line(top, fork, width, color);
             f.line(bottom, fork, width, color);
             f.rect(fork.x(), 6.5 - width / 2, FlagWidth - fork.x(), width, color);
         }
         // The triangles go last, over the arms: first the larger bordered one, then the inner
         // one, with tips at x 6.4 and 4.3.
         f.polygon({QPointF(0, 1.6), QPointF(6.4, 6.5), QPointF(0, 11.4)}, 0xFFB612);
         f.polygon({QPointF(0, 3.2), QPointF(4.3, 6.5), QPointF(0, 9.8)}, Black);
     }},
};

QPixmap DrawFlag(const FlagDesign &design)
{
    QImage image(FlagWidth, FlagHeight, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so any area that a design leaves unpainted stays transparent.
    image.fill(Qt::transparent);
    {
        // The painter lives only in this block; its destruction ends painting on the image before
        // the image is converted.
        FlagPainter painter(image);
        design.draw(painter);
    }
    return QPixmap::fromImage(image);
}

constexpr QStringView FlagPrefix = u"FLAG_";

} // namespace

QPixmap FlagPicture(QStringView name)
{
    // Drawn pictures by upper-case code; each design is drawn at most once per process, and
    // unknown codes are not stored.
    static QHash<QString, QPixmap> drawn;
    // The prefix matches in any letter case: "flag_de" and "FLAG_DE" both give the code "DE".
    if (!name.startsWith(FlagPrefix, Qt::CaseInsensitive))
        return {};
    const QString code = name.sliced(FlagPrefix.size()).toString().toUpper();
    if (const auto found = drawn.constFind(code); found != drawn.cend())
        return *found;
    // A linear search over the table; a name with no design gives a null pixmap.
    for (const FlagDesign &design : Designs) {
        if (code == QStringView(design.code))
            return *drawn.insert(code, DrawFlag(design));
    }
    return {};
}

QStringList FlagNames()
{
    QStringList names;
    // Names in table order with the upper-case prefix, e.g. "FLAG_AE".
    for (const FlagDesign &design : Designs)
        names << FlagPrefix.toString().append(QStringView(design.code));
    return names;
}
