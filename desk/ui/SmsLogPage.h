#pragma once
// The SMS log tab: its date range, the log grid, the text of the selected message and the
// pane of formatted lines. The main window hosts it as a promoted page; its controls keep the names the
// window and the tests use.

#include "ui_SmsLogPage.h"

#include <QWidget>

class SmsLogPage : public QWidget, public Ui::SmsLogPage {
    Q_OBJECT
public:
    explicit SmsLogPage(QWidget* parent = nullptr);

    // Once the grid shows its dataset: the detail memo follows the grid's current row.
    void followDetail();
    // The pane: one formatted line per attempt.
    void addLogLine(const QString& line);
    void clearLog();

public slots:
    void DBGrid6DblClick();
};
