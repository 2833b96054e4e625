#pragma once

#include <QPointF>
#include <QSize>
#include <QWidget>

#include "image/animation.h"
#include "image/picturemaker.h"
#include "settings/settingsstore.h"

#include <memory>

class QKeyEvent;
class QLabel;
class QTimer;
class AnimationPlayer;
class ScrollAreaDIL;
class StandIn;
class TileCanvas;

// Shows one picture and owns everything about showing it: the zoom type (a
// fixed rate or a fit mode), the rotation, zoom steps that keep the point at
// the centre where it is, scrolling and dragging, a fitted picture that
// follows the area's size once it settles, animation playback, drawing at
// the screen's pixel density, and the text shown instead of a picture that
// could not be made.
//
// It does not read files. Its owner makes the picture for settings() (see
// makeViewPicture) and hands it to showPicture(); whenever the view needs
// the picture made again (its zoom type, rotation or, in a fit mode, its
// size changed), it says so with sig_pictureWanted(), and shows meanwhile
// the picture it has, scaled and turned by the painter to the new size and
// rotation (a StandIn), centred where the view was. Clicks, the wheel and
// the keys become requests (sig_nextPage, sig_zoomIn, ...) by the mouse
// modes; the owner decides what each does (zoomIn() and zoomOut() step this
// view's zoom).
//
// Several views may live in one window, each with its own picture and zoom.
// The scroll area inside is named "ScrollAreaDIL", the label "label". A
// picture too large to make whole at the rate asked is shown in parts, made
// as the view scrolls (see TileCanvas), over a stand-in made smaller.
class PictureView : public QWidget
{
    Q_OBJECT

public:
    explicit PictureView(QWidget *parent = nullptr);
    ~PictureView() override;

    // What the next picture is to be made for: zoom type, rotation, the
    // area's size in a fit mode (empty otherwise: a picture at a fixed rate
    // stays good when the area is resized) and the pixel ratio.
    ViewSettings settings() const;
    // Whether settings() is worth a picture: in a fit mode, not before the
    // area has a size of its own (a view never laid out has none).
    bool knowsItsSize() const;

    int zoomType() const { return zoomType_; }
    int rotation() const { return rotation_; }
    // Each asks for the picture again when it changes what is shown.
    void setZoomType(int type);
    void setRotation(int degrees);
    // Steps along the fixed rates; from a fit mode, to the next rate above
    // or below the one the fit gave. The ends do nothing. The point at the
    // centre of the area stays there.
    void zoomIn();
    void zoomOut();
    // F: from a fixed rate to the fit mode last in force (withinWxH before
    // any), from a fit mode back to the rate last in force (100 % before
    // any). 1: 100 %. Both say so with sig_zoomStepped.
    void toggleFit();
    void showActualSize();
    // Whether the fit modes enlarge a picture smaller than the area; when
    // not, such a picture is shown at 100 %.
    void setEnlargeSmall(bool enlarge);
    bool enlargesSmall() const { return enlargeSmall; }
    // Whether camera RAW files are developed even where their preview
    // would serve.
    void setDevelopRaw(bool develop);
    bool developsRaw() const { return developRaw; }
    // Whether each picture is made with its file's metadata (an info panel
    // shows it).
    void setWantInfo(bool want);
    // Shown pixels per picture pixel; 0 while no picture is shown.
    double shownScale() const { return shownScale_; }

    void setMouseClickMode(int mode);
    void setMouseWheelMode(int mode);
    void setWheelSensitivity(float rate);
    float wheelSensitivity() const;
    // Whether each new picture starts at the top left corner.
    // Pictures on black (in full screen and during a slideshow, where the
    // picture is what is looked at), or on the window's own background.
    void setOnBlack(bool black);
    void setScrollToStart(bool on) { scrollToStart = on; }
    bool scrollsToStart() const { return scrollToStart; }
    // The wheel's rate and whether new pictures start at the top left, as
    // kept in `store`.
    void loadSettings(const SettingsStore &store);
    void saveSettings(SettingsStore &store) const;
    // The view's keys act in `widget` too (the window's list and strip),
    // whatever it would do with them.
    void takeKeysOf(QWidget *widget);
    // True while a request for a held key is being sent.
    bool isRepeatingKey() const;

