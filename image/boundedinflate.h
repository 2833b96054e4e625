#pragma once

#include <QByteArray>
#include <QByteArrayView>

// How deflated data is wrapped: zlib's two-byte header (PNG, TIFF) or a
// gzip member (SVGZ).
enum class DeflateWrapper { Zlib, Gzip };

// Inflates `compressed`, which must not inflate beyond `limit` bytes (a few
// bytes of deflate can stand for gigabytes); empty when it would, when the
// data ends early, or when it is not such data. With `prefix`, the first
// `limit` bytes are what is wanted: data that goes on past them, or is cut
// short after some, gives what it inflated to.
QByteArray inflateBounded(QByteArrayView compressed, qsizetype limit, DeflateWrapper wrapper = DeflateWrapper::Zlib,
                          bool prefix = false);
