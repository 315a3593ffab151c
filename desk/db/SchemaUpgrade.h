#pragma once
// The schema version of a desk database (PRAGMA user_version) and the steps that bring an older one up
// to date. A home made by an earlier version of the desk opens, is upgraded once at start-up in one
// transaction, and keeps every row; a database made by a newer version is refused.
//
// Adding a table or column later: append a step to the list in SchemaUpgrade.cpp with the next number.
// A step runs inside the upgrade's transaction and must leave every existing row in place.

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <vector>

namespace schema {

struct UpgradeStep {
    int version; // the user_version the database has after this step
    QString what;
    std::function<bool(QSqlDatabase& db, QString* error)> run;
};

// The numbered steps, in order; the last one's number is the current version.
const std::vector<UpgradeStep>& upgradeSteps();
int currentVersion();

struct UpgradeResult {
    bool ok = false;
    int from = 0;  // the version the file had
    int to = 0;    // the version it has now
    QString error; // why it failed
};

// Creates missing tables and runs every step above the file's version, all in one transaction, then
// sets the version. Refuses a file whose version is above currentVersion() and changes nothing then.
UpgradeResult upgrade(QSqlDatabase& db);

} // namespace schema
