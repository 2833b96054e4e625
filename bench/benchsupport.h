#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

// What every benchmark case shares: timing, running the reference tools and
// printing a row of the results table.

extern QTextStream out;

// Median milliseconds of `runs` runs of `work`.
double medianMs(int runs, const std::function<void()> &work);

// Runs a tool to its end, its output discarded; true when it succeeded.
bool runTool(const QString &program, const QStringList &arguments,
             const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

void row(const QString &what, const QString &ours, const QString &theirs, const QString &ratio,
         const QString &target);
QString ms(double value);
QString ratio(double value);

// The picture cases: decoding the formats of today's cameras and phones,
// colour profiles, the quality of shrinking, and animation.
int makePictureFixtures(const QString &root);
int runPictureCases(const QString &root);
