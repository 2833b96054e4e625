/*
 * Reads a picture's metadata with exiv2 and turns it into texts and numbers for display, or into a
 * date. readPictureInfo() works on bytes in memory and gathers chosen facts, the position and then
 * the full list of tags; readDateTaken() opens a file by name and hands three EXIF texts to
 * exifDateTime() to parse. Both set exiv2 up first and catch what it throws, so the small helpers
 * between them can let exceptions pass. A missing tag is no error: the helpers give an empty text
 * or false.
 */
#include "image/pictureinfo.h"

#include "image/filedescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QTimeZone>
#include <QtGlobal>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

namespace {

// The XMP toolkit is shared by every thread: set up once, and entered by
// one thread at a time through the lock it is given.
std::recursive_mutex xmpMutex;

// `mutex` is the pointer given to XmpParser::initialize() below, so the cast must match the type
// of xmpMutex.
void lockXmp(void *mutex, bool lock)
{
    auto *held = static_cast<std::recursive_mutex *>(mutex);
    if (lock)
        held->lock();
    else
        held->unlock();
}

// Must run before any other use of exiv2 here. Threads that arrive during the first call wait
// until it has finished.
void initialiseExiv2()
{
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize(&lockXmp, &xmpMutex);
        // Muted for the whole process; damaged files would otherwise fill stderr with warnings.
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

// The value as it is stored, for parsing; printed() gives exiv2's wording for people, such as
// "top, left" for an orientation of 1.
QString text(const Exiv2::ExifData &exif, const char *key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    return it == exif.end() ? QString() : QString::fromStdString(it->toString()).trimmed();
}

QString printed(const Exiv2::ExifData &exif, const char *key)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    // The whole set of tags is passed along because the wording of some tags depends on others.
    return it == exif.end() ? QString() : QString::fromStdString(it->print(&exif)).trimmed();
}

bool rational(const Exiv2::ExifData &exif, const char *key, double *value, long component = 0)
{
    const auto it = exif.findKey(Exiv2::ExifKey(key));
    // The count is checked first, so a GPS tag with fewer than three parts is not read past its
    // end.
    if (it == exif.end() || it->count() <= component)
        return false;
    const Exiv2::Rational r = it->toRational(component);
    // Some programs write 0/0 for an unknown value; it counts as absent. 1/200 gives 0.005.
    if (r.second == 0)
        return false;
    *value = double(r.first) / double(r.second);
    return std::isfinite(*value);
}

// Degrees from the three rationals (degrees, minutes, seconds) of a GPS tag,
// negative towards the south or the west (the reference tag's `negative`).
bool degrees(const Exiv2::ExifData &exif, const char *key, const char *refKey, char negative, double *value)
{
    double d = 0, m = 0, s = 0;
    if (!rational(exif, key, &d, 0))
        return false;
    // Minutes and seconds may be missing and then stay 0. 48, 51 and 30 give 48 + 51/60 + 30/3600
    // = 48.858333.
    rational(exif, key, &m, 1);
    rational(exif, key, &s, 2);
    *value = d + m / 60 + s / 3600;
    // Without a reference tag the value stays positive, that is north or east.
    const auto ref = exif.findKey(Exiv2::ExifKey(refKey));
    if (ref != exif.end()
        && QString::fromStdString(ref->toString()).trimmed().startsWith(QLatin1Char(negative), Qt::CaseInsensitive))
        *value = -*value;
    return std::isfinite(*value);
}

} // namespace

QString exposureText(double seconds)
{
    // The second test is for NaN, which passes the first comparison, and for infinity.
    if (seconds <= 0 || !std::isfinite(seconds))
        return QString();
    // 0.005 becomes "1/200 s" and 0.4 becomes "1/3 s", as 2.5 rounds up; 2.5 seconds fall through
    // to "2.5 s".
    if (seconds < 1)
        return QStringLiteral("1/%1 s").arg(qRound(1 / seconds));
    return QStringLiteral("%1 s").arg(seconds, 0, 'g', 3);
}

