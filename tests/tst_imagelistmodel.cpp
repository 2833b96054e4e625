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
    void iconsComeFromTheSource();

private:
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
    new QAbstractItemModelTester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest, model.get());
    QVERIFY(files->open(dir->path(), QString()));
    model->reload();
}

void TestImageListModel::rowsSayWhatTheyShow()
{
    QCOMPARE(model->rowCount(), 5);
    const int row = files->rowOf(dir->filePath(QStringLiteral("sub/d.png")));
    QVERIFY(row >= 0);
    const QModelIndex index = model->index(row);
    QCOMPARE(index.data().toString(), QStringLiteral("sub/d.png"));
    QCOMPARE(index.data(Qt::ToolTipRole).toString(), QDir::toNativeSeparators(dir->filePath(QStringLiteral("sub/d.png"))));
    QVERIFY(!index.data(Qt::DecorationRole).isValid()); // no icon source: no decoration
    model->setShowsNames(false);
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
    const int row = files->rowOf(path);
    files->forget(path);
    QCOMPARE(removed.count(), 1);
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
    QVERIFY(!model->index(row == 0 ? 1 : 0).data(Qt::DecorationRole).isValid());
    model->iconChanged(99); // no such row
    QCOMPARE(changed.count(), 1);
}

QTEST_MAIN(TestImageListModel)
#include "tst_imagelistmodel.moc"
