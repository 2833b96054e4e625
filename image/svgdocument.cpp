#include "image/svgdocument.h"

#include "image/boundedinflate.h"
#include "image/filestructure.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>
#include <vector>

namespace {

bool isGzip(QByteArrayView data)
{
    return data.size() >= 3 && uchar(data[0]) == 0x1f && uchar(data[1]) == 0x8b && data[2] == 8;
}

// The element's link as QtSvg reads it (xlink:href, else href).
QStringView linkOf(const QXmlStreamAttributes &attributes)
{
    const QStringView link = attributes.value(QLatin1String("xlink:href"));
    return link.isEmpty() ? attributes.value(QLatin1String("href")) : link;
}

QStringView idOf(const QXmlStreamAttributes &attributes)
{
    const QStringView id = attributes.value(QLatin1String("id"));
    return id.isEmpty() ? attributes.value(QLatin1String("xml:id")) : id;
}

// Whether an <image> linking to `link` may be drawn: a PNG or JPEG embedded
// as base64 (as QtSvg takes it: after the last "base64,"), within what
// `pixelsLeft` allows, which it then uses up.
bool embedsSmallPicture(QStringView link, qint64 *pixelsLeft)
{
    link = link.trimmed();
    const qsizetype start = link.lastIndexOf(QLatin1String("base64,"));
    if (!link.startsWith(QLatin1String("data")) || start < 0)
        return false;
    const QByteArray data = QByteArray::fromBase64(link.sliced(start + 7).toLatin1());
    QByteArray format;
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        format = "png";
    else if (data.startsWith("\xff\xd8\xff"))
        format = "jpeg";
    else
        return false;
    const FileStructure structure = checkFileStructure(format, data);
    if (structure.refused || structure.usable >= 0)
        return false;
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    const qint64 pixels = qint64(size.width()) * size.height();
    if (!size.isValid() || pixels > *pixelsLeft)
        return false;
    *pixelsLeft -= pixels;
    return true;
}

// How many characters the document's entities expand to in all: each
// reference to a declared entity counts what that entity expands to
// (references within its text included), wherever it stands. A count, made
// before the reader expands anything: a thousand references to a long
// entity make gigabytes of text out of a few kilobytes. Stops counting past
// `limit`.
qint64 entityExpansion(QByteArrayView text, const QXmlStreamEntityDeclarations &declarations, qint64 limit)
{
    if (declarations.isEmpty())
        return 0;
    QHash<QString, QString> values;
    for (const QXmlStreamEntityDeclaration &declaration : declarations)
        values.insert(declaration.name().toString(), declaration.value().toString());
    QHash<QString, qint64> expanded;
    // The references `text` holds to declared entities, each given to `visit`.
    const auto references = [&](QStringView within, const auto &visit) {
        for (qsizetype at = within.indexOf(u'&'); at >= 0; at = within.indexOf(u'&', at + 1)) {
            const qsizetype end = within.indexOf(u';', at);
            if (end < 0)
                return;
            const QString name = within.sliced(at + 1, end - at - 1).toString();
            if (values.contains(name))
                visit(name);
        }
    };
    // What `name` expands to, its own references counted through; a name
    // met again while it is being counted (a loop, refused by the reader)
    // counts as the limit.
    std::function<qint64(const QString &)> lengthOf = [&](const QString &name) -> qint64 {
        const auto known = expanded.constFind(name);
        if (known != expanded.constEnd())
            return *known;
        expanded.insert(name, limit + 1);
        const QString value = values.value(name);
        qint64 length = value.size();
        references(value, [&](const QString &inner) { length = std::min(limit + 1, length + lengthOf(inner)); });
        expanded.insert(name, length);
        return length;
    };
    qint64 total = 0;
    const QString all = QString::fromUtf8(text);
    references(all, [&](const QString &name) { total = std::min(limit + 1, total + lengthOf(name)); });
    return total;
}

// An element as the drawn count sees it.
struct Element
{
    int parent = -1;
    QString useTarget; // the id a <use> draws again
    bool style = false; // a <style>, whose rules QtSvg matches against every element
    int stops = 0; // its gradient stops written
};

// How many elements drawing the document's root draws: each its own
// children, and each <use> what it names as well. A <use> that names one of
// its own ancestors (drawn by QtSvg not at all) counts nothing. Stops
// counting past `limit`.
qint64 drawnElements(const std::vector<Element> &elements, const QHash<QString, int> &ids, qint64 limit)
{
    const int count = int(elements.size());
    // The edges from each element, stored in one array: its children, then
    // what it uses.
    std::vector<int> edgeStart(count + 1, 0);
    std::vector<int> useOf(count, -1);
    for (int i = 0; i < count; ++i) {
        if (elements[i].parent >= 0)
            ++edgeStart[elements[i].parent + 1];
        if (!elements[i].useTarget.isEmpty()) {
            useOf[i] = ids.value(elements[i].useTarget, -1);
            if (useOf[i] >= 0)
                ++edgeStart[i + 1];
        }
    }
    for (int i = 0; i < count; ++i)
        edgeStart[i + 1] += edgeStart[i];
    std::vector<int> edges(edgeStart[count]);
    std::vector<int> filled(edgeStart.begin(), edgeStart.end() - 1);
    for (int i = 0; i < count; ++i) {
        if (elements[i].parent >= 0)
            edges[filled[elements[i].parent]++] = i;
        if (useOf[i] >= 0)
            edges[filled[i]++] = useOf[i];
    }

    constexpr qint64 unseen = -1, open = -2;
    std::vector<qint64> drawn(count, unseen);
    // Depth first without recursion: a document may nest as deep as it has
    // elements.
    std::vector<std::pair<int, int>> stack; // element, next edge
    drawn[0] = open;
    stack.push_back({0, edgeStart[0]});
    std::vector<qint64> sums(count, 1);
    while (!stack.empty()) {
        auto &[element, next] = stack.back();
        if (next == edgeStart[element + 1]) {
            drawn[element] = sums[element];
            const int done = element;
            stack.pop_back();
            if (!stack.empty())
                sums[stack.back().first] = std::min(limit + 1, sums[stack.back().first] + drawn[done]);
            continue;
        }
        const int to = edges[next++];
        if (drawn[to] == unseen) {
            drawn[to] = open;
            stack.push_back({to, edgeStart[to]});
        } else if (drawn[to] != open) {
            sums[element] = std::min(limit + 1, sums[element] + drawn[to]);
        }
    }
    return drawn[0];
}

} // namespace

