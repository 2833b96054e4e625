#include <QClipboard>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QImageReader>
#include <QListWidget>
#include <QRadioButton>
#include <QInputDialog>
#include <QTimer>
#include <QLabel>
#include <QMimeData>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTest>

#include "imagelist/imagelistmodel.h"
#include "imagelist/pinnedfolders.h"
#include "windowfixture.h"


// Acting on the shown file: the trash and the clipboard.
class TestFileActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void copyGivesPixelsAndFile();
    void deleteTrashesAndCtrlZPutsBack();
    void putBackNeverTakesATakenPath();
    void withoutTrashTheFileStays();
    void deleteTrashesTheSelection();
    void selectAllFromAnywhere();
    void renameNeverReplaces_data();
    void renameNeverReplaces();
    void editedNameKeepsItsKeys();
    void renameUndone();
    void severalRenamedByPattern();
    void movedAndCopiedToAFolderAndBack();
    void turnedAndSavedAndBack();
    void turnRefusedWhereTheOriginalCannotBeKept();
    void pinnedFolderKeys();

private:
    std::unique_ptr<DlgImageList> openWindow(const QString &current);
    // Answers the next folder dialog with `folder`, numbering taken names
    // or skipping them.
    void chooseFolder(const QString &folder, bool skipTaken);
    // Presses F2 and types `typed` into the editor or dialog it opens,
    // noting what it offered and had selected.
    // True when the name was edited in place.
    bool typeNewName(WindowParts &p, const QString &typed, bool accept, QString *offered, QString *selected);
    // The window active again once a dialog has closed, as a window
    // manager makes it: the keys of its actions reach an active window only.
    static bool reactivated(QWidget *w)
    {
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w);
    }
    // The path the status line names (its text may be cut to its width).
    QString statusPath(DlgImageList *w) const;
    QString noticeText(DlgImageList *w) const;
    // A 64 x 48 JPEG at `path`; its bytes, empty when it cannot be written.
    static QByteArray writeJpeg(const QString &path);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QTemporaryDir> dataHome;
};

void TestFileActions::init()
{
    TestSupport::failOnUnexpectedWarnings();
    TestSupport::resetSettings();
    dir = std::make_unique<QTemporaryDir>();
    TestSupport::makeImages(dir->path(), {"1.png", "2.png", "3.png"});
    // Each test has a home trash of its own.
    dataHome = std::make_unique<QTemporaryDir>();
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome->path()));
}

QByteArray TestFileActions::writeJpeg(const QString &path)
{
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkYellow);
    return picture.save(path, "JPEG", 90) ? TestSupport::fileBytes(path) : QByteArray();
}

QString TestFileActions::statusPath(DlgImageList *w) const
{
    const auto *status = w->findChild<QLabel *>(QStringLiteral("lblStatus"));
    return status ? status->toolTip() : QString();
}

QString TestFileActions::noticeText(DlgImageList *w) const
{
    const auto *notice = w->findChild<QLabel *>(QStringLiteral("lblNotice"));
    return notice && notice->isVisibleTo(w) ? notice->text() : QString();
}

std::unique_ptr<DlgImageList> TestFileActions::openWindow(const QString &current)
{
    auto w = std::make_unique<DlgImageList>(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    w->setImagePath(dir->path(), dir->filePath(current));
    // Keys of the window's actions reach an active window only.
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get()))
        return nullptr;
    return w;
}

// Ctrl+C gives the picture's pixels and the file, as file managers paste it.
void TestFileActions::copyGivesPixelsAndFile()
{
    auto w = openWindow(QStringLiteral("3.png"));
    QVERIFY(w);
    WindowParts p(w.get());
    const int decodes = guiThreadDecodes();
    QTest::keyClick(p.cmbZoom, Qt::Key_C, Qt::ControlModifier);
    const QMimeData *data = QApplication::clipboard()->mimeData();
    QVERIFY(data);
    QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(dir->filePath(QStringLiteral("3.png")))});
    QVERIFY(data->hasFormat(QStringLiteral("text/uri-list")));
    // The pixels join the file once they are decoded, off the GUI thread.
    QTRY_VERIFY(QApplication::clipboard()->mimeData()->hasImage());
    data = QApplication::clipboard()->mimeData();
    QCOMPARE(data->urls(), QList<QUrl>{QUrl::fromLocalFile(dir->filePath(QStringLiteral("3.png")))});
    QCOMPARE(qvariant_cast<QImage>(data->imageData()).size(), QSize(40, 30));
    QCOMPARE(guiThreadDecodes(), decodes);
}

