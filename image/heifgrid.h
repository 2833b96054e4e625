#pragma once

#include <QByteArrayView>
#include <QSize>

#include <optional>

// What a HEIF file's primary item says about the picture libheif derives
// from tiles: a grid item's descriptor (its output size and its rows and
// columns) and the tile items it references. libheif 1.15 takes the output
// size from the descriptor without comparing it to the item's declared size
// (its `ispe`), and decodes a tile once per reference, so a file of a few
// kilobytes can ask for gigabytes and minutes: these are what HeifReader
// checks before decoding.
struct HeifGrid
{
    QSize output;       // the size the descriptor declares
    int cells = 0;      // rows x columns
    int references = 0; // tile references from the grid item
    // Whether every reference names its own tile item, stored in bytes of
    // its own (a tile repeated, or two items over the same bytes, is work
    // without data).
    bool tilesDistinct = false;
};

// The primary item's grid, read from the `meta` box of `file`; nothing when
// the primary item is no grid, or when the boxes cannot be read (libheif
// then decides). Reads each box once: linear in the file's size.
std::optional<HeifGrid> readHeifGrid(QByteArrayView file);
