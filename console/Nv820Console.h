#pragma once
// The terminal console without its window: every action of the console as one method that takes the
// texts of the controls it reads, makes its library calls, writes its lines into the console's log and
// returns what the window shows. The window is its controls and short handlers over this class; its
// timer calls tick() once a second.
//
// Messages and questions go through the Prompter; the log is kept here and each line is announced, so
// the window only appends and scrolls. The long operations report progress through hooks and end early
// when stop() was called (from a hook or an event processed inside one).

#include "console/ConsoleText.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

class Clock;
class Prompter;

namespace console {

// A stored swipe as the record list shows it: "序号", "卡号" (10 digits), "刷卡时间" (yy-mm-dd hh:mm).
struct RecordRow {
    QString no;
    QString card;
    QString time;
};

class Nv820Console : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Lets pending window messages run (card generation, the name-code list's pause).
        std::function<void()> pump;
        // A long operation started (disable the window); it ended (enable it again).
        std::function<void(bool busy)> busy;
        // The gauge: shown with its maximum, moved to a position, hidden.
        std::function<void(int max)> progressStart;
        std::function<void(int position)> progress;
        std::function<void()> progressEnd;
    };

    // iniPath: the settings file whose [Ports] section maps COMn to devices.
    Nv820Console(Prompter& prompter, const Clock& clock, QString iniPath, QObject* parent = nullptr);
    ~Nv820Console() override;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }
    // Ends the running long operation after its current step.
    void stop() { stopRequested_ = true; }
    // How many times a record page that failed is asked for again before the read gives up.
    void setRecordPageRetries(int n) { recordRetries_ = n; }
    // The pause after building the name-code list, in ms.
    void setNameListPause(int ms) { nameListPauseMs_ = ms; }

    // The log ("响应"): every line so far; clearLog is the "清除" button.
    const QStringList& log() const { return log_; }
    void clearLog();

    // --- Port, address, clock, modes -----------------------------------------------------------------
    // "COMn" as mapped in [Ports] (else /dev/ttyS<n-1>), or a device path.
    QString portDevice(const QString& portName) const;
    int openPort(const QString& portName);
    int closePort();
    // Closing the window: the port is closed, the result ignored.
    void closeWindow();

    struct Version {
        int a = 0, b = 0, c = 0;
    };
    std::optional<Version> callTerminal(const QString& n);
    std::optional<int> getAddress(const QString& n);
    bool setAddress(const QString& oldNo, const QString& newNo);

    // The text of the system-time box: "yyyy-MM-dd dddd hh:nn:ss" with the locale's weekday name.
    QString systemDateTimeText() const;
    // One tick of the window's timer: the system-time text, and a realtime poll of terminal n when the
    // "实时读取刷卡" box is enabled and ticked (the card on success; no line either way).
    struct Tick {
        QString systemDateTime;
        std::optional<std::uint32_t> card;
    };
    Tick tick(bool realtimeBoxEnabled, bool realtimeBoxChecked, const QString& n);

    // "设置时间": shows the value first, then sends it. False when nothing was sent or it failed.
    bool setDateTime(const QString& n, const QDate& date, const QTime& time);
    std::optional<QDateTime> getDateTime(const QString& n);

    bool openService(const QString& n);
    bool closeService(const QString& n);
    bool restart(const QString& n);
    bool setAttendanceMode(const QString& n);  // "设置为考勤机": mode 0
    bool setCardReaderMode(const QString& n);  // "设置为发卡器": mode 2
    bool setRedListMode(const QString& n);     // mode 1
    bool setNoRedListMode(const QString& n);   // mode 0
    std::optional<int> getMode(const QString& n);

    bool setFactoryPassword(const QString& n, const QString& password);
    std::optional<QString> readMakerPassword(const QString& n);
    // "初始化": reads the maker's password, initialises the terminal, writes the password back as the
    // factory password. makerPassword is the text of the maker-password box, updated on a good read;
    // the result says whether the initialisation succeeded.
    struct Initialised {
        bool ok = false;
        QString makerPassword;   // the maker-password box afterwards
        QString factoryPassword; // the factory-password box afterwards
    };
    std::optional<Initialised> initialize(const QString& n, const QString& makerPassword);

    // Realtime reporting on and off: the new enabled state of the "实时读取刷卡" box.
    bool realtimeOn(const QString& n);
    bool realtimeOff(const QString& n, bool boxEnabled);
    std::optional<std::uint32_t> scoutInfo(const QString& n);
    bool beep(const QString& n, int count);
    bool voiceOn(const QString& n);
    bool voiceOff(const QString& n);

    // --- Red list -----------------------------------------------------------------------------------------
    bool deleteRedList(const QString& n);
    std::optional<int> redListCount(const QString& n);
    // "自动生成卡号": appends count random cards to rows, sorted, numbered and padded.
    void generateCards(QList<CardRow>& rows, int count);
    // Sends the rows' cards in pairs (the list cleared first). False when the list could not be cleared.
    bool sendRedList(const QString& n, const QList<CardRow>& rows);
    // Reads the red list back; nullopt when its count could not be read.
    std::optional<QList<CardRow>> receiveRedList(const QString& n);
    void compareRedLists(const QList<CardRow>& left, const QList<CardRow>& right);
    bool readRedRecord(const QString& n, const QString& recordNo);

    // --- Swipe records ----------------------------------------------------------------------------------
    std::optional<int> recordCount(const QString& n);
    bool deleteRecords(const QString& n);
    // Reads all records, six a page. A page that keeps failing ends the read after the retries; rows
    // holds what was read until then.
    bool readRecords(const QString& n, QList<RecordRow>& rows);

    // --- Name codes ---------------------------------------------------------------------------------------
    // The department box: department names in code order, then "全体部门".
    static QString allDepartments();
    std::optional<QStringList> departments(const QSqlDatabase& db);
    // "分部门查询": the name-code list of the register for the chosen department.
    std::optional<QList<NameCodeRow>> nameCodesFromRegister(const QSqlDatabase& db, const QString& department);
    bool sendNameCodes(const QString& n, const QList<NameCodeRow>& rows);
    bool sendTempNameCodes(const QString& n, const QList<NameCodeRow>& rows);
    bool sendTempNameCode(const QString& n, const QString& card, const QString& name); // "下发指定临时姓名编号"
    bool modifyNameCode(const QString& n, int list, const QString& card, const QString& name);
    std::optional<int> nameCodeCount(const QString& n, int list);
    bool deleteNameCodes(const QString& n, int list);
    bool deleteNameCodeOf(const QString& n, int list, const QString& card);
    // "读指定编码" (list 1) and "读指定临时编码" (list 2).
    bool readNameCode(const QString& n, int list, const QString& recordNo);
    // The menu item "保存到文件(&S)" is enabled with more than one row.
    static bool canSaveNameCodes(const QList<NameCodeRow>& rows) { return rows.size() > 1; }
    QString proposedNameCodeFile() const { return nameCodeFileName(clockToday()); }
    // Writes the list file (CP936) and says "保存完成！". False with a message when it cannot be written.
    bool saveNameCodes(const QString& path, const QList<NameCodeRow>& rows);

    // --- Messages ---------------------------------------------------------------------------------------
    struct Period {
        QDate fromDate;
        QTime fromTime;
        QDate toDate;
        QTime toTime;
    };
    bool sendPersonalMessage(const QString& n, const QString& card, const Period& period, const QString& text);
    bool sendPublicMessage(const QString& n, const Period& period, const QString& text);
    bool deleteAllMessages(const QString& n);
    bool deletePersonalMessage(const QString& n, const QString& card);
    bool deletePublicMessage(const QString& n);

signals:
    void lineAdded(const QString& line);
    void logCleared();

private:
    void add(const QString& line);
    // The integer of a box, or the conversion message and nullopt.
    std::optional<int> number(const QString& text);
    std::optional<std::uint32_t> card(const QString& text);
    // Logs ok or failed by the result 1, and says whether it was 1.
    bool outcome(int result, const QString& ok, const QString& failed);
    bool simple(const QString& n, const std::function<int(int)>& call, const QString& ok, const QString& failed);
    bool refuseEmpty(const QString& text, const QString& message);
    QDate clockToday() const;
    void startBusy();
    void endBusy();
    void progressStart(int max);
    void progress(int position);
    void progressEnd();
    std::optional<QByteArray> messageBytes(const QString& text);

    Prompter& prompter_;
    const Clock& clock_;
    QString iniPath_;
    Hooks hooks_;
    QStringList log_;
    bool stopRequested_ = false;
    bool inExchange_ = false;
    int recordRetries_ = 3;
    int nameListPauseMs_ = 2000;
};

} // namespace console
