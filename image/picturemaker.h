#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

#include "image/filestamp.h"
#include "image/imageloader.h"
#include "image/pictureinfo.h"
#include "image/picturetiles.h"


// How the view shows pictures: the zoom type, the rotation in degrees, the
// view area's size (for the fit modes), its device pixel ratio, and whether
// a fit mode enlarges a picture smaller than the area (otherwise it stays at
// 100 %).
struct ViewSettings
{
    int zoomType = 0;
    int rotation = 0;
    QSize viewSize;
    qreal pixelRatio = 1.0;
    bool enlargeSmall = true;
    bool developRaw = false; // camera RAW developed even where its preview serves
    bool wantInfo = false;   // the file's metadata read as well (see PictureInfo)

    bool operator==(const ViewSettings &other) const
    {
        return zoomType == other.zoomType && rotation == other.rotation && viewSize == other.viewSize
            && pixelRatio == other.pixelRatio && enlargeSmall == other.enlargeSmall
            && developRaw == other.developRaw && wantInfo == other.wantInfo;
    }
    bool operator!=(const ViewSettings &other) const { return !(*this == other); }
};

// A picture made for the view.
struct ViewPicture
{
    // Upright, scaled by the zoom type, turned by the rotation, in device
    // pixels; null when it cannot be made (unreadable, or beyond the image
    // budget at the size asked).
    QImage image;
    // For a null image: the size the view reports instead, and why the
    // file gave no picture (None: it did, but not at the size asked).
    QSize reportedSize;
    ReadFault fault = ReadFault::None;
    // The whole picture's upright size, when it is known (invalid otherwise),
    // and how many pixels of `image` a pixel of it takes (0: no image).
    QSize pictureSize;
    double scale = 0;
    // The upright size the frames of an animation are scaled to (invalid:
    // as they come).
    QSize frameSize;
    // An animated GIF or WebP: what the view plays it from.
    AnimationSource animation;
    // The page shown (from 0) of the file's pages (a TIFF's; 1 otherwise).
    int page = 0;
    int pages = 1;
    // Of a camera RAW, whether its preview, its developed raw or a draft of
    // that is shown.
    Rendition rendition = Rendition::Picture;
    // What the file says of the picture, when the settings asked for it.
    PictureInfo info;
    // Of a picture too large to make whole at the rate asked: what the view
    // makes its parts from; `image` stands in for it meanwhile (reduced, or
    // at its own size when it is enlarged).
    TileSource tiles;
    // The file as it was when the decode began: the picture shows the file
    // while the file still has this stamp (taken after the decode, it would
    // vouch for a rewrite made meanwhile).
    FileStamp stamp;
};

// Decodes `path` straight to the size the view shows it at: the reduced
// decode where the format has one, the orientation and colour profile
// applied, scaled as scalePicture() does, turned by the rotation; of a file
// of pages, page `page`. A result beyond the image budget is not made at
// all. Any thread may call it. Once
// `stop` is set, a decode that can end early does (see ImageDecoder), and
// the picture is to be thrown away. With `draftAllowed`, a picture that
// takes long to make (a camera RAW developed whole) may come as a quick
// draft (Rendition::Draft), to be made again without.
ViewPicture makeViewPicture(const QString &path, const ViewSettings &settings,
                            const std::atomic<bool> *stop = nullptr, int page = 0, bool draftAllowed = false);

// The size, in device pixels and turned by the rotation, at which
// makeViewPicture() makes a picture of `upright` size for `settings` when it
// makes it whole.
QSize viewPictureSize(const QSize &upright, const ViewSettings &settings);

// `image` turned clockwise by `degrees` (90, 180 or 270; others leave it).
QImage rotatedPicture(const QImage &image, int degrees);
