#include "imagelist/statusline.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace {

QString fileSizeText(qint64 bytes, const QLocale &locale)
{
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
    return QStringLiteral("%1 %").arg(locale.toString(percent, 'f', percent < 9.95 ? 1 : 0));
}

} // namespace

QString statusText(const StatusFacts &facts, const QLocale &locale)
{
    if (facts.relativePath.isEmpty())
        return QString();
    QStringList parts{facts.relativePath};
    if (facts.row >= 0) {
        QString place = QStringLiteral("%1 / %2").arg(locale.toString(facts.row + 1), locale.toString(facts.rows));
        if (facts.listing)
            place += QLatin1Char(' ') + QCoreApplication::translate("DlgImageList", "(listing)");
        parts.append(place);
    }
    if (facts.pictureSize.isValid() && !facts.pictureSize.isEmpty())
        parts.append(QStringLiteral("%1 × %2").arg(locale.toString(facts.pictureSize.width()),
                                                  locale.toString(facts.pictureSize.height())));
    if (facts.fileBytes >= 0)
        parts.append(fileSizeText(facts.fileBytes, locale));
    if (facts.modified.isValid())
        parts.append(locale.toString(facts.modified, QLocale::ShortFormat));
    if (facts.zoom > 0)
        parts.append(zoomText(facts.zoom, locale));
    if (facts.rotation != 0)
        parts.append(QStringLiteral("%1°").arg(facts.rotation));
    return parts.join(QStringLiteral("  ·  "));
}

QString statusTextFitted(const StatusFacts &facts, const QLocale &locale, const QFontMetrics &metrics, int width)
{
    const QString whole = statusText(facts, locale);
    if (metrics.horizontalAdvance(whole) <= width)
        return whole;
    const QString after = whole.mid(facts.relativePath.size());
    const int room = std::max(0, width - metrics.horizontalAdvance(after));
    const QString path = metrics.elidedText(facts.relativePath, Qt::ElideMiddle, room);
    return (path.isEmpty() ? QStringLiteral("…") : path) + after;
}

StatusLine::StatusLine(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    // Long paths must not widen the window: the line takes what it is given.
    setMinimumWidth(1);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void StatusLine::setFacts(const StatusFacts &facts)
{
    shown = facts;
    setToolTip(shown.relativePath);
    refit();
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

void StatusLine::showEvent(QShowEvent *event)
{
    QLabel::showEvent(event);
    refit();
}
