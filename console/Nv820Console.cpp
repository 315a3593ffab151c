/*
 * Turns the console's box texts into calls of the terminal library and logs the outcome of each
 * call. number and card convert the typed text; on failure they show the conversion error through
 * the prompter, and the action stops. simple wraps the common case of a single call, setting
 * inExchange_ around it so that tick does not poll in the meantime, and outcome logs the success
 * line for a result of 1. Each log line goes into log_ and out through lineAdded. Busy and
 * progress reports go to whichever hooks_ are set.
 */
#include "console/Nv820Console.h"

#include "common/Clock.h"
#include "common/GbText.h"
#include "common/IniFile.h"
#include "common/Prompter.h"
#include "desk/settings/SettingsRules.h"
#include "tervox/tervox.h"

#include <QLocale>
#include <cstring>

namespace console {

namespace {

const QString kBoxCaption = QStringLiteral("提示框");

} // namespace

Nv820Console::Nv820Console(Prompter& prompter, const Clock& clock, QString iniPath, QObject* parent)
    : QObject(parent), prompter_(prompter), clock_(clock), iniPath_(std::move(iniPath)) {}

Nv820Console::~Nv820Console() = default;

void Nv820Console::add(const QString& line) {
    log_.append(line);
    emit lineAdded(line);
}

void Nv820Console::clearLog() {
    log_.clear();
    emit logCleared();
}

// The error box is shown here, so callers only need to return when they get nullopt.
std::optional<int> Nv820Console::number(const QString& text) {
    auto v = toInt(text);
    if (!v) prompter_.message(conversionError(text), QStringLiteral("Oravik"), Prompter::Icon::Error);
    return v;
}

std::optional<std::uint32_t> Nv820Console::card(const QString& text) {
    auto v = toInt64(text);
    if (!v) {
        prompter_.message(conversionError(text), QStringLiteral("Oravik"), Prompter::Icon::Error);
        return std::nullopt;
    }
    // Keeps the low 32 bits of the 64-bit value: -1 gives 4294967295 and 4294967296 gives 0.
    return static_cast<std::uint32_t>(static_cast<quint64>(*v) & 0xFFFFFFFFu);
}

// Only 1 counts as success; 0, -1 or any other code logs the failed line.
bool Nv820Console::outcome(int result, const QString& ok, const QString& failed) {
    add(result == 1 ? ok : failed);
    return result == 1;
}

bool Nv820Console::simple(const QString& n, const std::function<int(int)>& call, const QString& ok,
                          const QString& failed) {
    auto address = number(n);
    if (!address) return false;
    // inExchange_ stays set for the whole call, so tick does not poll while it runs.
    inExchange_ = true;
    const int r = call(*address);
    inExchange_ = false;
    return outcome(r, ok, failed);
}

// Returns true, after showing an information box, when the text is blank; callers then stop.
bool Nv820Console::refuseEmpty(const QString& text, const QString& message) {
    if (!text.trimmed().isEmpty()) return false;
    prompter_.message(message, kBoxCaption, Prompter::Icon::Information);
    return true;
}

QDate Nv820Console::clockToday() const {
    return clock_.today();
}

// Each busy phase starts with stopRequested_ cleared, so a stop from an earlier run does not end
// the new one.
void Nv820Console::startBusy() {
    stopRequested_ = false;
    if (hooks_.busy) hooks_.busy(true);
}

void Nv820Console::endBusy() {
    if (hooks_.busy) hooks_.busy(false);
}

void Nv820Console::progressStart(int max) {
    if (hooks_.progressStart) hooks_.progressStart(max);
}

void Nv820Console::progress(int position) {
    if (hooks_.progress) hooks_.progress(position);
}

void Nv820Console::progressEnd() {
    if (hooks_.progressEnd) hooks_.progressEnd();
}

// --- Port --------------------------------------------------------------------------------------------

QString Nv820Console::portDevice(const QString& portName) const {
    // The port name maps to a device through the settings rules, and the settings file is read
    // afresh on each call.
    return settings::portDevice(IniFile(iniPath_), portName);
}

int Nv820Console::openPort(const QString& portName) {
    // Results other than 1, 2 and -1 are returned with no log line.
    const int r = OpenPort(portDevice(portName).toLocal8Bit().constData());
    if (r == 1) add(QStringLiteral("串口打开成功！"));
    if (r == 2) add(QStringLiteral("串口已打开！"));
    if (r == -1) add(QStringLiteral("串口打开失败！"));
    return r;
}

int Nv820Console::closePort() {
    const int r = ClosePort();
    if (r == 1) add(QStringLiteral("串口关闭成功！"));
    if (r == 2) add(QStringLiteral("串口已关闭！"));
    if (r == -1) add(QStringLiteral("串口关闭失败！"));
    return r;
}

void Nv820Console::closeWindow() {
    // The result is ignored, and nothing is logged.
    ClosePort();
}

// --- Address ------------------------------------------------------------------------------------------

std::optional<Nv820Console::Version> Nv820Console::callTerminal(const QString& n) {
    auto address = number(n);
    if (!address) return std::nullopt;
    // The log shows b.c as the version; a is only returned.
    int32_t a = 0, b = 0, c = 0;
    if (Call(*address, &a, &b, &c) != 1) {
        add(QStringLiteral("点名失败！"));
        return std::nullopt;
    }
    add(QStringLiteral("点名成功！感应机版本号:%1.%2").arg(b).arg(c));
    return Version{a, b, c};
}

std::optional<int> Nv820Console::getAddress(const QString& n) {
    auto address = number(n);
    if (!address) return std::nullopt;
    // GetAddress is handed the typed number in value; on success, the number it leaves there is
    // logged and returned.
    int32_t value = *address;
    if (GetAddress(&value) != 1) {
        add(QStringLiteral("取感应机号失败！"));
        return std::nullopt;
    }
    add(QStringLiteral("取感应机号成功！，此感应机号为%1号机").arg(value));
    return value;
}

bool Nv820Console::setAddress(const QString& oldNo, const QString& newNo) {
    // Only two empty fields get this box; a single empty field fails in number with the conversion
    // error instead.
    if (oldNo.isEmpty() && newNo.isEmpty()) {
        prompter_.message(QStringLiteral("感应机号不为能空！"), kBoxCaption, Prompter::Icon::None);
        return false;
    }
    auto from = number(oldNo);
    if (!from) return false;
    auto to = number(newNo);
    if (!to) return false;
    // The success line uses newNo as typed, so " 05" shows as " 05" and not as 5.
    return outcome(SetAddress(*from, *to), QStringLiteral("感应机设置成功！当前感应机号为") + newNo + QStringLiteral("号机"),
                   QStringLiteral("感应机设置失败"));
}

// --- Clock --------------------------------------------------------------------------------------------

QString Nv820Console::systemDateTimeText() const {
    const QDateTime now = clock_.now();
    // Puts the system locale's long day name between the date and the time: yyyy-MM-dd, then the
    // weekday, then hh:mm:ss.
    return now.toString(QStringLiteral("yyyy-MM-dd ")) + QLocale::system().dayName(now.date().dayOfWeek(), QLocale::LongFormat) +
           now.toString(QStringLiteral(" hh:mm:ss"));
}

Nv820Console::Tick Nv820Console::tick(bool realtimeBoxEnabled, bool realtimeBoxChecked, const QString& n) {
    // The date-time text is always filled; card is set only when polling ran and ScoutInfo
    // returned 1.
    Tick t{systemDateTimeText(), std::nullopt};
    // Never in the middle of an exchange; a machine number that is no number polls nothing (a
    // message every second would be no help).
    if (!realtimeBoxEnabled || !realtimeBoxChecked || inExchange_) return t;
    auto address = toInt(n);
    if (!address) return t;
    uint32_t value = 0;
    inExchange_ = true;
    if (ScoutInfo(*address, &value) == 1) t.card = value;
    inExchange_ = false;
    return t;
}

bool Nv820Console::setDateTime(const QString& n, const QDate& date, const QTime& time) {
    const QDateTime value = joinDateTime(date, time);
    // The joined value is shown before the machine number is checked, so it appears even when the
    // number then fails.
    prompter_.message(value.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), QString(), Prompter::Icon::None);
    auto address = number(n);
    if (!address) return false;
    // The terminal gets the value as a day count: 12:00 on the day after 1899-12-30 goes as 1.5.
    return outcome(SetDateTime(*address, toDayCount(value)), QStringLiteral("感应机时间设置成功！"),
                   QStringLiteral("感应机时间设置失败"));
}

