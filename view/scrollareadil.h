#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QScrollArea>

// The image list window's view area. Turns mouse input over the image into one
// of three actions, chosen separately for clicks and for the wheel:
//   0 Move  - drag the image with any button; the wheel scrolls vertically
//   1 Zoom  - emits sig_zoomIn / sig_zoomOut
//   2 Page  - emits sig_nextPage / sig_prevPage
// A mode m (0..5) means action m % 3, reversed when m >= 3. Any other action
// value makes that input do nothing. Keyboard scrolling stays QScrollArea's.
//
// The wheel adds up what it turns, so that touchpads and high-resolution
// wheels, which send many small deltas, act like a mouse wheel: Zoom and Page
// take one step for every notch (120) turned, Move scrolls for every 8.
// What is left over waits for the next turn in the same direction; turning
// the other way, or choosing another wheel mode, starts afresh. A step whose
// amount comes to 0 (sensitivity 0, say) is no step. A double click counts
// as a second press. A click that brings the keyboard focus here from another
// widget of the window, or that brings the window itself back to the front,
// only does that (a drag in Move mode still drags). In the Move modes the
// right button, clicked without dragging, asks for the context menu
// (sig_menuWanted); in Zoom and Page it is theirs. The wheel in Move mode
// pages, as in Page mode, while the picture has nothing to scroll up or down.
// A drag with the left button takes the picture's file out of the window
// (sig_dragOutWanted) when Ctrl is held at the press, in every mode (Zoom's
// and Page's click then acts at the release, when it did not drag), and in
// the Move modes also while the picture has nothing to scroll either way.
// sig_resized tells the window that the area's size changed, so that a
// fitted image can follow it.
//
// Keys, whatever the mouse modes: Space and Backspace page forward and back,
// Home and End go to the first and last image, + (or =) and - zoom in and
// out. Right and Page Down page forward, Left and Page Up back, while the
// picture fits the area; while it does not, they scroll it, as the arrows up
// and down always do.
class ScrollAreaDIL : public QScrollArea
{
    Q_OBJECT

public:
    explicit ScrollAreaDIL(QWidget *parent = nullptr);

    void setMouseClickMode(int mode);
    void setMouseWheelMode(int mode);
    void setWheelSensitivity(float rate);

    int clickAction() const { return clickAction_; }
    bool clickReverse() const { return clickReverse_; }
    int wheelAction() const { return wheelAction_; }
    bool wheelReverse() const { return wheelReverse_; }
    // True while a signal for a key the user holds down (auto-repeat) is
    // being sent.
    bool isRepeatingKey() const { return repeatingKey; }
    // Whether the key is one of the view's own (paging and zoom), which the
    // window sends here from wherever the focus is.
    static bool isViewKey(const QKeyEvent *event);
    float wheelSensitivity() const { return wheelSensitivity_; }

Q_SIGNALS:
    void sig_zoomIn();
    void sig_zoomOut();
    void sig_nextPage();
    void sig_prevPage();
    void sig_resized();
    void sig_firstPage();
    void sig_lastPage();
    void sig_menuWanted(const QPoint &globalPos);
    void sig_dragOutWanted();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    enum Action { Move = 0, Zoom = 1, Page = 2 };

    // Emits the forward or backward signal of a Zoom or Page action.
    void step(int action, bool forward);
    // What a click of `button` does in the Zoom and Page modes.
    void stepForButton(Qt::MouseButton button);
    // The wheel's amount for `steps` eighths of a degree: negative toward the
    // user in the plain modes, scaled by the sensitivity, truncated to int.
    int wheelAmount(int steps) const;

    QPoint pressPos;
    Qt::MouseButton pressButton = Qt::NoButton;
    int pressScrollH = 0;
    int pressScrollV = 0;
    int clickAction_ = -1;
    bool clickReverse_ = false;
    int wheelAction_ = -1;
    bool wheelReverse_ = false;
    bool repeatingKey = false;
    bool focusedByClick = false; // the press being delivered brought the focus
    // What moving the mouse with the button of the press held does: scroll,
    // take the file out of the window, or nothing (the file was taken).
    enum class PressDrag { Scrolls, TakesFile, Done };
    PressDrag pressDrag = PressDrag::Scrolls;
    bool stepAtRelease = false; // a Ctrl click of Zoom or Page that did not drag
    // Runs from the moment the window came back to the front until the
    // first press after it; invalid otherwise, and before the first time.
    QElapsedTimer reactivated;
    bool wasActive = false;
    bool pressWhileInactive = false; // its click acts at the release, if still inactive
    float wheelSensitivity_ = 1.0f;
    int wheelTurned = 0; // the wheel's delta not yet acted on
};
