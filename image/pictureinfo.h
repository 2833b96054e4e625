#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// What a picture's file says about it, as the info panel shows it: the
// facts people look for (camera, lens, exposure, date taken, place), each a
// label and its value as text, and every tag the file holds (EXIF, IPTC and
// XMP, as exiv2 names and prints them). Labels are the untranslated source
// texts of the context "DlgImageList".
struct PictureInfo
{
    struct Fact
    {
        QByteArray label; // untranslated, as QT_TRANSLATE_NOOP marks it
        QString value;
    };
    QList<Fact> facts;
    QList<QPair<QString, QString>> tags;
    // The file's format as the desktop names it ("JPEG image"), from its
    // content.
    QString format;
    // The GPS position in degrees, when the file holds one.
    bool hasPosition = false;
    double latitude = 0;
    double longitude = 0;

    bool isEmpty() const { return facts.isEmpty() && tags.isEmpty() && format.isEmpty(); }
};

// Reads the metadata of a file's bytes through exiv2, where exiv2 knows the
// format (JPEG, TIFF, PNG, WebP, HEIF/AVIF, camera RAW); empty otherwise, or
// when the metadata is damaged. Any thread may call it.
PictureInfo readPictureInfo(QByteArrayView bytes);

// "1/250 s" for an exposure of a 250th of a second, "2.5 s" for longer ones.
QString exposureText(double seconds);

// When a picture was taken, as its file's EXIF records it: DateTimeOriginal
// with its sub-seconds and its offset from UTC (local time without one);
// invalid when the file records none or exiv2 does not read its format.
// Reads the file's metadata only, never its pixels. Any thread may call it.
QDateTime readDateTaken(const QString &path);

// The moment an EXIF date ("2024:05:01 13:45:10"), its sub-seconds ("25":
// a quarter of a second) and its offset ("+09:00") stand for; invalid when
// the date does not parse (blank dates are "    :  :     :  :  ").
QDateTime exifDateTime(const QString &date, const QString &subSeconds = QString(), const QString &offset = QString());