// Delete, from the list, moves the current file to the trash: its row goes
// and the next picture is shown. Ctrl+Z puts it back byte for byte, listed
// and shown again.
void TestFileActions::deleteTrashesAndCtrlZPutsBack()
{
    auto w = openWindow(QStringLiteral("2.png"));
    QVERIFY(w);
    WindowParts p(w.get());
    const QString path = dir->filePath(QStringLiteral("2.png"));
    const QByteArray bytes = TestSupport::fileBytes(path);
    QVERIFY(!bytes.isEmpty());

    QTest::keyClick(p.list, Qt::Key_Delete);
    QVERIFY(!QFile::exists(path));
    const QString trashed = dataHome->filePath(QStringLiteral("Trash/files/2.png"));
    QCOMPARE(TestSupport::fileBytes(trashed), bytes);
    QCOMPARE(w->imageFiles(), (QStringList{dir->filePath(QStringLiteral("1.png")), dir->filePath(QStringLiteral("3.png"))}));
    QCOMPARE(p.rows(), 2);
    QCOMPARE(p.currentName(), QStringLiteral("3.png"));
    QTRY_COMPARE(statusPath(w.get()), QStringLiteral("3.png"));
    // The key held down trashes nothing more.
    qt_sendShortcutOverrideEvent(p.list, 0, Qt::Key_Delete, Qt::NoModifier, QString(), true);
    QVERIFY(QFile::exists(dir->filePath(QStringLiteral("3.png"))));

    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TestSupport::fileBytes(path), bytes);
    QVERIFY(!QFile::exists(trashed));
    QCOMPARE(p.rows(), 3);
    QCOMPARE(p.currentName(), QStringLiteral("2.png"));
    QTRY_COMPARE(statusPath(w.get()), QStringLiteral("2.png"));
    QVERIFY(noticeText(w.get()).isEmpty());

    // Redone, and undone again.
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(TestSupport::fileBytes(trashed), bytes);
    QCOMPARE(p.rows(), 2);
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TestSupport::fileBytes(path), bytes);
    QCOMPARE(p.rows(), 3);
}

// A file that took the path meanwhile stays; the trashed one stays in the
// trash, which a notice says; the next press reaches the file before it.
void TestFileActions::putBackNeverTakesATakenPath()
{
    auto w = openWindow(QStringLiteral("2.png"));
    QVERIFY(w);
    WindowParts p(w.get());
    QTest::keyClick(p.list, Qt::Key_Delete); // 2.png
    QTest::keyClick(p.list, Qt::Key_Delete); // 3.png
    QCOMPARE(p.rows(), 1);
    TestSupport::makeImage(dir->filePath(QStringLiteral("3.png")), 10, 10);
    const QByteArray taker = TestSupport::fileBytes(dir->filePath(QStringLiteral("3.png")));

    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(TestSupport::fileBytes(dir->filePath(QStringLiteral("3.png"))), taker);
    QVERIFY(QFile::exists(dataHome->filePath(QStringLiteral("Trash/files/3.png"))));
    QVERIFY2(noticeText(w.get()).contains(QLatin1String("3.png was not put back")), qPrintable(noticeText(w.get())));

    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(QFile::exists(dir->filePath(QStringLiteral("2.png"))));
    QCOMPARE(p.currentName(), QStringLiteral("2.png"));
}