PictureInfo readPictureInfo(QByteArrayView bytes)
{
    PictureInfo info;
    if (bytes.isEmpty())
        return info;
    // The magic numbers lie in the first bytes.
    const QMimeType type = QMimeDatabase().mimeTypeForData(QByteArray::fromRawData(bytes.data(), std::min<qsizetype>(bytes.size(), 4096)));
    // The default type (application/octet-stream) stands for unrecognised bytes; the format then
    // stays empty.
    if (!type.isDefault())
        info.format = type.comment();
    initialiseExiv2();
    // `info` lives outside the try block, so the format and the facts gathered before an exception
    // are still returned.
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte *>(bytes.data()), long(bytes.size()));
        if (!image.get())
            return info;
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        // Empty values are dropped here, so the calls below need not test for missing tags. The
        // labels are stored untranslated; QT_TRANSLATE_NOOP merely marks them for translation.
        const auto fact = [&info](const char *label, const QString &value) {
            if (!value.isEmpty())
                info.facts.append({label, value});
        };
        // Trimming the joined text removes the stray space when one of the two is missing, and
        // leaves nothing when both are.
        fact(QT_TRANSLATE_NOOP("DlgImageList", "Camera"),
             (printed(exif, "Exif.Image.Make") + QLatin1Char(' ') + printed(exif, "Exif.Image.Model")).trimmed());
        fact(QT_TRANSLATE_NOOP("DlgImageList", "Lens"), printed(exif, "Exif.Photo.LensModel"));
        double value = 0;
        if (rational(exif, "Exif.Photo.ExposureTime", &value))
            fact(QT_TRANSLATE_NOOP("DlgImageList", "Exposure"), exposureText(value));
        if (rational(exif, "Exif.Photo.FNumber", &value))
            fact(QT_TRANSLATE_NOOP("DlgImageList", "Aperture"), QStringLiteral("f/%1").arg(value, 0, 'g', 3));
        fact(QT_TRANSLATE_NOOP("DlgImageList", "ISO"), printed(exif, "Exif.Photo.ISOSpeedRatings"));
        if (rational(exif, "Exif.Photo.FocalLength", &value)) {
            QString focal = QStringLiteral("%1 mm").arg(value, 0, 'g', 4);
            const QString equivalent = printed(exif, "Exif.Photo.FocalLengthIn35mmFilm");
            // EXIF uses 0 for an unknown equivalent. The unit is added only where the printed text
            // lacks it: 50 with "75" gives "50 mm (75 mm)".
            if (!equivalent.isEmpty() && equivalent != QLatin1String("0"))
                focal += QStringLiteral(" (%1)").arg(equivalent.contains(QLatin1String("mm")) ? equivalent
                                                                                             : equivalent + QStringLiteral(" mm"));
            fact(QT_TRANSLATE_NOOP("DlgImageList", "Focal length"), focal);
        }
        fact(QT_TRANSLATE_NOOP("DlgImageList", "Flash"), printed(exif, "Exif.Photo.Flash"));
        QString taken = printed(exif, "Exif.Photo.DateTimeOriginal");
        const QString offset = printed(exif, "Exif.Photo.OffsetTimeOriginal");
        if (!taken.isEmpty() && !offset.isEmpty())
            taken += QLatin1Char(' ') + offset;
        fact(QT_TRANSLATE_NOOP("DlgImageList", "Date taken"), taken);
        double latitude = 0, longitude = 0;
        // The three position fields are set together or not at all: both coordinates must parse
        // and lie on the globe.
        if (degrees(exif, "Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef", 'S', &latitude)
            && degrees(exif, "Exif.GPSInfo.GPSLongitude", "Exif.GPSInfo.GPSLongitudeRef", 'W', &longitude)
            && std::abs(latitude) <= 90 && std::abs(longitude) <= 180) {
            info.hasPosition = true;
            info.latitude = latitude;
            info.longitude = longitude;
            fact(QT_TRANSLATE_NOOP("DlgImageList", "Position"),
                 QStringLiteral("%1, %2").arg(latitude, 0, 'f', 6).arg(longitude, 0, 'f', 6));
        }
        fact(QT_TRANSLATE_NOOP("DlgImageList", "Orientation"), printed(exif, "Exif.Image.Orientation"));

        // Every tag, as exiv2 prints it; long values (maker notes, previews)
        // cut short.
        constexpr int longest = 200;
        // `text` is taken by value because it is trimmed and cut here; a cut value is 200
        // characters and the ellipsis.
        const auto add = [&info](const std::string &key, QString text) {
            text = text.trimmed();
            if (text.size() > longest)
                text = text.left(longest) + QStringLiteral("…");
            info.tags.append({QString::fromStdString(key), text});
        };
        // EXIF, IPTC and XMP tags follow one another in the list; an exception in one loop leaves
        // out the rest.
        for (const Exiv2::Exifdatum &datum : exif)
            add(datum.key(), QString::fromStdString(datum.print(&exif)));
        for (const Exiv2::Iptcdatum &datum : image->iptcData())
            add(datum.key(), QString::fromStdString(datum.toString()));
        for (const Exiv2::Xmpdatum &datum : image->xmpData())
            add(datum.key(), QString::fromStdString(datum.toString()));
    } catch (const std::exception &) {
        // Damaged metadata: what was gathered stands.
    }
    return info;
}

