#include "photos/uploadcopy.h"

#include <QBuffer>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>

QByteArray TUploadCopy::Encode(const QImage &Upright)
{
    QImage rgb;
    if (Upright.hasAlphaChannel()) {
        rgb = QImage(Upright.size(), QImage::Format_RGB32);
        rgb.fill(Qt::white);
        QPainter painter(&rgb);
        painter.drawImage(0, 0, Upright);
    } else {
        rgb = Upright.convertToFormat(QImage::Format_RGB32);
    }
    // A new image over the same pixels carries none of the original's texts
    // (which the writer would save as comments), colour space or density.
    // Its density is set, 72 dpi, lest it be the screen's: the same photo
    // makes the same bytes on any display.
    QImage bare(rgb.constBits(), rgb.width(), rgb.height(), rgb.bytesPerLine(),
                QImage::Format_RGB32);
    bare.setDotsPerMeterX(2835);
    bare.setDotsPerMeterY(2835);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kQuality);
    if (!writer.write(bare))
        return {};
    return bytes;
}

QString TUploadCopy::SizeText(const QSize &Pixels, qint64 Bytes)
{
    const QLocale french(QLocale::French);
    const QString weight = Bytes >= 1024 * 1024
                               ? french.toString(Bytes / 1048576.0, 'f', 1) + QStringLiteral(" Mo")
                               : QString::number((Bytes + 1023) / 1024) + QStringLiteral(" Ko");
    return QStringLiteral("%1 × %2, %3").arg(Pixels.width()).arg(Pixels.height()).arg(weight);
}