// Where there is no trash, the file, its row and the picture stay, and a
// notice says why.
void TestFileActions::withoutTrashTheFileStays()
{
    const QString blocked = dataHome->filePath(QStringLiteral("not-a-folder"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocked + QStringLiteral("/data")));

    auto w = openWindow(QStringLiteral("2.png"));
    QVERIFY(w);
    WindowParts p(w.get());
    QTest::keyClick(p.list, Qt::Key_Delete);
    QVERIFY(QFile::exists(dir->filePath(QStringLiteral("2.png"))));
    QCOMPARE(p.rows(), 3);
    QCOMPARE(p.currentName(), QStringLiteral("2.png"));
    QVERIFY2(noticeText(w.get()).contains(QLatin1String("was not moved to the trash")), qPrintable(noticeText(w.get())));
}

// With several rows selected, Delete moves every one of them to the trash,
// in one change of the list; Ctrl+Z brings them back one per press.
void TestFileActions::deleteTrashesTheSelection()
{
    auto w = openWindow(QStringLiteral("1.png"));
    QVERIFY(w);
    WindowParts p(w.get());
    QSignalSpy changes(&w->imageFileList(), &ImageFileList::sig_changed);
    p.list->selectionModel()->select(p.index(2), QItemSelectionModel::Select);
    QTest::keyClick(p.list, Qt::Key_Delete);
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("1.png"))));
    QVERIFY(QFile::exists(dir->filePath(QStringLiteral("2.png"))));
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("3.png"))));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(w->imageFiles(), QStringList{dir->filePath(QStringLiteral("2.png"))});
    QCOMPARE(p.currentName(), QStringLiteral("2.png"));
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(QFile::exists(dir->filePath(QStringLiteral("3.png"))));
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(QFile::exists(dir->filePath(QStringLiteral("1.png"))));
    QCOMPARE(p.rows(), 3);
}

// Ctrl+A selects every row wherever the focus is; the view keeps the
// current picture.
void TestFileActions::selectAllFromAnywhere()
{
    auto w = openWindow(QStringLiteral("2.png"));
    QVERIFY(w);
    WindowParts p(w.get());
    QTest::keyClick(p.cmbZoom, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(p.list->selectionModel()->selectedIndexes().size(), 3);
    QCOMPARE(p.currentName(), QStringLiteral("2.png"));
    const auto *status = w->findChild<QLabel *>(QStringLiteral("lblStatus"));
    QTRY_VERIFY2(status->text().contains(QStringLiteral("3 selected")), qPrintable(status->text()));
}

void TestFileActions::renameNeverReplaces_data()
{
    QTest::addColumn<int>("listMode");
    QTest::addColumn<QString>("typed"); // empty with `accept` false: cancelled
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("named"); // the file afterwards
    QTest::addColumn<QString>("notice");
    QTest::newRow("a new name keeps the suffix") << 0 << "holiday" << true << "holiday.png" << "";
    QTest::newRow("the same under icons alone, by a dialog") << 1 << "holiday" << true << "holiday.png" << "";
    QTest::newRow("the same under icons and names") << 2 << "holiday" << true << "holiday.png" << "";
    QTest::newRow("a suffix typed is taken") << 0 << "holiday.jpeg" << true << "holiday.jpeg" << "";
    QTest::newRow("a name that is taken") << 0 << "3" << true << "2.png" << "a file of that name exists";
    QTest::newRow("an empty name") << 0 << "  " << true << "2.png" << "the name is empty";
    QTest::newRow("a separator") << 0 << "sub/x" << true << "2.png" << "a name cannot hold a folder separator";
    QTest::newRow("cancelled") << 0 << "other" << false << "2.png" << "";
    QTest::newRow("cancelled under icons alone") << 1 << "other" << false << "2.png" << "";
}

bool TestFileActions::typeNewName(WindowParts &p, const QString &typed, bool accept, QString *offered, QString *selected)
{
    // Under icons alone a dialog asks (looked for until it has shown);
    // otherwise the name is edited in place.
    auto *answer = new QTimer(this);
    connect(answer, &QTimer::timeout, this, [=] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        answer->stop();
        answer->deleteLater();
        *offered = dialog->textValue();
        *selected = dialog->findChild<QLineEdit *>()->selectedText();
        dialog->setTextValue(typed);
        if (accept)
            dialog->accept();
        else
            dialog->reject();
    });
    answer->start(10);
    QTest::keyClick(p.list, Qt::Key_F2);
    auto *editor = p.list->viewport()->findChild<QLineEdit *>();
    if (!editor || !editor->isVisible())
        return false;
    answer->stop();
    answer->deleteLater();
    *offered = editor->text();
    *selected = editor->selectedText();
    editor->setText(typed);
    QTest::keyClick(editor, accept ? Qt::Key_Return : Qt::Key_Escape);
    return true;
}

