#pragma once

#include <QJsonObject>

#include <string>

namespace practice {

// What the site reads of a photo it receives, for its records: the format
// by its first bytes, its pixel size from its header (JPEG's frame, PNG's
// IHDR), and whether it carries an EXIF block, a GPS position or an
// orientation tag in it, an XMP packet or a comment. It reads the JPEG's
// segments up to the image data, never decodes the picture.
QJsonObject imageInfo(const std::string &bytes);

} // namespace practice