    // Shows a picture made for settings(): its image, or why there is none,
    // and plays it when it is animated and the window is shown. With
    // `keepPosition` (the same picture made anew: for another zoom, rotation
    // or size, or the full picture of a draft) it stays centred where the
    // view, or its stand-in, was.
    void showPicture(const ViewPicture &made, bool keepPosition = false);
    void clear();
    // Neither a picture nor why there is none is shown.
    bool isEmpty() const;
    // The next picture is being made: the one shown is dimmed if it does
    // not come within a moment, until showPicture() or clear().
    void showWaiting();
    bool isDimmed() const;
    // The window was maximised, restored or put in full screen: its next
    // size is its last for a while, and a fitted picture is made for it at
    // once rather than once a drag would have settled.
    void settleSoon();
    // Stops or resumes playing (a hidden or minimised window).
    void setPaused(bool paused);
    bool isPlaying() const;
    // What the user holds: P holds an animation on its frame or lets it
    // play on; , and . hold it and step one frame back or on (back from
    // the first frame is to the last, once a pass has shown how many there
    // are). The keys act while an animation is shown, and are left to the
    // list's typing otherwise.
    void holdOrPlay();
    void stepFrame(int direction);
    bool isHeld() const { return heldByUser; }
    // The frame shown, from 1; 0 when the picture is no animation.
    int frame() const { return frameNumber; }
    // The page shown (from 0) of the file's pages: Ctrl+Page Down and
    // Ctrl+Page Up ask for the next and the previous page.
    int page() const { return shownPage; }
    int pages() const { return pageCount; }

    ScrollAreaDIL *area() const { return scrollArea; }
    // What shows a picture too large to make whole at its rate, in parts.
    TileCanvas *tileCanvas() const { return canvas; }

    static QString missingPictureText(const ViewPicture &made);

Q_SIGNALS:
    // The picture must be made again for settings().
    void sig_pictureWanted();
    // The zoom type changed through a zoom step or a zoom key.
    void sig_zoomStepped(int zoomType);
    void sig_zoomIn();
    void sig_zoomOut();
    void sig_nextPage();
    void sig_prevPage();
    void sig_firstPage();
    void sig_lastPage();
    // The frame shown changed, or whether it is held (0: no animation).
    void sig_frameShown(int frame, bool held);
    // Page `page` (from 0) of the file shown is wanted.
    void sig_pageWanted(int page);
    // A right click in the Move modes asks for the context menu there.
    void sig_menuWanted(const QPoint &globalPos);
    // The user drags the picture out of the window: its file is offered.
    void sig_dragOutWanted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void makeTimers();
    void stepZoom(int direction);
    void stopWaiting();
    void zoomByKey(int type);
    bool takeZoomKey(const QKeyEvent *event);
    void forgetPicture();
    void setImage(const QImage &picture);
    QRect pictureRect() const;
    QPointF centreOfView() const;
    void centreViewOn(const QPointF &fraction);
    void refit();
    void standInFor(const QPointF &centre);
    static QPointF turnedPoint(const QPointF &point, int degrees);
    void startAnimation(const AnimationSource &source, int from = 0);
    bool takeAnimationKey(const QKeyEvent *event);
    bool takePageKey(const QKeyEvent *event);
    void stopAnimation();
    void showNextFrame();

    ScrollAreaDIL *scrollArea = nullptr;
    QLabel *label = nullptr;
    TileCanvas *canvas = nullptr;
    StandIn *standIn = nullptr;
    int zoomType_ = 5; // 100 %
    // What F returns to: the fit mode and the fixed rate last in force.
    int lastFit = 17;  // withinWxH
    int lastRate = 5;  // 100 %
    bool enlargeSmall = true;
    bool developRaw = false;
    bool wantInfo = false;
    int rotation_ = 0;
    bool scrollToStart = true;
    double shownScale_ = 0;
    // The picture shown: its upright size at its own scale (invalid when
    // unknown), and the rotation it was made at.
    QSize pictureSize_;
    int madeRotation = 0;
    // Why no picture is shown, said again when the language changes (None:
    // a picture, or nothing, is shown).
    ViewPicture missing;
    QSize drawnSize; // the area's size when the picture was made
    // The animation playing, what it plays from, and the upright size its
    // frames are shown at (invalid: as they come).
    std::unique_ptr<AnimationPlayer> player;
    AnimationSource playing;
    QSize frameSize;
    int frameNumber = 0;
    int framesInPass = 0; // known once the first frame came round again
    bool heldByUser = false;
    bool stepWanted = false; // the next frame goes up although it is held
    int shownPage = 0;
    int pageCount = 1;
    // The frame shown has been shown long enough: the next one goes up as
    // soon as the player has it.
    bool frameDue = false;
    bool paused = false;
    QTimer *frameTimer = nullptr;
    QTimer *refitTimer = nullptr;
    static constexpr int refitSettleMs = 80;
    bool fitOnFirstPaint = false; // shown, and not drawn since
    QTimer *waitTimer = nullptr;
};
