/*
 * Fills a side pane with facts about the picture in view. The checked state of the toggle action
 * is the one record of whether the pane is open: the shortcut and dismiss() change it, and its
 * toggled signal runs open(), which shows the pane and tells the view to want info. showPicture()
 * stores the path, pixel size and info, and render() rebuilds text and table from that store, so a
 * change of language or of "Show All" needs no new picture. An empty stored path means there is
 * nothing to show.
 */
#include "imagelist/infopanel.h"

#include "image/picturemaker.h"
#include "imagelist/tagtable.h"
#include "imagelist/translatedentry.h"
#include "view/pictureview.h"

#include <QAction>
#include <QCheckBox>
#include <QSplitter>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QLocale>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

struct InfoPanel::Shown
{
    QSize pictureSize;
    PictureInfo info;
};

InfoPanel::InfoPanel(PictureView *pictureView, QSplitter *owner, QWidget *window)
    : QWidget(owner)
    , view(pictureView)
    , splitter(owner)
    , toggle(translatedEntry(new QAction(window), QT_TRANSLATE_NOOP("DlgImageList", "Picture Info"),
                             QT_TRANSLATE_NOOP("DlgImageList", "Show what the camera recorded")))
    , shown(std::make_unique<Shown>())
{
    splitter->addWidget(this);
    hide();
    toggle->setCheckable(true);
    // The action must also be added to the window, or its shortcut would not work there.
    toggle->setShortcut(QKeySequence(Qt::Key_I));
    window->addAction(toggle);
    connect(toggle, &QAction::toggled, this, &InfoPanel::open);
    setObjectName(QStringLiteral("infoPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    text = new QTextBrowser(this);
    text->setObjectName(QStringLiteral("infoText"));
    // Links (the place) go to the desktop's handlers, never into the panel.
    text->setOpenLinks(false);
    connect(text, &QTextBrowser::anchorClicked, this, [](const QUrl &url) { QDesktopServices::openUrl(url); });
    layout->addWidget(text, 1);
    tagModel = new TagTableModel(this);
    tagView = new TagTableView(this);
    tagView->setObjectName(QStringLiteral("infoTags"));
    tagView->setModel(tagModel);
    tagView->hide();
    layout->addWidget(tagView, 2);
    showAll = new QCheckBox(this);
    showAll->setObjectName(QStringLiteral("chkShowAll"));
    connect(showAll, &QCheckBox::toggled, this, &InfoPanel::render);
    layout->addWidget(showAll);
    // No path is stored yet, so this only gives the check box its label.
    render();
}

// Defined here, where Shown is complete, as the unique_ptr needs to delete it.
InfoPanel::~InfoPanel() = default;

bool InfoPanel::isOpen() const
{
    return toggle->isChecked();
}

void InfoPanel::dismiss()
{
    // Goes through the toggle so that open(false) does the closing; on a closed panel nothing is
    // emitted.
    toggle->setChecked(false);
}

void InfoPanel::setKeptAside(bool aside)
{
    keptAside = aside;
    setVisible(isOpen() && !keptAside);
}

void InfoPanel::open(bool on)
{
    setVisible(on && !keptAside);
    if (!on)
        clear();
    // Wide enough to read, taken from the view.
    const QList<int> sizes = splitter->sizes();
    constexpr int readable = 280;
    // Sizes of 200, 1000 and 0 become 200, 720 and 280. The view keeps at least 1, since a size of
    // 0 would collapse it.
    if (on && sizes.size() == 3 && sizes.at(2) < readable)
        splitter->setSizes({sizes.at(0), std::max(1, sizes.at(1) - readable), readable});
    // Comes after the panel is made visible, because showPicture() ignores pictures while it is
    // hidden.
    view->setWantInfo(on);
}

void InfoPanel::showPicture(const QString &path, const ViewPicture &made)
{
    // This also holds while the panel is kept aside, when isOpen() is still true.
    if (!isVisible())
        return;
    shownPath = path;
    shown->pictureSize = made.pictureSize;
    shown->info = made.info;
    render();
}

void InfoPanel::clear()
{
    shownPath.clear();
    *shown = Shown();
    render();
}

void InfoPanel::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        render();
}

void InfoPanel::render()
{
    showAll->setText(QCoreApplication::translate("DlgImageList", "Show All"));
    if (shownPath.isEmpty()) {
        text->clear();
        tagModel->setTags({});
        tagView->hide();
        return;
    }
    const QLocale locale;
    QString html = QStringLiteral("<table cellspacing=\"2\">");
    // The label is escaped here but the value is not, as it may hold a link: callers escape any
    // text they pass. Both go into one arg() call, so a "%1" in a file name stays as it is.
    const auto row = [&html](const QString &label, const QString &value) {
        html += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(label.toHtmlEscaped(), value);
    };
    const auto translated = [](const char *label) { return QCoreApplication::translate("DlgImageList", label); };
    const QFileInfo file(shownPath);
    row(translated(QT_TRANSLATE_NOOP("DlgImageList", "File")), file.fileName().toHtmlEscaped());
    if (shown->pictureSize.isValid())
        row(translated(QT_TRANSLATE_NOOP("DlgImageList", "Size")), QStringLiteral("%1 × %2").arg(locale.toString(shown->pictureSize.width()),
                                                     locale.toString(shown->pictureSize.height())));
    if (file.exists())
        row(translated(QT_TRANSLATE_NOOP("DlgImageList", "File size")), locale.formattedDataSize(file.size()).toHtmlEscaped());
    if (!shown->info.format.isEmpty())
        row(translated(QT_TRANSLATE_NOOP("DlgImageList", "Format")), shown->info.format.toHtmlEscaped());
    for (const PictureInfo::Fact &fact : std::as_const(shown->info.facts)) {
        QString value = fact.value.toHtmlEscaped();
        // Compared before translation, so the link appears in every language.
        if (fact.label == "Position" && shown->info.hasPosition) {
            // arg() ignores the locale here, so the decimal mark is always a point: 48.8584 gives
            // 48.858400.
            const QString geo = QStringLiteral("geo:%1,%2").arg(shown->info.latitude, 0, 'f', 6)
                                    .arg(shown->info.longitude, 0, 'f', 6);
            value = QStringLiteral("<a href=\"%1\">%2</a>").arg(geo, value);
        }
        row(translated(fact.label.constData()), value);
    }
    html += QStringLiteral("</table>");
    // The box stays ticked over a picture without tags, and the table returns with the next one
    // that has some.
    const bool allShown = showAll->isChecked() && !shown->info.tags.isEmpty();
    tagModel->setTags(allShown ? shown->info.tags : QList<QPair<QString, QString>>());
    tagView->setVisible(allShown);
    if (allShown)
        tagView->fitNames();
    text->setHtml(html);
}
