/*
 * Reads receiver and business-trip rows out of datasets into the plain structs the composer takes,
 * finding each column by field name.
 */
#include "reports/ReportInputs.h"

#include "desk/db/Dataset.h"
#include "desk/db/Sql.h"

namespace reports {

namespace {
QString textAt(const Dataset& ds, int row, int column) {
    // A missing field (index -1) and a NULL value both read as an empty string.
    if (column < 0) return {};
    const QVariant v = ds.value(row, column);
    return v.isNull() ? QString() : v.toString();
}
} // namespace

Receiver receiverAt(const Dataset& receivers, int row) {
    Receiver r;
    // A row outside the dataset yields an empty Receiver.
    if (row < 0 || row >= receivers.recordCount()) return r;
    r.Empl_Name = textAt(receivers, row, receivers.fieldIndex(QStringLiteral("Empl_Name")));
    r.Dept_Name = textAt(receivers, row, receivers.fieldIndex(QStringLiteral("Dept_Name")));
    r.EMail = textAt(receivers, row, receivers.fieldIndex(QStringLiteral("EMail")));
    r.Mobile = textAt(receivers, row, receivers.fieldIndex(QStringLiteral("Mobile")));
    return r;
}

std::vector<TripRow> tripRows(const Dataset& trips) {
    std::vector<TripRow> rows;
    const int name = trips.fieldIndex(QStringLiteral("Empl_Name"));
    const int start = trips.fieldIndex(QStringLiteral("Start_Date"));
    const int end = trips.fieldIndex(QStringLiteral("End_Date"));
    rows.reserve(size_t(trips.recordCount()));
    for (int row = 0; row < trips.recordCount(); ++row) {
        TripRow t;
        t.Empl_Name = textAt(trips, row, name);
        t.Start_Date = sql::parseStored(textAt(trips, row, start));
        t.End_Date = sql::parseStored(textAt(trips, row, end));
        // Either date failing to parse marks the row unreadable, so it can never excuse an
        // absence. Rows stay in dataset order, which decides the first trip row per name.
        t.datesReadable = t.Start_Date.isValid() && t.End_Date.isValid();
        rows.push_back(std::move(t));
    }
    return rows;
}

} // namespace reports
