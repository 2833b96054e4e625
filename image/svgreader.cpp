#include "image/svgreader.h"

#include "image/boundedcanvas.h"
#include "image/svgdocument.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <mutex>

namespace {

// The picture's own size, from the document's width and height (or its
// view box where those are relative or missing); invalid when neither gives
// a size of at least a pixel within QSize's range.
QSize ownSize(const QSvgRenderer &renderer)
{
    const QSize declared = renderer.defaultSize();
    if (declared.width() > 0 && declared.height() > 0)
        return declared;
    const QRectF box = renderer.viewBoxF();
    constexpr double largest = 1 << 30;
    if (!(box.width() >= 0.5 && box.height() >= 0.5 && box.width() < largest && box.height() < largest))
        return QSize();
    return QSize(int(std::lround(box.width())), int(std::lround(box.height())));
}

} // namespace

bool SvgReader::recognises(QByteArrayView head)
{
    return SvgDocument::recognises(head);
}

std::unique_ptr<FormatReader> SvgReader::open(QByteArrayView data)
{
    // QtSvg lays text out with the font database, which only a GUI
    // application has (without one it ends the program).
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return nullptr;
    // What QtSvg says about a file's content (an unknown element, a link it
    // cannot resolve) is about the file, not this program.
    static std::once_flag quiet;
    std::call_once(quiet, [] { QLoggingCategory::setFilterRules(QStringLiteral("qt.svg*=false")); });

    const SvgDocument document = SvgDocument::prepare(data);
    if (document.outcome() != SvgDocument::Outcome::Ready)
        return nullptr;
    auto renderer = std::make_unique<QSvgRenderer>();
    // A still picture: no timer runs for the document's animations.
    renderer->setFramesPerSecond(0);
    if (!renderer->load(document.xml()))
        return nullptr;
    const QSize size = ownSize(*renderer);
    if (!size.isValid())
        return nullptr;
    return std::unique_ptr<FormatReader>(new SvgReader(std::move(renderer), size, document.elements()));
}

SvgReader::SvgReader(std::unique_ptr<QSvgRenderer> svg, const QSize &size, qint64 elementCount)
    : renderer(std::move(svg)), pictureSize(size), elements(elementCount)
{
}

// A second, and two milliseconds for each element the file holds and each
// megapixel drawn: what a real picture of that many shapes may take on a
// slow machine, even where each shape covers much of it. A file of a few
// elements that stand for millions (through <use>) gets a second.
std::chrono::milliseconds SvgReader::allowedFor(const QSize &size) const
{
    const double megapixels = double(size.width()) * size.height() / 1e6;
    return std::chrono::milliseconds(1000 + qint64(2 * double(elements) * megapixels));
}

SvgReader::~SvgReader() = default;

QImage SvgReader::read(const QSize &)
{
    return readShrunk(pictureSize);
}

QImage SvgReader::readShrunk(const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    BoundedCanvas canvas(&image, QDeadlineTimer(allowedFor(size)), stopFlag());
    QPainter painter(&canvas);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    renderer->render(&painter, QRectF(QPointF(0, 0), size));
    painter.end();
    if (canvas.passedDeadline()) {
        tooSlow = true;
        return QImage();
    }
    return image;
}
