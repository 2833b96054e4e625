/*
 * Builds the one-line description of the shown picture and keeps it on a label. Two free functions
 * turn a StatusFacts into text, the second also cutting the path to a width in pixels. The label
 * stores one StatusFacts; its setters change their own fields in a copy and hand that to
 * setFacts(), which stores it and sets the text again, so what one caller knows does not wipe out
 * what another said. Resizing, showing and a change of language build the text anew from the same
 * stored facts.
 */
#include "imagelist/statusline.h"

#include "files/imagefiles.h"
#include "image/picturemaker.h"
#include "imagelist/slideshow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace {

QString fileSizeText(qint64 bytes, const QLocale &locale)
{
    // Steps of 1024, MB being the largest unit: 1000 bytes are given in B, 2048 as 2 KB, 3355443
    // as 3.2 MB.
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(locale.toString(bytes));
    if (bytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(locale.toString(double(bytes) / 1024, 'f', 0));
    return QStringLiteral("%1 MB").arg(locale.toString(double(bytes) / (1024 * 1024), 'f', 1));
}

// Whole percents, with a decimal below 10 % where one step is a lot.
QString zoomText(double zoom, const QLocale &locale)
{
    const double percent = zoom * 100;
    // The limit is 9.95 and not 10 because one decimal would round anything from there up to 10.0:
    // a zoom of 0.0997 reads 10 %, one of 0.031 reads 3.1 %.
    return QStringLiteral("%1 %").arg(locale.toString(percent, 'f', percent < 9.95 ? 1 : 0));
}

} // namespace

QString statusText(const StatusFacts &facts, const QLocale &locale)
{
    // Without a path nothing else is said either, whatever the other facts hold.
    if (facts.relativePath.isEmpty())
        return QString();
    QStringList parts{facts.relativePath};
    // Rows count from 0, so row 2 of 120 reads 3 / 120. The selection is said only along with a
    // place: at row -1 both are left out.
    if (facts.row >= 0) {
        QString place = QStringLiteral("%1 / %2").arg(locale.toString(facts.row + 1), locale.toString(facts.rows));
        if (facts.listing)
            place += QLatin1Char(' ') + QCoreApplication::translate("DlgImageList", "(listing)");
        parts.append(place);
        if (facts.selected > 1)
            parts.append(QCoreApplication::translate("DlgImageList", "%1 selected").arg(locale.toString(facts.selected)));
    }
    if (facts.pages > 1)
        parts.append(QCoreApplication::translate("DlgImageList", "page %1 / %2")
                         .arg(locale.toString(facts.page + 1), locale.toString(facts.pages)));
    // A size with a zero side is left out like one never set.
    if (facts.pictureSize.isValid() && !facts.pictureSize.isEmpty())
        parts.append(QStringLiteral("%1 × %2").arg(locale.toString(facts.pictureSize.width()),
                                                  locale.toString(facts.pictureSize.height())));
    // An empty file is known to have 0 bytes and says so; only a negative size means unknown.
    if (facts.fileBytes >= 0)
        parts.append(fileSizeText(facts.fileBytes, locale));
    if (facts.modified.isValid())
        parts.append(locale.toString(facts.modified, QLocale::ShortFormat));
    if (facts.zoom > 0)
        parts.append(facts.fitted
                         ? QCoreApplication::translate("DlgImageList", "fit, %1").arg(zoomText(facts.zoom, locale))
                         : zoomText(facts.zoom, locale));
    // Rendition::Picture matches no branch and adds nothing.
    if (facts.rendition == Rendition::Preview)
        parts.append(QCoreApplication::translate("DlgImageList", "RAW preview"));
    else if (facts.rendition == Rendition::Developed)
        parts.append(QCoreApplication::translate("DlgImageList", "RAW developed"));
    else if (facts.rendition == Rendition::Draft)
        parts.append(QCoreApplication::translate("DlgImageList", "RAW draft, developing"));
    if (facts.rotation != 0)
        parts.append(QStringLiteral("%1°").arg(facts.rotation));
    // Frames already count from 1, so nothing is added here, unlike the row and the page.
    if (facts.frame > 0)
        parts.append(facts.frameHeld
                         ? QCoreApplication::translate("DlgImageList", "frame %1, held").arg(locale.toString(facts.frame))
                         : QCoreApplication::translate("DlgImageList", "frame %1").arg(locale.toString(facts.frame)));
    // Up to four significant digits without trailing zeros: 4000 ms reads 4 s, 2500 ms reads 2.5
    // s.
    if (facts.slideshowMs > 0)
        parts.append(QCoreApplication::translate("DlgImageList", "▶ slideshow, %1 s")
                         .arg(locale.toString(facts.slideshowMs / 1000.0, 'g', 4)));
    return parts.join(QStringLiteral("  ·  "));
}

