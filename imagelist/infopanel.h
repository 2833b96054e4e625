#pragma once

#include <QWidget>

#include <memory>

class QCheckBox;
class QTextBrowser;
struct ViewPicture;

// What the camera recorded, beside the view: the file's name, pixel size and
// size on disk, then the camera, lens, exposure, aperture, ISO, focal length,
// flash, date taken, place (a link the desktop's map handler opens) and
// orientation, each shown where the file has it; "Show All" lists every tag.
// The text can be selected and copied. Its labels follow a change of
// language.
class InfoPanel : public QWidget
{
    Q_OBJECT

public:
    explicit InfoPanel(QWidget *parent = nullptr);
    ~InfoPanel() override;

    // The picture of `path` as made (with its info); nothing shown before.
    void showPicture(const QString &path, const ViewPicture &made);
    void clear();

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    QTextBrowser *text = nullptr;
    QCheckBox *showAll = nullptr;
    QString shownPath;
    struct Shown;
    std::unique_ptr<Shown> shown;
};
