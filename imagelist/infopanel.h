#pragma once

#include <QWidget>

#include <memory>

class PictureView;
class QAction;
class QCheckBox;
class QSplitter;
class QTextBrowser;
class TagTableModel;
class TagTableView;
struct ViewPicture;

// What the camera recorded, beside the view: the file's name, pixel size and
// size on disk, then the camera, lens, exposure, aperture, ISO, focal length,
// flash, date taken, place (a link the desktop's map handler opens) and
// orientation, each shown where the file has it; "Show All" lists every tag
// in a table below (see TagTableModel: however many, it costs the rows in
// view). The text and the rows can be selected and copied. Its labels
// follow a change of language.
//
// It is a pane of the window's splitter, right of the view, shown by I or
// entry(); while it is open the view's pictures are made with their
// metadata, ahead of paging as well.
class InfoPanel : public QWidget
{
    Q_OBJECT

public:
    InfoPanel(PictureView *view, QSplitter *splitter, QWidget *window);
    ~InfoPanel() override;

    QAction *entry() const { return toggle; }
    bool isOpen() const;
    void dismiss();
    // Kept out of sight while the picture is shown alone (full screen).
    void setKeptAside(bool aside);

    // The picture of `path` as made (with its info), while it is shown.
    void showPicture(const QString &path, const ViewPicture &made);
    void clear();

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    void open(bool on);

    PictureView *view;
    QSplitter *splitter;
    QAction *toggle;
    bool keptAside = false;
    QTextBrowser *text = nullptr;
    TagTableModel *tagModel = nullptr;
    TagTableView *tagView = nullptr;
    QCheckBox *showAll = nullptr;
    QString shownPath;
    struct Shown;
    std::unique_ptr<Shown> shown;
};
