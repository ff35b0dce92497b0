#include "pngworkbound.h"

#include <zlib.h>

#include <cstring>

namespace {

const unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

quint32 bigEndian32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) << 24 | quint32(u[1]) << 16 | quint32(u[2]) << 8 | quint32(u[3]);
}

// The bytes of the filtered image that the header describes, rounded up: one
// filter byte per row of each interlace pass (at most 2 * height + 7 rows in all),
// each row's last byte perhaps partial. -1 for a header that makes no sense.
// 0 when its size is beyond `largest`.
qint64 imageDataBound(const char *ihdr, quint32 length, const QSize &largest)
{
    if (length < 13)
        return -1;
    const qint64 width = bigEndian32(ihdr);
    const qint64 height = bigEndian32(ihdr + 4);
    if (width > largest.width() || height > largest.height())
        return 0;
    const int depth = static_cast<unsigned char>(ihdr[8]);
    int channels = 0;
    switch (static_cast<unsigned char>(ihdr[9])) {
    case 0: // grey
    case 3: // palette
        channels = 1;
        break;
    case 2: // RGB
        channels = 3;
        break;
    case 4: // grey and alpha
        channels = 2;
        break;
    case 6: // RGBA
        channels = 4;
        break;
    default:
        return -1;
    }
    if (width <= 0 || height <= 0 || depth < 1 || depth > 16)
        return -1;
    const qint64 rows = 2 * height + 7;
    return (width * height * channels * depth + 7) / 8 + 2 * rows;
}

// Inflates `input` (more may follow in later calls) and counts what comes out.
class Inflation
{
public:
    Inflation() { m_ok = m_initialised = inflateInit(&m_stream) == Z_OK; }
    ~Inflation()
    {
        if (m_initialised)
            inflateEnd(&m_stream);
    }
    Inflation(const Inflation &) = delete;
    Inflation &operator=(const Inflation &) = delete;

    // Feeds `input`; false once more than `budget` bytes in all have come out.
    // Stops quietly at the stream's end or at damage.
    bool feed(const char *input, quint32 size, qint64 budget)
    {
        m_stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(input));
        m_stream.avail_in = size;
        while (m_ok && !m_ended && m_stream.avail_in > 0) {
            Bytef scratch[16384];
            m_stream.next_out = scratch;
            m_stream.avail_out = sizeof scratch;
            const int result = inflate(&m_stream, Z_NO_FLUSH);
            m_produced += qint64(sizeof scratch - m_stream.avail_out);
            if (m_produced > budget)
                return false;
            if (result == Z_STREAM_END)
                m_ended = true;
            else if (result != Z_OK)
                m_ok = false; // damaged or cut short: the decoder says so
        }
        return true;
    }

    qint64 produced() const { return m_produced; }

private:
    z_stream m_stream = {};
    bool m_initialised = false;
    bool m_ok = false; // no damage met so far
    bool m_ended = false;
    qint64 m_produced = 0;
};

// Where a metadata chunk's compressed text begins, or -1 when it holds none.
qint64 compressedMetadataStart(const char *type, const char *data, quint32 length)
{
    const char *keywordEnd = static_cast<const char *>(std::memchr(data, '\0', length));
    if (!keywordEnd)
        return -1;
    const qint64 afterKeyword = keywordEnd - data + 1;
    // zTXt and iCCP: the keyword or profile name, then the method byte.
    if (std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iCCP", 4) == 0)
        return afterKeyword + 1 <= length ? afterKeyword + 1 : -1;
    // iTXt: the keyword, the compression flag and method, then the language tag
    // and the translated keyword, each ending in a zero byte.
    if (std::memcmp(type, "iTXt", 4) != 0 || afterKeyword + 2 > length || data[afterKeyword] != 1)
        return -1;
    qint64 at = afterKeyword + 2;
    for (int field = 0; field < 2; ++field) {
        const void *end = std::memchr(data + at, '\0', size_t(length - at));
        if (!end)
            return -1;
        at = static_cast<const char *>(end) - data + 1;
    }
    return at;
}

} // namespace

bool pngWithinWorkBound(const QByteArray &data, const QSize &largest, QString *problem)
{
    if (data.size() < 8 || std::memcmp(data.constData(), pngSignature, 8) != 0)
        return true;

    qint64 imageBudget = -1;
    Inflation image;
    qint64 metadataLeft = pngMetadataBudget;
    const char *const end = data.constData() + data.size();
    for (const char *chunk = data.constData() + 8; end - chunk >= 12;) {
        const quint32 length = bigEndian32(chunk);
        const char *type = chunk + 4;
        const char *body = chunk + 8;
        if (quint64(length) + 4 > quint64(end - body))
            break; // cut short: the decoder reports it
        if (std::memcmp(type, "IHDR", 4) == 0) {
            imageBudget = imageDataBound(body, length, largest);
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            if (imageBudget < 0)
                break; // no usable header: the decoder refuses the file itself
            if (imageBudget > 0 && !image.feed(body, length, imageBudget)) {
                *problem = QStringLiteral("its compressed image data holds more than the %1 "
                                          "bytes its size needs")
                               .arg(imageBudget);
                return false;
            }
        } else if (const qint64 start = compressedMetadataStart(type, body, length); start >= 0) {
            Inflation metadata;
            if (!metadata.feed(body + start, quint32(length - start), metadataLeft)) {
                *problem = QStringLiteral("its compressed text and colour profile hold more "
                                          "than %1 bytes")
                               .arg(pngMetadataBudget);
                return false;
            }
            metadataLeft -= metadata.produced();
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        chunk = body + length + 4;
    }
    return true;
}