// F2 renames the shown file in its folder, in place in the list (by a
// dialog under icons alone), its name without the suffix selected; its row
// takes the new name and stays current. A name refused says why, and
// nothing changes; no file is ever replaced. Escape leaves the name, and
// the window, as they were.
void TestFileActions::renameNeverReplaces()
{
    QFETCH(int, listMode);
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QString, named);
    QFETCH(QString, notice);
    auto w = openWindow(QStringLiteral("2.png"));
    QVERIFY(w);
    WindowParts p(w.get());
    p.cmbList->setCurrentIndex(listMode);
    const QByteArray bytes = TestSupport::fileBytes(dir->filePath(QStringLiteral("2.png")));
    const QByteArray other = TestSupport::fileBytes(dir->filePath(QStringLiteral("3.png")));
    QString offered;
    QString selected;
    QCOMPARE(typeNewName(p, typed, accept, &offered, &selected), listMode != 1);
    QCOMPARE(offered, QStringLiteral("2.png"));
    QCOMPARE(selected, QStringLiteral("2"));
    // A name typed in place is taken once its editor has closed.
    QTRY_COMPARE(p.currentName(), named);
    QCOMPARE(TestSupport::fileBytes(dir->filePath(named)), bytes);
    QCOMPARE(TestSupport::fileBytes(dir->filePath(QStringLiteral("3.png"))), other);
    QCOMPARE(p.rows(), 3);
    QCOMPARE(w->imageFiles().count(dir->filePath(named)), 1);
    QVERIFY(w->isVisible());
    if (notice.isEmpty())
        QVERIFY(noticeText(w.get()).isEmpty());
    else
        QTRY_VERIFY2(noticeText(w.get()).contains(notice), qPrintable(noticeText(w.get())));
    // The list as the watcher sees it a moment later: the same.
    QTest::qWait(400);
    QCOMPARE(p.rows(), 3);
    QCOMPARE(p.currentName(), named);
}

// Keys the window acts on by itself do not act while a name is edited, nor
// does the row's icon arriving throw away what was typed.
void TestFileActions::editedNameKeepsItsKeys()
{
    auto w = openWindow(QStringLiteral("2.png"));
    QVERIFY(w);
    WindowParts p(w.get());
    QTest::keyClick(p.list, Qt::Key_F2);
    auto *editor = p.list->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor && editor->isVisible());
    for (const Qt::Key key : {Qt::Key_Delete, Qt::Key_Home, Qt::Key_End, Qt::Key_Space, Qt::Key_M, Qt::Key_Backspace})
        QTest::keyClick(editor, key);
    QCOMPARE(p.rows(), 3);
    QVERIFY(QFile::exists(dir->filePath(QStringLiteral("2.png"))));
    QCOMPARE(p.currentName(), QStringLiteral("2.png"));
    // The row's icon arriving meanwhile leaves what was typed.
    editor->setText(QStringLiteral("typed"));
    qobject_cast<ImageListModel *>(p.list->model())->iconChanged(p.list->currentIndex().row());
    QCOMPARE(editor->text(), QStringLiteral("typed"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(w->isVisible());
    QCOMPARE(w->imageFiles().size(), 3);
}

void TestFileActions::chooseFolder(const QString &folder, bool skipTaken)
{
    // Looked for until the dialog is there, so that events handled before
    // the key is pressed leave it waiting for nobody.
    auto *answer = new QTimer(this);
    connect(answer, &QTimer::timeout, this, [answer, folder, skipTaken] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *folders = dialog ? dialog->findChild<QListWidget *>(QStringLiteral("folderList")) : nullptr;
        if (!folders)
            return;
        answer->deleteLater();
        answer->stop();
        // As "Other Folder..." adds it.
        auto *item = new QListWidgetItem(folder, folders);
        item->setData(Qt::UserRole, folder);
        folders->setCurrentItem(item);
        dialog->findChild<QRadioButton *>(skipTaken ? QStringLiteral("skipTaken") : QStringLiteral("numberTaken"))
            ->setChecked(true);
        dialog->accept();
    });
    answer->start(10);
}

