#include "qt/QtPictureDecoder.h"

#include "qt/QtConversions.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QTransform>

namespace zelbo {

namespace {

// Books carry photographs and drawings; other formats Qt may read are not
// expected there and are not worth exposing to untrusted data.
bool isAcceptedFormat(const QByteArray& format)
{
    return format == "jpeg" || format == "jpg" || format == "png" || format == "gif";
}

}

std::shared_ptr<const Picture> QtPictureDecoder::decode(const std::vector<unsigned char>& bytes,
    std::string_view /*contentType*/, std::int32_t maxWidth, std::int32_t maxHeight, std::int32_t orientation)
{
    // The declared content type is often wrong (a PNG named image/jpeg), so
    // the data decides.
    if (bytes.empty() || maxWidth <= 0 || maxHeight <= 0)
        return nullptr;
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
        static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!isAcceptedFormat(reader.format()))
        return nullptr;
    QSize size = reader.size();
    // A picture is decoded within a budget whatever size it claims: a
    // format that can decode straight to the smaller size (JPEG) does so, any
    // other must fit whole; beyond, it shows as the empty space of its place.
    const bool scalesWhileDecoding = reader.supportsOption(QImageIOHandler::ScaledSize);
    if (size.isValid() && !scalesWhileDecoding
        && static_cast<qint64>(size.width()) * size.height() * 4 > qint64 { PictureBudgetMb } * 1024 * 1024)
        return nullptr;
    reader.setAllocationLimit(PictureBudgetMb);
    if (size.isValid() && (size.width() > maxWidth || size.height() > maxHeight)) {
        // Decoding straight to the smaller size saves memory with JPEG.
        reader.setScaledSize(size.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return nullptr;
    if (image.width() > maxWidth || image.height() > maxHeight)
        image = image.scaled(maxWidth, maxHeight, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (image.isNull())
        return nullptr;

    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    if (orientation == 900 || orientation == 1800 || orientation == 2700) {
        // The page turns counter-clockwise by the orientation; Qt's angles
        // turn clockwise on the screen.
        flat = flat.transformed(QTransform().rotate(-orientation / 10.0));
    }

    return std::make_shared<Picture>(toPicture(flat));
}

}
