// libFuzzer target: the input is a skin picture's file, as whoever made the skin
// left it. The work bound walks its chunks and inflates what they hold before any
// decoder sees it, so it must hold up against any bytes, and a refusal says why.
#include "pngworkbound.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QString problem;
    if (!pngWithinWorkBound(bytes, QSize(240, 320), &problem) && problem.isEmpty()) {
        std::fprintf(stderr, "refused without a reason\n");
        std::abort();
    }
    return 0;
}