// Ctrl+Z gives a renamed file its name back, and its row with it.
void TestFileActions::renameUndone()
{
    auto w = openWindow(QStringLiteral("2.png"));
    QVERIFY(w);
    WindowParts p(w.get());
    QString offered;
    QString selected;
    typeNewName(p, QStringLiteral("holiday"), true, &offered, &selected);
    QTRY_COMPARE(p.currentName(), QStringLiteral("holiday.png"));
    QVERIFY(reactivated(w.get()));
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY2(QFile::exists(dir->filePath(QStringLiteral("2.png"))), qPrintable(noticeText(w.get())));
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("holiday.png"))));
    QTRY_COMPARE(p.currentName(), QStringLiteral("2.png"));
    QCOMPARE(p.rows(), 3);
    QTRY_VERIFY(TestSupport::findAction(w.get(), QStringLiteral("Redo"))->isEnabled());
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(p.currentName(), QStringLiteral("holiday.png"));
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("2.png"))));
    QCOMPARE(p.rows(), 3);
}

// F2 with several files selected renames them by a pattern, the new names
// shown first; a pattern that would take a file's name cannot be accepted.
// Ctrl+Z gives them their names back.
void TestFileActions::severalRenamedByPattern()
{
    QFile taken(dir->filePath(QStringLiteral("x-2.png")));
    QVERIFY(taken.open(QIODevice::WriteOnly) && taken.write("taken") == 5);
    taken.close();
    auto w = openWindow(QStringLiteral("1.png"));
    QVERIFY(w);
    WindowParts p(w.get());
    QTRY_COMPARE(p.rows(), 4);
    const QStringList before = w->imageFiles();
    p.list->selectAll();
    const auto answer = [this](const QString &pattern, bool *acceptable, QStringList *preview) {
        QTimer::singleShot(0, this, [=] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            auto *edit = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("renamePattern")) : nullptr;
            if (!edit)
                return;
            edit->setText(pattern);
            const auto *list = dialog->findChild<QListWidget *>(QStringLiteral("renamePreview"));
            for (int row = 0; row < list->count(); ++row)
                preview->append(list->item(row)->text());
            *acceptable = dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled();
            if (*acceptable)
                dialog->accept();
            else
                dialog->reject();
        });
    };
    bool acceptable = true;
    QStringList preview;
    answer(QStringLiteral("x"), &acceptable, &preview);
    QTest::keyClick(p.list, Qt::Key_F2);
    QVERIFY(!acceptable); // x-2.png is there
    QCOMPARE(preview.size(), 4);
    QCOMPARE(w->imageFiles(), before);

    QVERIFY(reactivated(w.get()));
    preview.clear();
    answer(QStringLiteral("trip-##"), &acceptable, &preview);
    QTest::keyClick(p.list, Qt::Key_F2);
    QVERIFY(acceptable);
    QCOMPARE(preview.constFirst(), QStringLiteral("1.png  →  trip-01.png"));
    QTRY_VERIFY(QFile::exists(dir->filePath(QStringLiteral("trip-04.png"))));
    QCOMPARE(TestSupport::fileBytes(dir->filePath(QStringLiteral("trip-04.png"))), QByteArray("taken"));
    for (const char *gone : {"1.png", "2.png", "3.png", "x-2.png"})
        QVERIFY(!QFile::exists(dir->filePath(QLatin1String(gone))));
    QTRY_COMPARE(p.rows(), 4);
    QTRY_VERIFY2(w->imageFiles().count(dir->filePath(QStringLiteral("trip-01.png"))) == 1,
                 qPrintable(w->imageFiles().join(',')));

    QVERIFY(reactivated(w.get()));
    QTRY_VERIFY(TestSupport::findAction(w.get(), QStringLiteral("Undo"))->isEnabled());
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(QFile::exists(dir->filePath(QStringLiteral("x-2.png"))));
    QTRY_COMPARE(w->imageFiles(), before);
}