QString statusTextFitted(const StatusFacts &facts, const QLocale &locale, const QFontMetrics &metrics, int width)
{
    const QString whole = statusText(facts, locale);
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    // This relies on statusText() putting the path first and unchanged: what follows its length is
    // the other facts with their leading separator. If they take 220 of 300 pixels, the path gets
    // 80. If they alone are too wide, the room is 0 rather than negative.
    const QString after = whole.mid(facts.relativePath.size());
    const int room = std::max(0, width - metrics.horizontalAdvance(after));
    const QString path = metrics.elidedText(facts.relativePath, Qt::ElideMiddle, room);
    // With too little room the elided path may come back empty; the ellipsis then still marks its
    // place before the first separator.
    return (path.isEmpty() ? QStringLiteral("…") : path) + after;
}

StatusLine::StatusLine(QWidget *parent)
    : QLabel(parent)
{
    // By default a label guesses the format, and a file name that looks like markup would be
    // rendered instead of shown as it is.
    setTextFormat(Qt::PlainText);
    // Long paths must not widen the window: the line takes what it is given.
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void StatusLine::setFacts(const StatusFacts &facts)
{
    // Stored before refit(), which reads the facts from here.
    shown = facts;
    setToolTip(shown.relativePath);
    refit();
}

// Starts from the facts shown, so the place, selection, page, rendition, frame and slideshow stay
// as they were.
void StatusLine::showPicture(const QString &folder, const QString &path, QSize pictureSize, double zoom,
                             bool fitted, int rotation)
{
    const QFileInfo file(path);
    const QString prefix = pathIn(folder, QString());
    StatusFacts facts = shown;
    // A path that does not begin with the folder's prefix is shown whole.
    facts.relativePath = QDir::toNativeSeparators(path.startsWith(prefix) ? path.mid(prefix.size()) : path);
    facts.pictureSize = pictureSize;
    // For a file that is gone, -1 and an invalid date make statusText() leave out both parts.
    facts.fileBytes = file.exists() ? file.size() : -1;
    facts.modified = file.exists() ? file.lastModified() : QDateTime();
    facts.zoom = zoom;
    facts.fitted = fitted;
    facts.rotation = rotation;
    setFacts(facts);
}

void StatusLine::showDrawn(const QString &folder, const QString &path, const ViewPicture &made, bool fitted,
                           int rotation)
{
    // While the image is still null, a zoom of 0 and Rendition::Picture keep both parts out of the
    // line.
    const bool drawn = !made.image.isNull();
    showPicture(folder, path, made.pictureSize, drawn ? made.scale : 0, fitted, rotation);
    // Copied only after showPicture() has stored its facts; a copy taken earlier would put the
    // previous picture's path and size back.
    StatusFacts facts = shown;
    facts.page = made.page;
    facts.pages = made.pages;
    facts.rendition = drawn ? made.rendition : Rendition::Picture;
    setFacts(facts);
}

void StatusLine::showNothing()
{
    // Starts from defaults instead of a copy, so the path is empty and the line with it; only the
    // place in the list is carried over.
    StatusFacts facts;
    facts.row = shown.row;
    facts.rows = shown.rows;
    facts.listing = shown.listing;
    setFacts(facts);
}

void StatusLine::setPlace(int row, int rows, bool listing)
{
    StatusFacts facts = shown;
    facts.row = row;
    facts.rows = rows;
    facts.listing = listing;
    setFacts(facts);
}

void StatusLine::setSlideshow(int intervalMs)
{
    StatusFacts facts = shown;
    facts.slideshowMs = intervalMs;
    setFacts(facts);
}

void StatusLine::followSlideshow(const Slideshow &slideshow)
{
    // The slideshow is held by reference and asked at the time of its signal, so its state has to
    // be up to date when it emits. Nothing is read at the call itself: the line changes with the
    // next start or stop.
    const auto changed = [this, &slideshow] { setSlideshow(slideshow.isRunning() ? slideshow.interval() : 0); };
    connect(&slideshow, &Slideshow::sig_started, this, changed);
    connect(&slideshow, &Slideshow::sig_stopped, this, changed);
}

void StatusLine::setSelected(int rows)
{
    StatusFacts facts = shown;
    facts.selected = rows;
    setFacts(facts);
}

void StatusLine::setFrame(int frame, bool held)
{
    StatusFacts facts = shown;
    facts.frame = frame;
    facts.frameHeld = held;
    setFacts(facts);
}

// A line not laid out yet has no width to fit to.
void StatusLine::refit()
{
    setText(isVisible() ? statusTextFitted(shown, locale(), fontMetrics(), contentsRect().width())
                        : statusText(shown, locale()));
}

void StatusLine::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    refit();
}

// The words are the catalogue's, read again when the language changes.
void StatusLine::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refit();
}

void StatusLine::showEvent(QShowEvent *event)
{
    // While hidden the line held the uncut text. The widget already counts as visible when this
    // event arrives, so refit() now cuts the path to the width.
    QLabel::showEvent(event);
    refit();
}
