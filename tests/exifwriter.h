#pragma once

#include <QFile>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include <exiv2/exiv2.hpp>

// Writes `picture` (a small grey one when null) as a JPEG to `path` whose
// EXIF holds `tags` (key, value as exiv2 reads them); false when it could not.
inline bool writeJpegWithExif(const QString &path, const QList<QPair<const char *, const char *>> &tags,
                              const QImage &picture = QImage())
{
    QImage image = picture;
    if (image.isNull()) {
        image = QImage(32, 24, QImage::Format_RGB32);
        image.fill(Qt::gray);
    }
    if (!image.save(path, "JPEG", 85))
        return false;
    try {
        Exiv2::Image::AutoPtr file = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        file->readMetadata();
        Exiv2::ExifData exif;
        for (const auto &tag : tags)
            exif[tag.first] = tag.second;
        file->setExifData(exif);
        file->writeMetadata();
    } catch (const std::exception &) {
        return false;
    }
    return true;
}
