/*
 * imageInfo picks the format from the leading signature bytes. It then fills a JSON object whose
 * exif, gps, xmp and comment flags start false and are set only when found. A JPEG is walked
 * segment by segment, from just after the start-of-image marker up to the start-of-scan marker. An
 * APP1 EXIF payload is passed to readExif, which reads the TIFF byte order and the first
 * directory. read16 and read32 return 0 for a read that would pass the end, so a bad offset yields
 * zero values.
 */
#include "practice/imageinfo.h"

#include <cstdint>
#include <string_view>

namespace practice {

namespace {

uint32_t big16(std::string_view b, std::size_t at)
{
    // Callers check the bounds first: readJpeg's loop keeps at + 4 within the data, and the frame
    // read needs a payload of at least 5 bytes.
    return uint32_t(uint8_t(b[at])) << 8 | uint8_t(b[at + 1]);
}

uint32_t read16(std::string_view b, std::size_t at, bool little)
{
    if (at + 2 > b.size()) {
        return 0;
    }
    // Example: the bytes 01 02 read as 0x0201 little-endian and as 0x0102 big-endian.
    return little ? (uint32_t(uint8_t(b[at + 1])) << 8 | uint8_t(b[at])) : big16(b, at);
}

uint32_t read32(std::string_view b, std::size_t at, bool little)
{
    if (at + 4 > b.size()) {
        return 0;
    }
    return little ? (read16(b, at + 2, true) << 16 | read16(b, at, true))
                  : (read16(b, at, false) << 16 | read16(b, at + 2, false));
}

// The tags of IFD0 in a TIFF block: whether it points to GPS data and has
// an orientation.
void readExif(std::string_view tiff, QJsonObject &info)
{
    if (tiff.size() < 8 || (tiff.substr(0, 2) != "II" && tiff.substr(0, 2) != "MM")) {
        return;
    }
    const bool little = tiff[0] == 'I';
    // The first directory's offset sits at byte 4 of the TIFF header and counts from the header's
    // start, which is the payload just after "Exif\0\0".
    const uint32_t ifd = read32(tiff, 4, little);
    const uint32_t count = read16(tiff, ifd, little);
    // Each entry is 12 bytes after the 2-byte count: tag, type, count, then the value. A single
    // SHORT such as the orientation lies in the value's first two bytes, at +8. The 512 cap bounds
    // the loop when the count read is large.
    for (uint32_t i = 0; i < count && i < 512; ++i) {
        const uint32_t tag = read16(tiff, ifd + 2 + 12 * i, little);
        if (tag == 0x0112) {
            info.insert("orientation", int(read16(tiff, ifd + 2 + 12 * i + 8, little)));
        } else if (tag == 0x8825) {
            info.insert("gps", true);
        }
    }
}

void readJpeg(std::string_view b, QJsonObject &info)
{
    std::size_t at = 2;
    while (at + 4 <= b.size() && uint8_t(b[at]) == 0xFF) {
        const uint8_t marker = uint8_t(b[at + 1]);
        const uint32_t length = big16(b, at + 2);
        // The length field counts its own two bytes, so the payload is length minus 2. substr cuts
        // it short at the end of the data, and a length under 2 gives an empty payload.
        const std::string_view payload = b.substr(at + 4, length >= 2 ? length - 2 : 0);
        if (marker == 0xE1 && payload.starts_with(std::string_view("Exif\0\0", 6))) {
            info.insert("exif", true);
            readExif(payload.substr(6), info);
        } else if (marker == 0xE1 && payload.starts_with("http://ns.adobe.com/xap/1.0/")) {
            info.insert("xmp", true);
        } else if (marker == 0xFE) {
            info.insert("comment", true);
        } else if (marker == 0xE2 && payload.starts_with("ICC_PROFILE")) {
            info.insert("icc", true);
        } else if ((marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 &&
                    marker != 0xCC) &&
                   payload.size() >= 5) {
            info.insert("height", int(big16(payload, 1)));
            info.insert("width", int(big16(payload, 3)));
            info.insert("progressive", marker == 0xC2);
        } else if (marker == 0xDA) {
            // Compressed image data follows the start of scan, so no later marker is read.
            return;
        }
        // Example: a segment at 2 with length 16 moves at to 20, where the next marker starts.
        at += 2 + length;
    }
}

} // namespace

QJsonObject imageInfo(const std::string &bytes)
{
    const std::string_view b(bytes);
    QJsonObject info{{"exif", false}, {"gps", false}, {"xmp", false}, {"comment", false}};
    if (b.starts_with("\xFF\xD8\xFF")) {
        info.insert("format", "jpeg");
        readJpeg(b, info);
    } else if (b.starts_with("\x89PNG\r\n\x1A\n") && b.size() >= 24) {
        info.insert("format", "png");
        info.insert("width", int(read32(b, 16, false)));
        info.insert("height", int(read32(b, 20, false)));
    } else if (b.size() >= 12 && b.substr(4, 4) == "ftyp") {
        info.insert("format", "heif");
    } else {
        info.insert("format", "other");
    }
    return info;
}

} // namespace practice