namespace {

// The number of `digits` digits at `at` of `text`; -1 when they are not all digits.
int numberAt(QStringView text, qsizetype at, int digits)
{
    // Tested before any character is touched, so a text that ends early gives -1. From "2024:05",
    // two digits at 5 give 5.
    if (at + digits > text.size())
        return -1;
    int value = 0;
    for (qsizetype i = at; i < at + digits; ++i) {
        if (!text.at(i).isDigit())
            return -1;
        value = value * 10 + text.at(i).digitValue();
    }
    return value;
}

bool separatorAt(QStringView text, qsizetype at, QStringView allowed)
{
    // A position past the end counts as no match, so callers need not check the length first.
    return at < text.size() && allowed.contains(text.at(at));
}

} // namespace

QDateTime exifDateTime(const QString &date, const QString &subSeconds, const QString &offset)
{
    // "yyyy:MM:dd HH:mm:ss"; some programs write ISO dates instead.
    const QStringView d = QStringView(date).trimmed();
    // Text after the seconds is ignored, so "2024-05-06T10:20:30Z" passes as well.
    if (!separatorAt(d, 4, u":-") || !separatorAt(d, 7, u":-") || !separatorAt(d, 10, u" T") || !separatorAt(d, 13, u":")
        || !separatorAt(d, 16, u":"))
        return QDateTime();
    const QDate day(numberAt(d, 0, 4), numberAt(d, 5, 2), numberAt(d, 8, 2));
    const QTime time(numberAt(d, 11, 2), numberAt(d, 14, 2), numberAt(d, 17, 2));
    // An all-zero date fails here, as there is no month 0. A text cut off after "10:20:" has -1
    // for its seconds, which makes the time invalid.
    if (!day.isValid() || !time.isValid())
        return QDateTime();
    // The sub-seconds are the digits of a fraction: "25" is 250 ms.
    const QStringView fraction = QStringView(subSeconds).trimmed();
    // Exactly three digits are taken, missing ones as 0: "5" gives 500 and "123456" gives 123.
    int milliseconds = 0;
    for (qsizetype i = 0; i < 3; ++i)
        milliseconds = milliseconds * 10 + (i < fraction.size() && fraction.at(i).isDigit() ? fraction.at(i).digitValue() : 0);
    // A text that does not begin with a digit is no fraction: "x12" would otherwise count as 12
    // ms.
    if (fraction.isEmpty() || !fraction.at(0).isDigit())
        milliseconds = 0;
    // "+09:00"; beyond 14 hours no place on earth is.
    const QStringView ahead = QStringView(offset).trimmed();
    if (ahead.size() == 6 && separatorAt(ahead, 0, u"+-") && separatorAt(ahead, 3, u":")) {
        const int hours = numberAt(ahead, 1, 2);
        const int minutes = numberAt(ahead, 4, 2);
        // "+09:00" gives 540 minutes, or 32400 seconds. A -1 from numberAt() is ruled out on the
        // next line before the result is used.
        const int seconds = (hours * 60 + minutes) * 60;
        if (hours >= 0 && minutes >= 0 && minutes < 60 && seconds <= 14 * 3600)
            return QDateTime(day, time, QTimeZone(ahead.at(0) == QLatin1Char('-') ? -seconds : seconds))
                .addMSecs(milliseconds);
    }
    // With no usable offset the time is taken as local time on this machine; "+14:30" ends here
    // too.
    return QDateTime(day, time).addMSecs(milliseconds);
}

QDateTime readDateTaken(const QString &path)
{
#ifdef Q_OS_UNIX
    // Opened as the decoder opens it (a regular file, a FIFO not waited
    // on); exiv2 reads the file opened through its descriptor's name, so
    // what it reads is what was looked at, whatever is renamed meanwhile.
    const FileDescriptor file = FileDescriptor::openRegular(path);
    if (!file.isOpen())
        return QDateTime();
    // Without descriptors' names (no /proc in a container), the path, just
    // looked at.
    static const bool descriptorNames = QFileInfo(QStringLiteral("/dev/fd")).isDir();
    // The name refers to the open descriptor, so `file` must stay alive until the metadata has
    // been read, as it does to the end of the function.
    const std::string name =
        descriptorNames ? "/dev/fd/" + std::to_string(file.get()) : QFile::encodeName(path).toStdString();
#else
    const std::string name = QFile::encodeName(path).toStdString();
#endif
    initialiseExiv2();
    try {
        // The second argument tells exiv2 not to use curl for names that look like URLs.
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(name, false);
        if (!image.get())
            return QDateTime();
        image->readMetadata();
        const Exiv2::ExifData &exif = image->exifData();
        // The stored texts are needed here, not the printed ones. Without DateTimeOriginal there
        // is no date; missing sub-seconds count as 0 ms.
        return exifDateTime(text(exif, "Exif.Photo.DateTimeOriginal"), text(exif, "Exif.Photo.SubSecTimeOriginal"),
                            text(exif, "Exif.Photo.OffsetTimeOriginal"));
    } catch (const std::exception &) {
        // Unreadable or damaged: no date.
    }
    return QDateTime();
}