std::optional<QDateTime> Nv820Console::getDateTime(const QString& n) {
    auto address = number(n);
    if (!address) return std::nullopt;
    double value = 0;
    if (!outcome(GetDateTime(*address, &value), QStringLiteral("取时间成功"), QStringLiteral("取时间失败")))
        return std::nullopt;
    // Converted back from the terminal's day count, rounded to the millisecond.
    return fromDayCount(value);
}

// --- Service, modes -------------------------------------------------------------------------------------

bool Nv820Console::openService(const QString& n) {
    return simple(n, OpenMachine, n + QStringLiteral("号感应机服务已开启！"), n + QStringLiteral("号感应机服务开启失败！"));
}

bool Nv820Console::closeService(const QString& n) {
    return simple(n, CloseMachine, n + QStringLiteral("号感应机服务已关闭！"), n + QStringLiteral("号感应机服务关闭失败！"));
}

bool Nv820Console::restart(const QString& n) {
    return simple(n, RestartMachine, n + QStringLiteral("号感应机重启成功！"), n + QStringLiteral("号感应机重启失败！"));
}

bool Nv820Console::setAttendanceMode(const QString& n) {
    // Attendance mode and the no-red-list mode both send mode 0; getMode reports 0 as no red list,
    // 1 as red list and 2 as card reader.
    return simple(n, [](int a) { return SetMachineMode(a, 0); }, n + QStringLiteral("号感应机转为感应机模式成功！"),
                  n + QStringLiteral("号感应机转为感应机模式失败！"));
}

