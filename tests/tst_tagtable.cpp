#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QTextBrowser>

#include "exifwriter.h"
#include "imagelist/tagtable.h"
#include "windowfixture.h"

// "Show All" of the picture info: every tag in a table that costs the rows
// in view whatever their number, its rows copied as a name and a value a
// line, and the window's own copy key left to the picture elsewhere.
class TestTagTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void manyTagsCopiedBySelection();
    void showAllListsTheFilesTags();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestTagTable::init()
{
    TestSupport::failOnUnexpectedWarnings();
    TestSupport::resetSettings();
    dir = std::make_unique<QTemporaryDir>();
}

// 160,000 tags (an XMP packet of that many properties is a real file's): the
// table holds them as they are, and the copy key gives the rows selected.
void TestTagTable::manyTagsCopiedBySelection()
{
    QList<QPair<QString, QString>> tags;
    for (int i = 0; i < 160000; ++i)
        tags.append({QStringLiteral("Xmp.test.p%1").arg(i), QStringLiteral("value %1").arg(i)});
    TagTableModel model;
    model.setTags(tags);
    TagTableView view;
    view.setModel(&model);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(model.rowCount(), 160000);
    QCOMPARE(model.index(159999, 1).data().toString(), QStringLiteral("value 159999"));
    view.selectionModel()->select(model.index(7, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Xmp.test.p2\tvalue 2\nXmp.test.p7\tvalue 7\n"));
}

// In the window: the facts stay in the text, the tags come in the table
// with "Show All", and the copy key there copies rows, not the picture.
void TestTagTable::showAllListsTheFilesTags()
{
    const QString path = dir->filePath(QStringLiteral("camera.jpg"));
    QVERIFY(writeJpegWithExif(path, {{"Exif.Image.Make", "Maker"}, {"Exif.Image.Model", "Model 7"}}));
    DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(&window);
    window.resize(1000, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.setImagePath(dir->path(), QString());
    QTest::keyClick(p.list, Qt::Key_I);
    auto *text = window.findChild<QTextBrowser *>(QStringLiteral("infoText"));
    auto *table = window.findChild<TagTableView *>(QStringLiteral("infoTags"));
    auto *showAll = window.findChild<QCheckBox *>(QStringLiteral("chkShowAll"));
    QVERIFY(text && table && showAll);
    QTRY_VERIFY2(text->toPlainText().contains(QStringLiteral("Maker Model 7")), qPrintable(text->toPlainText()));
    QVERIFY(!table->isVisible());
    showAll->setChecked(true);
    QVERIFY(table->isVisible());
    QStringList names;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        names.append(table->model()->index(row, 0).data().toString());
    QVERIFY2(names.contains(QStringLiteral("Exif.Image.Make")), qPrintable(names.join(QLatin1Char(','))));
    QVERIFY(!text->toPlainText().contains(QStringLiteral("Exif.Image.Make")));
    const int make = int(names.indexOf(QStringLiteral("Exif.Image.Make")));
    table->setFocus();
    table->selectionModel()->select(table->model()->index(make, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Exif.Image.Make\tMaker\n"));
    showAll->setChecked(false);
    QVERIFY(!table->isVisible());
}

QTEST_MAIN(TestTagTable)
#include "tst_tagtable.moc"