// M moves the files selected to the folder chosen, a taken name numbered;
// their rows go. Ctrl+Z brings them back to their own paths. Shift+M copies,
// a taken name skipped; Ctrl+Z removes the copy, but never one changed
// since.
void TestFileActions::movedAndCopiedToAFolderAndBack()
{
    QTemporaryDir elsewhere;
    const QString theirs = elsewhere.filePath(QStringLiteral("3.png"));
    QFile there(theirs);
    QVERIFY(there.open(QIODevice::WriteOnly) && there.write("theirs") == 6);
    there.close();
    const QByteArray two = TestSupport::fileBytes(dir->filePath(QStringLiteral("2.png")));
    const QByteArray three = TestSupport::fileBytes(dir->filePath(QStringLiteral("3.png")));
    auto w = openWindow(QStringLiteral("2.png"));
    QVERIFY(w);
    WindowParts p(w.get());
    p.list->selectionModel()->select(p.index(2), QItemSelectionModel::Select);

    chooseFolder(elsewhere.path(), false);
    QTest::keyClick(p.list, Qt::Key_M);
    QTRY_COMPARE(p.rows(), 1);
    QVERIFY(reactivated(w.get()));
    QCOMPARE(TestSupport::fileBytes(elsewhere.filePath(QStringLiteral("2.png"))), two);
    QCOMPARE(TestSupport::fileBytes(elsewhere.filePath(QStringLiteral("3 (2).png"))), three);
    QCOMPARE(TestSupport::fileBytes(theirs), QByteArray("theirs"));
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("2.png"))));

    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(TestSupport::fileBytes(dir->filePath(QStringLiteral("3.png"))), three);
    QCOMPARE(TestSupport::fileBytes(dir->filePath(QStringLiteral("2.png"))), two);
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{"3.png"});
    QTRY_COMPARE_WITH_TIMEOUT(p.rows(), 3, 10000);
    // Redone to the same names, and undone again.
    QTRY_VERIFY(TestSupport::findAction(w.get(), QStringLiteral("Redo"))->isEnabled());
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(TestSupport::fileBytes(elsewhere.filePath(QStringLiteral("3 (2).png"))), three);
    QCOMPARE(TestSupport::fileBytes(elsewhere.filePath(QStringLiteral("2.png"))), two);
    QTRY_COMPARE(p.rows(), 1);
    QTRY_VERIFY(TestSupport::findAction(w.get(), QStringLiteral("Undo"))->isEnabled());
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(TestSupport::fileBytes(dir->filePath(QStringLiteral("3.png"))), three);
    QTRY_COMPARE_WITH_TIMEOUT(p.rows(), 3, 10000);
    QTRY_VERIFY(TestSupport::findAction(w.get(), QStringLiteral("Undo"))->isEnabled() == false);

    // Copied: the taken name skipped, which a notice says.
    p.list->selectionModel()->select(p.index(1), QItemSelectionModel::Select);
    p.list->selectionModel()->select(p.index(2), QItemSelectionModel::Select);
    chooseFolder(elsewhere.path(), true);
    QTest::keyClick(p.list, Qt::Key_M, Qt::ShiftModifier);
    QTRY_COMPARE(TestSupport::fileBytes(elsewhere.filePath(QStringLiteral("2.png"))), two);
    QVERIFY(reactivated(w.get()));
    QTRY_VERIFY2(noticeText(w.get()).contains(QStringLiteral("skipped")), qPrintable(noticeText(w.get())));
    QCOMPARE(TestSupport::fileBytes(theirs), QByteArray("theirs"));
    QCOMPARE(TestSupport::fileBytes(dir->filePath(QStringLiteral("2.png"))), two);
    QCOMPARE(p.rows(), 3);
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY(!QFile::exists(elsewhere.filePath(QStringLiteral("2.png"))));
    QCOMPARE(TestSupport::fileBytes(dir->filePath(QStringLiteral("2.png"))), two);

    // A copy changed since its copying stays.
    // The undo has ended: another action may start.
    QTRY_VERIFY(TestSupport::findAction(w.get(), QStringLiteral("Copy to Folder..."))->isEnabled());
    chooseFolder(elsewhere.path(), true);
    QTest::keyClick(p.list, Qt::Key_M, Qt::ShiftModifier);
    QTRY_VERIFY2(QFile::exists(elsewhere.filePath(QStringLiteral("2.png"))), qPrintable(noticeText(w.get())));
    QTRY_VERIFY(w->findChild<QProgressDialog *>() == nullptr);
    QVERIFY(reactivated(w.get()));
    QFile changed(elsewhere.filePath(QStringLiteral("2.png")));
    QVERIFY(changed.open(QIODevice::Append) && changed.write("edited") == 6);
    changed.close();
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QTRY_VERIFY2(noticeText(w.get()).contains(QStringLiteral("changed since")), qPrintable(noticeText(w.get())));
    QVERIFY(QFile::exists(elsewhere.filePath(QStringLiteral("2.png"))));
}

