#pragma once
// What the main window owns besides its controls, in one place, so the window's header needs only the
// name. The order of the members is the order of construction; destruction runs backwards: the reading
// session goes first, the models before their datasets, the datasets before the connection.

#include "common/FileDialogs.h"
#include "desk/board/DayBoard.h"
#include "desk/board/EmployeeRoster.h"
#include "desk/db/Database.h"
#include "desk/db/Dataset.h"
#include "desk/db/DatasetModel.h"
#include "desk/reader/MainReader.h"
#include "desk/reader/TervoxLink.h"
#include "desk/settings/SettingsStore.h"
#include "desk/signin/DatasetSwipeStore.h"
#include "desk/signin/SignInService.h"
#include "desk/sound/NameCaller.h"
#include "desk/ui/DeskWindows.h"
#include "desk/ui/StatusPanels.h"
#include "desk/ui/TfrmMainReportsState.h"
#include "desk/views/RecordViews.h"

#include <QStringList>
#include <functional>
#include <memory>

struct TfrmMain::ReadingState {
    reader::TervoxLink link;
    std::unique_ptr<reader::MainReader> reader;
};

struct TfrmMain::Parts {
    // Stand-ins when the program entry gives none: no other windows, every file dialog cancelled.
    NoDeskWindows noWindows;
    ScriptedFileDialogs noFileDialogs;

    std::unique_ptr<settings::SettingsStore> Settings;
    std::unique_ptr<Database> ADOConnection1 = std::make_unique<Database>();
    std::unique_ptr<EmployeeRoster> Roster = std::make_unique<EmployeeRoster>();
    std::unique_ptr<DayBoard> Board = std::make_unique<DayBoard>();
    std::unique_ptr<StatusPanels> Panels;

    // Datasets of the views, all on ADOConnection1.
    std::unique_ptr<Dataset> ADOAttResRec;  // swipe history
    std::unique_ptr<Dataset> ADOAttResRec2; // exceptions
    std::unique_ptr<Dataset> ADOEvection;   // business trips
    std::unique_ptr<Dataset> ADOEMail;      // report receivers
    std::unique_ptr<Dataset> ADOSendMail;   // e-mail log
    std::unique_ptr<Dataset> ADOSendMobile; // SMS log
    std::unique_ptr<DatasetModel> HistoryModel;
    std::unique_ptr<DatasetModel> ExceptionModel;
    std::unique_ptr<DatasetModel> TripModel;
    std::unique_ptr<DatasetModel> ReceiversModel;
    std::unique_ptr<DatasetModel> MailLogModel;
    std::unique_ptr<DatasetModel> SmsLogModel;
    QStringList ReceiverDepts; // pick list of the receivers grid's department column

    // The sign-in and the record views.
    std::unique_ptr<DatasetSwipeStore> store;
    std::unique_ptr<NameCaller> caller;
    std::unique_ptr<SignInService> service;
    std::unique_ptr<views::RecordViews> views;
    // Sends the acknowledgement frame to an RS485 reader after a sign-in from the reader poll.
    std::function<void()> onSignInAck;

    // The report run, its deliveries and the scheduler; they go before the datasets they write to.
    std::unique_ptr<ReportsState> reports;

    // Last: the session goes first, while the window it reports to is still whole.
    std::unique_ptr<ReadingState> reading;
};
