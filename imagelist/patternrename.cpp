#include "imagelist/patternrename.h"

#include "files/imagefiles.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

PatternRename::PatternRename(const QStringList &files, QWidget *parent)
    : QDialog(parent)
    , paths(files)
    , pattern(new QLineEdit(this))
    , shown(new QListWidget(this))
    , problem(new QLabel(this))
    , buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QCoreApplication::translate("DlgImageList", "Rename"));
    pattern->setObjectName(QStringLiteral("renamePattern"));
    shown->setObjectName(QStringLiteral("renamePreview"));
    problem->setObjectName(QStringLiteral("renameProblem"));
    problem->setWordWrap(true);
    pattern->setText(QStringLiteral("%1-###").arg(QFileInfo(paths.value(0)).dir().dirName()));
    connect(pattern, &QLineEdit::textChanged, this, &PatternRename::preview);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("New names (# is a counter, ### counts 001, 002, ...):"), this));
    layout->addWidget(pattern);
    layout->addWidget(shown);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    resize(560, 420);
    preview();
}

void PatternRename::preview()
{
    names.clear();
    shown->clear();
    QString refused;
    // Two files of the lot may not get one name, nor one that a file has
    // now (one of the lot too: the renames go one by one, never over a file).
    QSet<QString> given;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QFileInfo file(paths.at(i));
        const QString name = patternName(file.fileName(), pattern->text(), int(i + 1), int(paths.size()));
        names.append(name);
        const QString target = pathIn(file.path(), name);
        QString why = fileNameProblem(name);
        if (why.isEmpty() && target != paths.at(i) && (given.contains(target) || QFileInfo::exists(target)))
            why = QCoreApplication::translate("DlgImageList", "a file of that name exists");
        given.insert(target);
        shown->addItem(QStringLiteral("%1  →  %2").arg(file.fileName(), name));
        if (!why.isEmpty() && refused.isEmpty())
            refused = QCoreApplication::translate("DlgImageList", "%1 was not renamed: %2.").arg(name, why);
    }
    problem->setText(refused);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(refused.isEmpty());
}
