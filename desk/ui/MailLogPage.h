#pragma once
// The e-mail log tab: its date range, the log grid, the body of the selected mail and the
// pane of formatted lines. The main window hosts it as a promoted page; its controls keep the names the
// window and the tests use.

#include "ui_MailLogPage.h"

#include <QWidget>

class MailLogPage : public QWidget, public Ui::MailLogPage {
    Q_OBJECT
public:
    explicit MailLogPage(QWidget* parent = nullptr);

    // Once the grid shows its dataset: the detail memo follows the grid's current row.
    void followDetail();
    // The pane: one formatted line per attempt.
    void addLogLine(const QString& line);
    void clearLog();

public slots:
    void DBGrid3DblClick();
};