// Ctrl+R turns the shown JPEG and saves it; the view shows it turned. Ctrl+Z
// gives the file its very bytes back, Ctrl+Shift+Z turns it again.
void TestFileActions::turnedAndSavedAndBack()
{
    const QString path = dir->filePath(QStringLiteral("4.jpg"));
    const QByteArray original = writeJpeg(path);
    QVERIFY(!original.isEmpty());
    auto w = openWindow(QStringLiteral("4.jpg"));
    QVERIFY(w);
    WindowParts p(w.get());
    const auto *status = w->findChild<QLabel *>(QStringLiteral("lblStatus"));
    QTRY_VERIFY2(status->text().contains(QStringLiteral("64 × 48")), qPrintable(status->text()));

    QTest::keyClick(p.list, Qt::Key_R, Qt::ControlModifier);
    QTRY_COMPARE(QImageReader(path).size(), QSize(48, 64));
    // The disk followed: the rewritten file drawn again.
    QTRY_VERIFY2_WITH_TIMEOUT(status->text().contains(QStringLiteral("48 × 64")), qPrintable(status->text()), 20000);
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 4);
    // The original is kept on the disk, in a folder of the user's cache
    // only the user may enter, while the turn may be taken back.
    const auto keptFiles = [] {
        QStringList kept;
        QDirIterator it(QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
                            + QStringLiteral("/tembrisk"),
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            kept.append(it.next());
        return kept;
    };
    QTRY_COMPARE(keptFiles().size(), 1);
    QCOMPARE(TestSupport::fileBytes(keptFiles().first()), original);
    QCOMPARE(QFileInfo(QFileInfo(keptFiles().first()).path()).permissions() & 0x0077, QFileDevice::Permissions());

    QTRY_VERIFY(TestSupport::findAction(w.get(), QStringLiteral("Undo"))->isEnabled());
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(TestSupport::fileBytes(path), original);
    QTRY_VERIFY(keptFiles().isEmpty()); // given back, no longer needed
    QTRY_VERIFY2_WITH_TIMEOUT(status->text().contains(QStringLiteral("64 × 48")), qPrintable(status->text()), 20000);
    QTRY_VERIFY(TestSupport::findAction(w.get(), QStringLiteral("Redo"))->isEnabled());
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(QImageReader(path).size(), QSize(48, 64));
    QVERIFY(noticeText(w.get()).isEmpty());
}

