#pragma once

// Shared by the window tests: fixture PDFs, the window's states reached the
// way a user reaches them, and what a test can see of a region.

#include "pdf_writer.h"
#include "ui/app_window.h"
#include "ui/drop_zone.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace orvessa::uitest {

enum class State { Idle, Scanning, NothingFound, Findings, ScanFailed, Cleaning, Cleaned, CleanFailed };

QString state_name(State s);
const std::vector<State> &all_states();

// 12 findings on 3 pages.
QString write_report(const testing::TempDir &dir, const std::string &name = "report.pdf");
// Text only, nothing corrupt.
QString write_clean(const testing::TempDir &dir, const std::string &name = "clean.pdf");
// Not a PDF at all.
QString write_broken(const testing::TempDir &dir, const std::string &name = "broken.pdf");

// Drives app into s through the workflows: drop, picker, clean button.
// A check fails, as QTest::currentTestFailed() then tells, when it did not
// get there.
void enter(App &app, State s, const testing::TempDir &dir);

// Waits until every worker has handed back and its result was taken.
void settle();

// In its parent's layout, or one nested in it, and not hidden.
bool placed(const QWidget *w);

// Everything the window shows and holds, except the status line.
QStringList snapshot(const App &app);

// Every character of every page of path as MuPDF extracts it, or the
// error in angle brackets.
QString document_text(const std::string &path);

Findings synthetic_findings(int count);

// A plan for count findings of which the first repairable ones read as
// "•" from the symbol table and the rest print with no known text.
RepairPlan synthetic_plan(int count, int repairable);

} // namespace orvessa::uitest

Q_DECLARE_METATYPE(orvessa::uitest::State)