bool SvgDocument::recognises(QByteArrayView head)
{
    // The prolog and first element lie in the first bytes; the caller may
    // pass a whole file of any size, which is not copied.
    constexpr qsizetype headBytes = 64 * 1024;
    const QByteArray text = isGzip(head)
        ? inflateBounded(head.first(std::min(head.size(), headBytes)), headBytes, DeflateWrapper::Gzip, true)
        : QByteArray::fromRawData(head.data(), std::min(head.size(), headBytes));
    // XML starts with '<', after a byte-order mark and white space; anything
    // else is no SVG, and is not parsed at all.
    qsizetype first = text.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (first < text.size() && QChar::isSpace(uchar(text[first])))
        ++first;
    if (first == text.size() || text[first] != '<')
        return false;
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name() == QLatin1String("svg");
    }
    return false;
}

SvgDocument SvgDocument::prepare(QByteArrayView file)
{
    SvgDocument document;
    QByteArray inflated;
    if (isGzip(file)) {
        inflated = inflateBounded(file, maxXmlBytes, DeflateWrapper::Gzip);
        if (inflated.isEmpty())
            return document;
        file = inflated;
    }
    if (file.size() > maxXmlBytes) {
        document.result = Outcome::TooCostly;
        return document;
    }

    QXmlStreamReader reader(QByteArray::fromRawData(file.data(), file.size()));
    reader.setNamespaceProcessing(false);
    QBuffer out(&document.written);
    out.open(QIODevice::WriteOnly);
    QXmlStreamWriter writer(&out);
    std::vector<Element> elements;
    QHash<QString, int> ids;
    int open = -1; // the element written last and not closed
    qint64 pixelsLeft = maxEmbeddedPixels;
    qint64 styleRules = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (elements.empty() && reader.name() != QLatin1String("svg")) {
                document.result = Outcome::NotSvg;
                return document;
            }
            const QXmlStreamAttributes attributes = reader.attributes();
            // QtSvg adds each stop to a sorted list, in time growing with the
            // square of their number; no real gradient has thousands.
            const bool spareStop = reader.name() == QLatin1String("stop") && open >= 0
                && elements[open].stops++ >= maxStops;
            if (spareStop
                || (reader.name() == QLatin1String("image") && !embedsSmallPicture(linkOf(attributes), &pixelsLeft))) {
                reader.skipCurrentElement();
                break;
            }
            if (qint64(elements.size()) == maxElements) {
                document.result = Outcome::TooCostly;
                return document;
            }
            Element element;
            element.parent = open;
            element.style = reader.name() == QLatin1String("style");
            const QStringView link = linkOf(attributes);
            if (reader.name() == QLatin1String("use") && !link.isEmpty())
                element.useTarget = link.sliced(1).toString();
            const QStringView id = idOf(attributes);
            open = int(elements.size());
            if (!id.isEmpty())
                ids.insert(id.toString(), open);
            elements.push_back(std::move(element));
            writer.writeStartElement(reader.qualifiedName().toString());
            for (const QXmlStreamAttribute &attribute : attributes)
                writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            break;
        }
        case QXmlStreamReader::EndElement:
            if (open < 0)
                break;
            writer.writeEndElement();
            open = elements[open].parent;
            break;
        case QXmlStreamReader::DTD:
            if (reader.entityDeclarations().size() > maxEntities
                || file.size() + entityExpansion(file, reader.entityDeclarations(), maxXmlBytes) > maxXmlBytes) {
                document.result = Outcome::TooCostly;
                return document;
            }
            break;
        case QXmlStreamReader::Characters:
            if (open < 0)
                break;
            if (elements[open].style)
                styleRules += reader.text().count(u'{');
            if (reader.isCDATA())
                writer.writeCDATA(reader.text().toString());
            else
                writer.writeCharacters(reader.text().toString());
            break;
        default:
            // Comments, processing instructions and entities left
            // unexpanded (the reader never fetches one) are not written,
            // nor is the DTD.
            break;
        }
        if (document.written.size() > maxXmlBytes) {
            document.result = Outcome::TooCostly;
            document.written.clear();
            return document;
        }
    }
    if (elements.empty()) {
        document.result = reader.error() == QXmlStreamReader::PrematureEndOfDocumentError ? Outcome::NotSvg
                                                                                      : Outcome::Damaged;
        return document;
    }
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
        document.written.clear();
        return document;
    }
    writer.writeEndDocument();
    document.elementCount = qint64(elements.size());
    if (styleRules * document.elementCount > maxStyleMatches
        || drawnElements(elements, ids, maxDrawnElements) > maxDrawnElements) {
        document.result = Outcome::TooCostly;
        document.written.clear();
        return document;
    }
    document.result = Outcome::Ready;
    return document;
}