// Where the original cannot be kept for an undo (the user's cache cannot be
// written), the picture is not turned, and a notice says why.
void TestFileActions::turnRefusedWhereTheOriginalCannotBeKept()
{
    const QString path = dir->filePath(QStringLiteral("4.jpg"));
    const QByteArray original = writeJpeg(path);
    QVERIFY(!original.isEmpty());
    const QByteArray cacheHome = qgetenv("XDG_CACHE_HOME");
    const auto restore = qScopeGuard([&] { qputenv("XDG_CACHE_HOME", cacheHome); });
    const QString blocked = dataHome->filePath(QStringLiteral("not-a-folder"));
    QFile file(blocked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(blocked));
    auto w = openWindow(QStringLiteral("4.jpg"));
    QVERIFY(w);
    WindowParts p(w.get());
    QTest::keyClick(p.list, Qt::Key_R, Qt::ControlModifier);
    QTRY_VERIFY2(noticeText(w.get()).contains(QStringLiteral("could not be kept")), qPrintable(noticeText(w.get())));
    QCOMPARE(TestSupport::fileBytes(path), original);
    QVERIFY(!TestSupport::findAction(w.get(), QStringLiteral("Undo"))->isEnabled());
}

// Ctrl+2 moves the shown file to pinned folder 2 without a question,
// Ctrl+Shift+2 copies there, a taken name numbered; the menu lists the
// folders pinned and no others. Ctrl+Z takes the move back.
void TestFileActions::pinnedFolderKeys()
{
    QTemporaryDir pinned;
    auto w = openWindow(QStringLiteral("2.png"));
    QVERIFY(w);
    WindowParts p(w.get());
    const QByteArray two = TestSupport::fileBytes(dir->filePath(QStringLiteral("2.png")));
    PinnedFolders *pins = w->findChild<PinnedFolders *>();
    QVERIFY(pins);
    pins->setFolders({QString(), pinned.path()});
    QAction *second = TestSupport::findAction(w.get(), QStringLiteral("&2  ") + QDir::toNativeSeparators(pinned.path()));
    QVERIFY(second && second->isVisible());
    QVERIFY(!TestSupport::findAction(w.get(), QStringLiteral("&1  "))->isVisible());

    QTest::keyClick(p.list, Qt::Key_2, Qt::ControlModifier | Qt::ShiftModifier);
    QTRY_COMPARE(TestSupport::fileBytes(pinned.filePath(QStringLiteral("2.png"))), two);
    QVERIFY(QFile::exists(dir->filePath(QStringLiteral("2.png"))));
    QTRY_VERIFY(TestSupport::findAction(w.get(), QStringLiteral("Undo"))->isEnabled());
    QTest::keyClick(p.list, Qt::Key_2, Qt::ControlModifier);
    QTRY_COMPARE(TestSupport::fileBytes(pinned.filePath(QStringLiteral("2 (2).png"))), two);
    QTRY_COMPARE(p.rows(), 2);
    QVERIFY(!QFile::exists(dir->filePath(QStringLiteral("2.png"))));
    // Ctrl+1 pins nothing: nothing moves.
    QTest::keyClick(p.list, Qt::Key_1, Qt::ControlModifier);
    QTest::qWait(200);
    QCOMPARE(p.rows(), 2);

    QTRY_VERIFY(TestSupport::findAction(w.get(), QStringLiteral("Undo"))->isEnabled());
    QTest::keyClick(p.list, Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(TestSupport::fileBytes(dir->filePath(QStringLiteral("2.png"))), two);
    QVERIFY(!QFile::exists(pinned.filePath(QStringLiteral("2 (2).png"))));
}

QTEST_MAIN(TestFileActions)
#include "tst_fileactions.moc"
