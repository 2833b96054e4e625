/*
 * Finds the first top-level meta box of a HEIF file, gathers its tables into a MetaBoxes and, when
 * the primary item is a grid, decodes its descriptor and checks its tiles. The tables are all read
 * before they are put to use, so their order within meta does not matter. Each parser runs a
 * Cursor over one box's content, so a bad length inside cannot lead it into the neighbouring box.
 * Failures travel up as false or nullopt, and the caller gets a whole HeifGrid or nothing.
 */
#include "image/heifgrid.h"

#include <QHash>
#include <QList>

#include <algorithm>

namespace {

// Reads big-endian fields of a box, never past its end; a field that does
// not fit marks the cursor failed and reads as 0.
class Cursor
{
public:
    explicit Cursor(QByteArrayView bytes) : data(bytes) {}

    bool failed() const { return broken; }
    bool atEnd() const { return at >= data.size(); }

    quint64 number(int bytes)
    {
        // Comparing with what is left, rather than adding to the position, cannot overflow. A
        // width of 0 passes and reads as 0, which readLocations() relies on for absent fields.
        if (bytes < 0 || bytes > 8 || data.size() - at < bytes) {
            broken = true;
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value = (value << 8) | quint8(data[at++]);
        return value;
    }
    quint32 u8() { return quint32(number(1)); }
    quint32 u16() { return quint32(number(2)); }
    quint32 u32() { return quint32(number(4)); }
    void skip(qsizetype bytes)
    {
        if (bytes < 0 || data.size() - at < bytes)
            broken = true;
        else
            at += bytes;
    }

    // The next box: its type and its content (after the header).
    bool box(QByteArrayView *type, QByteArrayView *content)
    {
        const qsizetype start = at;
        quint64 size = number(4);
        if (broken || data.size() - at < 4)
            return broken = true, false;
        *type = data.sliced(at, 4);
        at += 4;
        // A size of 1 announces a 64-bit size after the type, making the header 16 bytes; 0 lets
        // the box run to the end of the data.
        if (size == 1)
            size = number(8);
        else if (size == 0)
            size = quint64(data.size() - start);
        const qsizetype header = at - start;
        // The size counts the header too: 24 with an 8-byte header leaves 16 bytes of content. One
        // below the header would give a negative length, and the comparison is unsigned so that
        // huge sizes are refused before the cast.
        if (broken || size < quint64(header) || size > quint64(data.size() - start))
            return broken = true, false;
        *content = data.sliced(at, qsizetype(size) - header);
        at = start + qsizetype(size);
        return true;
    }

private:
    QByteArrayView data;
    qsizetype at = 0;
    bool broken = false;
};

// Packs the letters as u32() reads them, the first one highest: "grid" becomes 0x67726964.
constexpr quint32 fourCharacterCode(const char (&code)[5])
{
    return quint32(quint8(code[0])) << 24 | quint32(quint8(code[1])) << 16 | quint32(quint8(code[2])) << 8
        | quint32(quint8(code[3]));
}

struct Extent {
    int method = 0; // 0: offsets in the file, 1: in the idat box
    quint64 offset = 0;
    quint64 length = 0;
};

struct MetaBoxes {
    quint32 primary = 0;
    QHash<quint32, quint32> types; // item types as four-character codes
    QHash<quint32, QList<quint32>> derivedFrom; // 'dimg' references
    QHash<quint32, QList<Extent>> extents;
    QByteArrayView idat;
};

quint32 itemId(Cursor &cursor, bool wide)
{
    return wide ? cursor.u32() : cursor.u16();
}

// Version and flags of a full box.
quint32 fullBoxVersion(Cursor &cursor)
{
    const quint32 version = cursor.u8();
    cursor.skip(3);
    return version;
}

bool readItemInfo(QByteArrayView content, MetaBoxes *meta)
{
    Cursor cursor(content);
    const quint32 version = fullBoxVersion(cursor);
    // The entry count, two bytes in version 0 and four later, is passed over: the loop takes boxes
    // until the content ends.
    cursor.skip(version == 0 ? 2 : 4);
    QByteArrayView type, entry;
    while (!cursor.atEnd() && cursor.box(&type, &entry)) {
        if (type != "infe")
            continue;
        Cursor infe(entry);
        const quint32 infeVersion = fullBoxVersion(infe);
        // Entries before version 2 carry no four-character type, so they stay out of the table.
        if (infeVersion < 2)
            continue;
        const quint32 id = itemId(infe, infeVersion == 3);
        infe.skip(2); // protection index
        const quint32 itemType = infe.u32();
        if (infe.failed())
            return false;
        meta->types.insert(id, itemType);
    }
    return !cursor.failed();
}

bool readReferences(QByteArrayView content, MetaBoxes *meta)
{
    Cursor cursor(content);
    const bool wide = fullBoxVersion(cursor) != 0;
    QByteArrayView type, reference;
    while (!cursor.atEnd() && cursor.box(&type, &reference)) {
        if (type != "dimg")
            continue;
        Cursor refs(reference);
        const quint32 from = itemId(refs, wide);
        const quint32 count = refs.u16();
        // Made on first use; a further dimg box from the same item adds to the same list.
        QList<quint32> &to = meta->derivedFrom[from];
        for (quint32 i = 0; i < count && !refs.failed(); ++i)
            to.append(itemId(refs, wide));
        if (refs.failed())
            return false;
    }
    return !cursor.failed();
}

bool readLocations(QByteArrayView content, MetaBoxes *meta)
{
    Cursor cursor(content);
    const quint32 version = fullBoxVersion(cursor);
    if (version > 2)
        return false;
    // Four field widths in bytes, one to a nibble: 0x4480 means 4-byte offsets, 4-byte lengths,
    // 8-byte bases and no index.
    const quint32 sizes = cursor.u16();
    const int offsetSize = int(sizes >> 12), lengthSize = int((sizes >> 8) & 15);
    const int baseSize = int((sizes >> 4) & 15), indexSize = version > 0 ? int(sizes & 15) : 0;
    const quint32 count = version < 2 ? cursor.u16() : cursor.u32();
    for (quint32 i = 0; i < count && !cursor.failed(); ++i) {
        const quint32 id = itemId(cursor, version == 2);
        const int method = version > 0 ? int(cursor.u16() & 15) : 0;
        cursor.skip(2); // data reference index
        const quint64 base = cursor.number(baseSize);
        const quint32 extentCount = cursor.u16();
        QList<Extent> &extents = meta->extents[id];
        for (quint32 e = 0; e < extentCount && !cursor.failed(); ++e) {
            cursor.number(indexSize);
            const quint64 offset = cursor.number(offsetSize);
            extents.append({method, base + offset, cursor.number(lengthSize)});
        }
    }
    return !cursor.failed();
}

bool readMeta(QByteArrayView content, MetaBoxes *meta)
{
    Cursor cursor(content);
    fullBoxVersion(cursor);
    QByteArrayView type, box;
    bool read = true;
    while (read && !cursor.atEnd() && cursor.box(&type, &box)) {
        if (type == "pitm") {
            Cursor pitm(box);
            // The version is read while the argument is worked out, so the cursor is already past
            // it when itemId() reads the id.
            meta->primary = itemId(pitm, fullBoxVersion(pitm) != 0);
            read = !pitm.failed();
        } else if (type == "iinf") {
            read = readItemInfo(box, meta);
        } else if (type == "iref") {
            read = readReferences(box, meta);
        } else if (type == "iloc") {
            read = readLocations(box, meta);
        } else if (type == "idat") {
            meta->idat = box;
        }
    }
    return read && !cursor.failed();
}

// The item's data: its extents, one after the other.
std::optional<QByteArray> itemData(QByteArrayView file, const MetaBoxes &meta, quint32 id)
{
    // An item with no extents yields empty data rather than nullopt; a grid descriptor then fails
    // when its fields are read.
    QByteArray data;
    for (const Extent &extent : meta.extents.value(id)) {
        const QByteArrayView source = extent.method == 1 ? meta.idat : file;
        // The offset is checked first so that the subtraction cannot wrap. In a source of 100
        // bytes, offset 90 admits a length of 10 and refuses 11.
        if (extent.method > 1 || extent.offset > quint64(source.size())
            || extent.length > quint64(source.size()) - extent.offset)
            return std::nullopt;
        // A length of 0 means "to the end".
        const quint64 length = extent.length ? extent.length : quint64(source.size()) - extent.offset;
        data += source.sliced(qsizetype(extent.offset), qsizetype(length));
    }
    return data;
}

// Whether the items' bytes overlap nowhere, and no item is named twice.
bool ownBytes(const QList<quint32> &ids, const MetaBoxes &meta)
{
    QList<Extent> extents;
    for (const quint32 id : ids)
        extents += meta.extents.value(id);
    // Offsets in the file and in idat are not comparable, so extents are grouped by method first.
    // Ordered by offset, neighbours can be compared: after 50 bytes at 100, an extent at 150
    // passes and one at 149 does not.
    std::sort(extents.begin(), extents.end(), [](const Extent &a, const Extent &b) {
        return a.method != b.method ? a.method < b.method : a.offset < b.offset;
    });
    for (qsizetype i = 1; i < extents.size(); ++i) {
        const Extent &before = extents.at(i - 1), &after = extents.at(i);
        if (before.method == after.method && after.offset - before.offset < qMax<quint64>(before.length, 1))
            return false;
    }
    // A tile without extents has no bytes to overlap, so a repeated id is looked for separately.
    QList<quint32> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

} // namespace

std::optional<HeifGrid> readHeifGrid(QByteArrayView file)
{
    Cursor top(file);
    QByteArrayView type, content;
    MetaBoxes meta;
    bool found = false;
    while (!found && !top.atEnd() && top.box(&type, &content))
        found = type == "meta";
    // A primary id missing from the table gives type 0, which is not the grid code, and ends here
    // too.
    if (!found || !readMeta(content, &meta) || meta.types.value(meta.primary) != fourCharacterCode("grid"))
        return std::nullopt;

    const std::optional<QByteArray> descriptor = itemData(file, meta, meta.primary);
    if (!descriptor)
        return std::nullopt;
    // The cursor holds only a view, so the descriptor has to live until the last field is read.
    Cursor grid(*descriptor);
    grid.u8(); // version
    const bool wide = grid.u8() & 1;
    // Both are stored less one: bytes 2 and 3 mean 3 rows and 4 columns, 12 cells. The most is 256
    // x 256 = 65,536, which fits an int.
    const int rows = int(grid.u8()) + 1, columns = int(grid.u8()) + 1;
    const quint64 width = grid.number(wide ? 4 : 2), height = grid.number(wide ? 4 : 2);
    if (grid.failed())
        return std::nullopt;

    HeifGrid result;
    // Sizes past QSize's range cannot be what the item declares.
    result.output = QSize(int(qMin<quint64>(width, 0x7fffffff)), int(qMin<quint64>(height, 0x7fffffff)));
    result.cells = rows * columns;
    const QList<quint32> tiles = meta.derivedFrom.value(meta.primary);
    result.references = int(tiles.size());
    result.tilesDistinct = ownBytes(tiles, meta);
    return result;
}
