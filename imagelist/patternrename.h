#pragma once

#include <QDialog>
#include <QStringList>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

// Renaming several files at once by a pattern with a counter
// ("holiday-###": holiday-001.jpg, holiday-002.jpg, ... in list order; see
// patternName): every new name is shown before anything moves, and a
// pattern that would give a name that is refused (empty, holding a
// separator, taken in the file's folder or by another file of the lot)
// cannot be accepted.
class PatternRename : public QDialog
{
    Q_OBJECT

public:
    PatternRename(const QStringList &paths, QWidget *parent);

    // Each file's new name (in its own folder), in the order of the paths.
    const QStringList &newNames() const { return names; }

private:
    void preview();

    QStringList paths;
    QStringList names;
    QLineEdit *pattern = nullptr;
    QListWidget *shown = nullptr;
    QLabel *problem = nullptr;
    QDialogButtonBox *buttons = nullptr;
};
