/*
 * Builds the MP3 by repeating one hand-made frame, then lets TagLib open the result by its path
 * and add the tag. The file has to be written before it can be tagged, and both steps report
 * failure only through their return value.
 */
#include "covertrack.h"

#include <taglib/attachedpictureframe.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include <fstream>

bool writeSilentMp3(const std::string &path)
{
    // 128000 * 144 / 44100 bytes a frame, without padding.
    std::string frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0x00);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 40; ++i)
        out << frame;
    return bool(out.flush());
}

bool tagMp3(const std::string &path, const std::string &picture, const char *mime,
            unsigned trackNumber)
{
    TagLib::MPEG::File file(path.c_str());
    if (!file.isValid())
        return false;
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
    auto *frame = new TagLib::ID3v2::AttachedPictureFrame;
    frame->setMimeType(mime);
    frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    frame->setPicture(TagLib::ByteVector(picture.data(), unsigned(picture.size())));
    // The tag takes ownership of the frame, so it is not deleted here.
    tag->addFrame(frame);
    if (trackNumber)
        tag->setTrack(trackNumber);
    return file.save(TagLib::MPEG::File::ID3v2);
}
