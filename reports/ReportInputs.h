#pragma once
// What the reports read from the main window's datasets: the receiver rows (MH_EMail) and the trip rows
// the trip view holds (MH_Evection).

#include "reports/ReportComposer.h"

#include <vector>

class Dataset;

namespace reports {

// Row 0-based of the receivers dataset, without moving its cursor. Values as stored (the pipeline trims).
Receiver receiverAt(const Dataset& receivers, int row);

// Every row the trip dataset holds, in its order. A row whose Start_Date or End_Date is empty or no
// date-time is kept with datesReadable false, so it still hides later rows of the same name.
std::vector<TripRow> tripRows(const Dataset& trips);

// Today at the time of day of the on-duty time: the moment a trip must cover to excuse an absence.
inline QDateTime onDutyMoment(const QDate& today, const QTime& onDutyTime) {
    return QDateTime(today, QTime(onDutyTime.hour(), onDutyTime.minute(), onDutyTime.second()));
}

} // namespace reports
