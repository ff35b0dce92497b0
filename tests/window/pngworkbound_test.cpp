// The work a skin picture may cost its decoder: honest pictures of the screen's size
// pass in every layout PNG has, and each way of hiding more compressed data than
// the picture needs is refused.
#include "pngworkbound.h"

#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>

namespace {

const QSize screen(240, 320);

QByteArray chunk(const char *type, const QByteArray &body)
{
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(body.size()), out.data());
    const QByteArray typed = QByteArray(type, 4) + body;
    out += typed;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(
        quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), typed.size())),
        crc.data());
    return out + crc;
}

QByteArray deflated(const QByteArray &raw, int level)
{
    uLongf size = compressBound(uLong(raw.size()));
    QByteArray out(int(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size,
              reinterpret_cast<const Bytef *>(raw.constData()), uLong(raw.size()), level);
    out.resize(int(size));
    return out;
}

// A zlib stream that inflates to `megabytes` MiB of zeros.
QByteArray bomb(int megabytes)
{
    z_stream stream = {};
    deflateInit(&stream, 9);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out;
    for (int i = 0; i < megabytes; ++i) {
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(zeros.size());
        const int flush = i + 1 == megabytes ? Z_FINISH : Z_NO_FLUSH;
        do {
            char buffer[65536];
            stream.next_out = reinterpret_cast<Bytef *>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, int(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

struct Header
{
    int width = 240, height = 320, depth = 8, colorType = 6;
    bool interlaced = false;
};

int channelsOf(int colorType)
{
    return colorType == 2 ? 3 : colorType == 4 ? 2 : colorType == 6 ? 4 : 1;
}

// The filtered image data of `h` exactly, all zero (filter 0, black and clear).
QByteArray rawImage(const Header &h)
{
    const int bits = channelsOf(h.colorType) * h.depth;
    auto rowsOf = [&](int w, int rows) { return qint64(rows) * (1 + (qint64(w) * bits + 7) / 8); };
    if (!h.interlaced)
        return QByteArray(int(rowsOf(h.width, h.height)), '\0');
    // Adam7: each pass's start and step in x and y.
    const int pass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    qint64 size = 0;
    for (const auto &p : pass) {
        const int w = (h.width - p[0] + p[2] - 1) / p[2];
        const int rows = (h.height - p[1] + p[3] - 1) / p[3];
        if (w > 0 && rows > 0)
            size += rowsOf(w, rows);
    }
    return QByteArray(int(size), '\0');
}

QByteArray png(const Header &h, const QByteArray &idat, const QByteArray &beforeImage = {},
               const QByteArray &afterImage = {})
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(quint32(h.width), ihdr.data());
    qToBigEndian<quint32>(quint32(h.height), ihdr.data() + 4);
    ihdr[8] = char(h.depth);
    ihdr[9] = char(h.colorType);
    ihdr[12] = char(h.interlaced);
    QByteArray palette = h.colorType == 3 ? chunk("PLTE", QByteArray(3, '\0')) : QByteArray();
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + palette + beforeImage +
           chunk("IDAT", idat) + afterImage + chunk("IEND", {});
}

QByteArray honest(const Header &h, int level = 0)
{
    return png(h, deflated(rawImage(h), level));
}

} // namespace

TEST(PngWorkBound, HonestPicturesPassAndDecode)
{
    struct Case
    {
        const char *name;
        Header header;
    };
    const Case cases[] = {
        {"RGBA 8 bit", {}},
        {"RGBA 16 bit", {240, 320, 16, 6, false}},
        {"RGBA 16 bit interlaced", {240, 320, 16, 6, true}},
        {"palette 1 bit interlaced, odd sides", {239, 317, 1, 3, true}},
        {"grey 2 bit, 1x1", {1, 1, 2, 0, true}},
        {"RGB 8 bit", {240, 320, 8, 2, false}},
    };
    for (const Case &c : cases) {
        // Stored without compression: the most image data an honest file holds.
        for (int level : {0, 9}) {
            const QByteArray data = honest(c.header, level);
            QString problem;
            EXPECT_TRUE(pngWithinWorkBound(data, screen, &problem))
                << c.name << " level " << level << ": " << qPrintable(problem);
            // The fixture is a real picture: the check passes what Qt decodes.
            EXPECT_FALSE(QImage::fromData(data).isNull()) << c.name;
        }
    }
    // Compressed metadata well within its budget.
    const QByteArray text = chunk("zTXt", "Comment\0\0" + deflated(QByteArray(4096, 'a'), 9));
    const QByteArray profile = chunk("iCCP", QByteArray("icc\0\0", 5) + deflated("x", 9));
    QString problem;
    EXPECT_TRUE(
        pngWithinWorkBound(png({}, deflated(rawImage({}), 9), text + profile), screen, &problem))
        << qPrintable(problem);
}

TEST(PngWorkBound, RefusesCompressedDataBeyondWhatThePictureNeeds)
{
    const Header h;
    // The image followed in the same stream by 64 MiB that the decoder would inflate.
    QByteArray tail;
    {
        z_stream stream = {};
        deflateInit(&stream, 9);
        QByteArray raw = rawImage(h) + QByteArray(64 << 20, '\0');
        tail.resize(int(deflateBound(&stream, uLong(raw.size()))));
        stream.next_in = reinterpret_cast<Bytef *>(raw.data());
        stream.avail_in = uInt(raw.size());
        stream.next_out = reinterpret_cast<Bytef *>(tail.data());
        stream.avail_out = uInt(tail.size());
        deflate(&stream, Z_FINISH);
        tail.resize(int(stream.total_out));
        deflateEnd(&stream);
    }
    const QByteArray image = deflated(rawImage(h), 9);
    auto textChunk = [](const char *type, const QByteArray &head, const QByteArray &z) {
        return chunk(type, head + z);
    };
    const QByteArray itxtHead("Comment\0\1\0en\0\0", 14);
    struct Case
    {
        const char *name;
        QByteArray data;
        const char *reason;
    };
    const Case cases[] = {
        {"image data with a tail", png(h, tail), "image data"},
        {"the tail in a second IDAT chunk",
         png(h, tail.left(tail.size() / 2), {}, chunk("IDAT", tail.mid(tail.size() / 2))),
         "image data"},
        {"zTXt before the image",
         png(h, image, textChunk("zTXt", QByteArray("C\0\0", 3), bomb(16))), "text"},
        {"iCCP", png(h, image, textChunk("iCCP", QByteArray("p\0\0", 3), bomb(16))), "profile"},
        {"compressed iTXt after the image",
         png(h, image, {}, textChunk("iTXt", itxtHead, bomb(16))), "text"},
        // Each within libpng's limit for one chunk, together far beyond the budget.
        {"many zTXt chunks",
         png(h, image,
             [&] {
                 QByteArray many;
                 const QByteArray one = textChunk("zTXt", QByteArray("C\0\0", 3), bomb(1));
                 for (int i = 0; i < 8; ++i)
                     many += one;
                 return many;
             }()),
         "text"},
    };
    for (const Case &c : cases) {
        QString problem;
        EXPECT_FALSE(pngWithinWorkBound(c.data, screen, &problem)) << c.name;
        EXPECT_TRUE(problem.contains(QLatin1String(c.reason)))
            << c.name << ": " << qPrintable(problem);
    }
}

TEST(PngWorkBound, LeavesOtherDataAndDamageToTheDecoder)
{
    const QByteArray good = honest({});
    QString problem;
    // Not a PNG; cut inside a chunk; a header beyond the largest size, whose image
    // data is not inflated (the caller refuses it by its size).
    EXPECT_TRUE(pngWithinWorkBound("BM not a png", screen, &problem));
    EXPECT_TRUE(pngWithinWorkBound(good.left(good.size() - 20), screen, &problem));
    EXPECT_TRUE(pngWithinWorkBound(png({5000, 5000, 8, 6, false}, bomb(16)), screen, &problem));
    EXPECT_TRUE(problem.isEmpty()) << qPrintable(problem);
}