bool Nv820Console::setCardReaderMode(const QString& n) {
    return simple(n, [](int a) { return SetMachineMode(a, 2); }, n + QStringLiteral("号感应机转为读卡器模式成功！"),
                  n + QStringLiteral("号感应机转为读卡器模式失败！"));
}

bool Nv820Console::setRedListMode(const QString& n) {
    return simple(n, [](int a) { return SetMachineMode(a, 1); },
                  QStringLiteral("设置") + n + QStringLiteral("号感应机为有红名单考勤模式成功！"),
                  QStringLiteral("设置") + n + QStringLiteral("号感应机为有红名单考勤模式失败！"));
}

bool Nv820Console::setNoRedListMode(const QString& n) {
    return simple(n, [](int a) { return SetMachineMode(a, 0); },
                  QStringLiteral("设置") + n + QStringLiteral("号感应机为无红名单考勤模式成功！"),
                  QStringLiteral("设置") + n + QStringLiteral("号感应机为无红名单考勤模式失败！"));
}

std::optional<int> Nv820Console::getMode(const QString& n) {
    auto address = number(n);
    if (!address) return std::nullopt;
    int32_t mode = 0; // an unknown mode byte leaves it 0
    if (!outcome(GetMachineMode(*address, &mode), QStringLiteral("取") + n + QStringLiteral("号感应机工作模式成功！"),
                 QStringLiteral("取") + n + QStringLiteral("号感应机工作模式失败！")))
        return std::nullopt;
    // Modes other than 0, 1 and 2 add no extra line but are still returned.
    if (mode == 0) add(n + QStringLiteral("号感应机现为无红名单考勤模式成功！"));
    if (mode == 1) add(n + QStringLiteral("号感应机现为有红名单考勤模式成功！"));
    if (mode == 2) add(n + QStringLiteral("号感应机现为读卡模式成功！"));
    return mode;
}

// --- Passwords ------------------------------------------------------------------------------------------

bool Nv820Console::setFactoryPassword(const QString& n, const QString& password) {
    auto address = number(n);
    if (!address) return false;
    // The password goes as Latin-1, cut to 9 bytes, into a zero-filled 10-byte buffer, so a zero
    // byte always ends it. MachinePassword takes a pointer to the buffer pointer, with 1 to write
    // and 2 to read, as these calls use it.
    char buffer[10] = {};
    const QByteArray bytes = password.toLatin1().left(9);
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    char* p = buffer;
    return outcome(MachinePassword(*address, 1, &p), n + QStringLiteral("号感应机出厂密码设置成功！"),
                   n + QStringLiteral("号感应机出厂密码设置失败！"));
}

