#pragma once
// The part of a sign-in that depends only on the card and its moment: the classification against the
// time settings with the overtime files of that day (and the grace from the day before), and the row.
// The live sign-in runs it at the clock's now; the terminal's stored records run it at their own time.

#include "desk/board/SignInRecord.h"
#include "desk/signin/Classification.h"
#include "desk/signin/OvertimeFile.h"

#include <QDateTime>
#include <QString>

// Classifies a swipe of card at `at`: yesterday's overtime file (the day before at) is read only when
// the swipe is late by ATime; an overtime swipe is appended to the day's file. False with *error set
// when a file could not be read or written; nothing was appended then.
bool classifyAt(const OvertimeFile& overtime, const TimeSettings& times, const QString& card, const QDateTime& at,
                Classification* out, QString* error);

// The row of a swipe of card by the employee at `at`, classified as c, from the reader at clockAddress.
SignInRecord signInRow(const QString& card, const QString& name, const QString& dept, const QDateTime& at,
                       const Classification& c, const QString& clockAddress);
