#pragma once
// The main window's report pieces: the send-all run, the two deliveries and the scheduler.

#include "desk/ui/TfrmMain.h"
#include "reports/MailDelivery.h"
#include "reports/ReportRun.h"
#include "reports/ReportScheduler.h"
#include "reports/SmsDelivery.h"

#include <memory>

struct TfrmMain::ReportsState {
    std::unique_ptr<MailDelivery> mail;
    std::unique_ptr<reports::SmsDelivery> sms;
    std::unique_ptr<reports::ReportRun> run;
    std::unique_ptr<reports::ReportScheduler> scheduler;
};
