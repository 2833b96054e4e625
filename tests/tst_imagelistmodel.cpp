/*
 * Runs ImageListModel over a real ImageFileList on a temporary folder and compares the rows it
 * gives with those of the file list. Folder, file list and model are built afresh before each
 * test, so no test sees another's rows. The model catches up in two ways: through reload(), called
 * after a folder is opened or the label changes, and through apply(), which two tests connect to
 * sig_changed themselves. Signal spies then tell whether a change came as single rows, as a reset
 * or as changed data.
 */
#include <QAbstractItemModelTester>
#include <QIcon>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "files/imagefilelist.h"
#include "imagelist/imagelistmodel.h"
#include "testsupport.h"

// The list's model over a file list: what each row says, and rows that go
// and come as the file list changes, announced as the model's own.
class TestImageListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void rowsSayWhatTheyShow();
    void changesAreAnnounced();
    void scatteredChangeShownAnew();
    void iconsComeFromTheSource();

private:
    // Members are destroyed in reverse order: the model first, then the file list it points to,
    // and the folder last.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ImageFileList> files;
    std::unique_ptr<ImageListModel> model;
};

void TestImageListModel::init()
{
    TestSupport::failOnUnexpectedWarnings();
    dir = std::make_unique<QTemporaryDir>();
    QDir().mkpath(dir->filePath(QStringLiteral("sub")));
    for (const char *name : {"a.png", "b.png", "sub/c.png", "sub/d.png", "sub/e.png"})
        TestSupport::makeImage(dir->filePath(QLatin1String(name)), 8, 8);
    files = std::make_unique<ImageFileList>(nullptr, TestSupport::listingWaitMs);
    model = std::make_unique<ImageListModel>(files.get());
    // A child of the model, so it goes with it. Attached before the first reload, it checks that
    // filling too, and a broken model contract fails the running test.
    new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, model.get());
    QVERIFY(files->open(dir->path(), QString()));
    model->reload();
}

void TestImageListModel::rowsSayWhatTheyShow()
{
    QCOMPARE(model->rowCount(), 5);
    // The row is asked of the file list, so the test does not depend on the sort order.
    const int row = files->rowOf(dir->filePath(QStringLiteral("sub/d.png")));
    QVERIFY(row >= 0);
    const QModelIndex index = model->index(row);
    QCOMPARE(index.data().toString(), QStringLiteral("sub/d.png"));
    QCOMPARE(index.data(Qt::ToolTipRole).toString(), QDir::toNativeSeparators(dir->filePath(QStringLiteral("sub/d.png"))));
    QVERIFY(!index.data(Qt::DecorationRole).isValid()); // no icon source: no decoration
    model->setLabel(ImageListModel::Label::FileName);
    model->reload();
    // The index is made anew after each reload, as a QModelIndex is not meant to outlive a change
    // of its model.
    QCOMPARE(model->index(row).data().toString(), QStringLiteral("d.png"));
    model->setLabel(ImageListModel::Label::None);
    model->reload();
    QCOMPARE(model->index(row).data().toString(), QString());
    QCOMPARE(model->index(row).data(Qt::ToolTipRole).toString(),
             QDir::toNativeSeparators(dir->filePath(QStringLiteral("sub/d.png"))));
    QVERIFY(!model->index(5).isValid());
}

// A file moved away and put back: its row goes and comes, and the rows the
// model announces are those of the file list.
void TestImageListModel::changesAreAnnounced()
{
    connect(files.get(), &ImageFileList::sig_changed, model.get(), &ImageListModel::apply);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(model.get(), &QAbstractItemModel::rowsInserted);
    const QString path = dir->filePath(QStringLiteral("sub/c.png"));
    // Taken before forget(), after which rowOf() gives -1 for this path.
    const int row = files->rowOf(path);
    files->forget(path);
    QCOMPARE(removed.count(), 1);
    // rowsRemoved carries parent, first and last; first and last both equal to the row mean that
    // one row went.
    QCOMPARE(removed.at(0).at(1).toInt(), row);
    QCOMPARE(removed.at(0).at(2).toInt(), row);
    QCOMPARE(model->rowCount(), 4);
    QCOMPARE(files->rowOf(path), -1);
    for (int i = 0; i < model->rowCount(); ++i)
        QVERIFY(model->index(i).data().toString() != QStringLiteral("sub/c.png"));

    QVERIFY(files->adopt(path));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), files->rowOf(path));
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(model->index(files->rowOf(path)).data().toString(), QStringLiteral("sub/c.png"));
}

// A change of many scattered rows (every other file deleted) is shown anew in
// one pass rather than announced run by run, each run moving every row after
// it; the rows are the file list's all the same.
void TestImageListModel::scatteredChangeShownAnew()
{
    const QString many = dir->filePath(QStringLiteral("many"));
    QDir().mkpath(many);
    for (int i = 0; i < 200; ++i) {
        QFile file(many + QStringLiteral("/%1.png").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(files->open(many, QString()));
    model->reload();
    // Connected after the reload, and the spies made after it, so that only the deletions are
    // counted.
    connect(files.get(), &ImageFileList::sig_changed, model.get(), &ImageListModel::apply);
    QSignalSpy removed(model.get(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(model.get(), &QAbstractItemModel::modelReset);
    for (int i = 0; i < 200; i += 2)
        QVERIFY(QFile::remove(many + QStringLiteral("/%1.png").arg(i, 3, 10, QLatin1Char('0'))));
    // Nothing tells the list of the deletions; it has to notice them itself, which needs the event
    // loop that this wait runs.
    QTRY_COMPARE_WITH_TIMEOUT(model->rowCount(), 100, 5000);
    QCOMPARE(removed.count(), 0);
    QVERIFY(reset.count() >= 1);
    // The odd numbers remain: row 0 is 001.png, row 99 is 199.png. Padding to three digits makes
    // name order number order.
    for (int row = 0; row < 100; ++row)
        QCOMPARE(model->index(row).data().toString(), QStringLiteral("%1.png").arg(2 * row + 1, 3, 10, QLatin1Char('0')));
}

void TestImageListModel::iconsComeFromTheSource()
{
    QPixmap red(4, 4);
    red.fill(Qt::red);
    const QString withIcon = dir->filePath(QStringLiteral("b.png"));
    model->setIconSource([&](const QString &path) { return path == withIcon ? QIcon(red) : QIcon(); });
    QSignalSpy changed(model.get(), &QAbstractItemModel::dataChanged);
    const int row = files->rowOf(withIcon);
    model->iconChanged(row);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex().row(), row);
    QVERIFY(!qvariant_cast<QIcon>(model->index(row).data(Qt::DecorationRole)).isNull());
    // For any other path the source returns a null icon, which the model must give as no
    // decoration.
    QVERIFY(!model->index(row == 0 ? 1 : 0).data(Qt::DecorationRole).isValid());
    model->iconChanged(99); // no such row
    QCOMPARE(changed.count(), 1);
}

// QPixmap needs a GUI application, which this macro creates.
QTEST_MAIN(TestImageListModel)
#include "tst_imagelistmodel.moc"