std::optional<QString> Nv820Console::readMakerPassword(const QString& n) {
    auto address = number(n);
    if (!address) return std::nullopt;
    char buffer[10] = {};
    char* p = buffer;
    if (!outcome(MachinePassword(*address, 2, &p), n + QStringLiteral("号感应机厂家密码读取成功！"),
                 n + QStringLiteral("号感应机厂家密码读取失败！")))
        return std::nullopt;
    // Read as Latin-1 up to the first zero byte.
    return QString::fromLatin1(buffer);
}

std::optional<Nv820Console::Initialised> Nv820Console::initialize(const QString& n, const QString& makerPassword) {
    auto address = number(n);
    if (!address) return std::nullopt;
    Initialised out{false, makerPassword, QString()};
    // The password is read first and written back afterwards, so that the initialisation (which resets
    // it) leaves the terminal with the password it had.
    char buffer[10] = {};
    char* p = buffer;
    // When the read fails, makerPassword keeps the caller's value, and that value is written back.
    if (MachinePassword(*address, 2, &p) == 1) out.makerPassword = QString::fromLatin1(buffer);
    out.ok = outcome(InitMachine(*address), n + QStringLiteral("号感应机初始化成功！"),
                     n + QStringLiteral("号感应机初始化失败！"));
    out.factoryPassword = out.makerPassword;
    char again[10] = {};
    const QByteArray bytes = out.factoryPassword.toLatin1().left(9);
    std::memcpy(again, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    p = again;
    // The write-back's result is neither checked nor logged; out.ok reflects only InitMachine.
    MachinePassword(*address, 1, &p);
    return out;
}

// --- Realtime, beep, voice ---------------------------------------------------------------------------------

bool Nv820Console::realtimeOn(const QString& n) {
    // ScoutInfoOnOff and VoiceOnOff are given 1 for on and 2 for off.
    return simple(n, [](int a) { return ScoutInfoOnOff(a, 1); },
                  QStringLiteral("打开") + n + QStringLiteral("号感应机实时查询考勤信息模式成功！"),
                  QStringLiteral("打开") + n + QStringLiteral("号感应机实时查询考勤信息模式失败！"));
}

bool Nv820Console::realtimeOff(const QString& n, bool boxEnabled) {
    const bool ok = simple(n, [](int a) { return ScoutInfoOnOff(a, 2); },
                           QStringLiteral("关闭") + n + QStringLiteral("号感应机实时查询考勤信息模式成功！"),
                           QStringLiteral("关闭") + n + QStringLiteral("号感应机实时查询考勤信息模式失败！"));
    // After a successful switch-off the caller gets false; after a failure or a bad number, it
    // gets boxEnabled unchanged.
    return ok ? false : boxEnabled;
}

std::optional<std::uint32_t> Nv820Console::scoutInfo(const QString& n) {
    uint32_t value = 0;
    // The lambda writes the reported card into value, which is returned only when the call gave 1.
    if (!simple(n, [&](int a) { return ScoutInfo(a, &value); }, n + QStringLiteral("号感应机实时查询考勤信息成功！"),
                n + QStringLiteral("号感应机实时查询考勤信息失败！")))
        return std::nullopt;
    return value;
}

bool Nv820Console::beep(const QString& n, int count) {
    const QString times = QString::number(count);
    // count goes to the terminal as given and appears in both log lines.
    return simple(n, [count](int a) { return Beef(a, count); }, n + QStringLiteral("号感应机响") + times + QStringLiteral("声成功！"),
                  n + QStringLiteral("号感应机响") + times + QStringLiteral("声失败！"));
}

bool Nv820Console::voiceOn(const QString& n) {
    return simple(n, [](int a) { return VoiceOnOff(a, 1); }, QStringLiteral("打开") + n + QStringLiteral("号感应机语音提示模式成功！"),
                  QStringLiteral("打开") + n + QStringLiteral("号感应机语音提示模式失败！"));
}

bool Nv820Console::voiceOff(const QString& n) {
    return simple(n, [](int a) { return VoiceOnOff(a, 2); }, QStringLiteral("关闭") + n + QStringLiteral("号感应机语音提示模式成功！"),
                  QStringLiteral("关闭") + n + QStringLiteral("号感应机语音提示模式失败！"));
}

} // namespace console
