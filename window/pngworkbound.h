// How much inflating a PNG file costs its decoder, known before it decodes. A
// picture's compressed data can hold far more than its pixels need: the decoder
// inflates whatever follows the image in its data stream, and every compressed
// text or colour profile chunk, so a small file of a small picture can cost seconds
// of CPU. Here the file is inflated once against fixed budgets, never beyond them.
#ifndef TOVEL_WINDOW_PNGWORKBOUND_H
#define TOVEL_WINDOW_PNGWORKBOUND_H

#include <QByteArray>
#include <QSize>
#include <QString>

// Bytes that all compressed metadata of one picture (text, colour profile) may
// inflate to together.
inline constexpr qint64 pngMetadataBudget = 1 << 20;

// False, with `problem` saying why, when the PNG `data` holds compressed data that
// inflates beyond what its header's size needs (its image data) or beyond
// pngMetadataBudget (its metadata). True for data that is no PNG, and where the
// check stops at damage the decoder will report itself. The image data of a header
// larger than `largest` is not inflated: the caller refuses such a picture by its
// size.
bool pngWithinWorkBound(const QByteArray &data, const QSize &largest, QString *problem);

#endif
