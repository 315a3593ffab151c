/*
 * Drives a capture board through the MV_ calls and shows its pictures. FormCreate counts the
 * boards and fills the board box once. FormShow reloads the saved settings whenever the program
 * shows the window. run opens the selected board, hands counters_ to its callbacks, applies
 * brightness, size and channel, then starts the board and PaintTimer. closeBoard undoes run; it
 * comes before every reopen, on an allowed close and in the destructor. DeviceHandle 0 stands for
 * no open board, and every board call is guarded by it.
 */
#include "video/TfrmVideo.h"

#include "common/Clock.h"
#include "common/IniFile.h"
#include "common/Prompter.h"
#include "desk/settings/SettingsKeys.h"
#include "desk/ui/StatusPanels.h"
#include "platform/capture/MVAPI.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QSignalBlocker>

namespace {

const QString kNoDevice = QStringLiteral("找不到可以使用的监控设备！");
const QString kOpenFailed = QStringLiteral("打开监控设备出错！");
const QString kNotOpen = QStringLiteral("没有打开监控设备！！");
const QString kTitle = QStringLiteral("提示");

// Indexes of the status bar panels, in the order of the widths given to StatusPanels.
enum Cell { CaptionCell = 0, CountACell = 1, CountBCell = 2, MessageCell = 3 };

// The parameters that carry the picture size, as (height, width) pairs.
constexpr int kSizeParams[][2] = {
    {mv::ParamHeight, mv::ParamWidth}, {mv::ParamHeightB, mv::ParamWidthB}, {mv::ParamHeightA, mv::ParamWidthA}};

} // namespace

TfrmVideo::TfrmVideo(const AppHome& home, Prompter& prompter, const Clock& clock, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), home_(home), prompter_(prompter), clock_(clock),
      counters_(this) {
    setupUi(this);
    // The desk ends when its main window closes, whether or not this window is up.
    setAttribute(Qt::WA_QuitOnClose, false);
    panels_ = std::make_unique<StatusPanels>(StatusBar1, QList<int>{100, 60, 60, 0});
    panels_->setPanelText(CaptionCell, QStringLiteral(" 返回图象次数:"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 3 s is only the start value; FormShow and SpinEdit3Change replace it from the seconds box.
    Timer1->setInterval(3000);
    PaintTimer = new QTimer(this);
    PaintTimer->setObjectName(QStringLiteral("PaintTimer"));
    // A picture is fetched every 40 ms, about 25 a second, but only while a board is open.
    PaintTimer->setInterval(40);

    connect(Timer1, &QTimer::timeout, this, &TfrmVideo::Timer1Timer);
    connect(PaintTimer, &QTimer::timeout, this, &TfrmVideo::paintPicture);
    connect(Button1, &QPushButton::clicked, this, &TfrmVideo::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmVideo::Button2Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmVideo::BitBtn1Click);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TfrmVideo::ComboBox1Change);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TfrmVideo::ComboBox2Change);
    connect(ComboBox3, &QComboBox::currentIndexChanged, this, &TfrmVideo::ComboBox3Change);
    connect(ComboBox4, &QComboBox::currentIndexChanged, this, &TfrmVideo::ComboBox4Change);
    connect(SpinEdit1, &QSpinBox::valueChanged, this, &TfrmVideo::SpinEdit1Change);
    connect(SpinEdit2, &QSpinBox::valueChanged, this, &TfrmVideo::SpinEdit2Change);
    connect(SpinEdit3, &QSpinBox::valueChanged, this, &TfrmVideo::SpinEdit3Change);

    // Runs after the connections are made. FormCreate blocks ComboBox2's signals itself, so
    // filling the box does not open a board from the constructor.
    FormCreate();
}

TfrmVideo::~TfrmVideo() {
    // No callback may reach the counters once the window is gone.
    closeBoard();
}

// ---- lifecycle ------------------------------------------------------------------------------------

void TfrmVideo::FormCreate() {
    DeviceCount = MV_GetDeviceNumber();
    // Without the blocker, adding and selecting the first item would call ComboBox2Change. That
    // would write the setting and open the board with message boxes.
    const QSignalBlocker block(ComboBox2);
    for (int n = 0; n < DeviceCount; ++n)
        ComboBox2->addItem(video::boardItemText(n));
    if (DeviceCount > 0) {
        QDir().mkpath(video::dayFolder(home_.videoDir(), clock_.today()));
        ComboBox2->setCurrentIndex(0);
    }
}

void TfrmVideo::FormShow() {
    const IniFile ini(home_.iniPath());
    // Without the ini file, every control keeps its designer value.
    if (!ini.exists()) return;
    using namespace settings::VideoSet;
    const auto readInt = [&ini](const settings::Key& k, int def) {
        return ini.readInteger(k.sectionName(), k.keyName(), def);
    };
    // A saved index the box does not have leaves the box as it is.
    const auto loadIndex = [](QComboBox* box, int index) {
        // With signals blocked, loaded values are neither written back through writeKey nor sent
        // to an open board.
        const QSignalBlocker block(box);
        if (index >= 0 && index < box->count()) box->setCurrentIndex(index);
    };
    const auto loadValue = [](QSpinBox* box, int value) {
        const QSignalBlocker block(box);
        box->setValue(value);
    };
    loadIndex(ComboBox4, readInt(SaveType, 3));
    loadIndex(ComboBox2, readInt(ViewNo, 0));
    loadIndex(ComboBox3, readInt(ChannelNo, 0));
    loadIndex(ComboBox1, readInt(PictureType, 1));
    loadValue(SpinEdit1, readInt(PicQuality, 30));
    // Defaulting to the box's own value leaves brightness unchanged when the key is missing.
    loadValue(SpinEdit2, readInt(Luminance, SpinEdit2->value()));
    loadValue(SpinEdit3, readInt(TimerNum, 3));
    // Seconds to milliseconds: a saved 3 gives 3000.
    Timer1->setInterval(SpinEdit3->value() * 1000);
}

void TfrmVideo::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Spontaneous shows come from the window system, such as a restore from minimized, and do not
    // reload the settings. Only a show() from the program does.
    if (!e->spontaneous()) FormShow();
}

void TfrmVideo::closeEvent(QCloseEvent* e) {
    if (!CloseAllowed) {
        e->ignore();
        return;
    }
    closeBoard();
    e->accept();
}

// ---- the board ------------------------------------------------------------------------------------

void TfrmVideo::closeBoard() {
    // The paint timer stops first, so no fetch reaches the handle after it is closed. Resetting
    // DeviceHandle means a second call only stops the timer and clears the area.
    PaintTimer->stop();
    if (DeviceHandle != 0) MV_CloseDevice(DeviceHandle);
    DeviceHandle = 0;
    VideoArea->clear();
}

void TfrmVideo::Button1Click() {
    run(true);
}

void TfrmVideo::run(bool byUser) {
    if (DeviceCount <= 0) {
        Timer1->stop();
        if (byUser) prompter_.message(kNoDevice, kTitle);
        return;
    }
    // Every open starts from a closed board and zeroed counters, so the status bar counts this
    // session only.
    closeBoard();
    counters_.reset();
    DeviceHandle = MV_OpenDevice(ComboBox2->currentIndex(), 0);
    if (DeviceHandle == 0) {
        if (byUser) prompter_.message(kOpenFailed, kTitle);
        return;
    }
    // Both callbacks get &counters_ as their user value. The destructor closes the board in its
    // body, before counters_ is destroyed.
    MV_SetCallBack(DeviceHandle, &video::CallbackCounters::frameCallback, &counters_, mv::CallBackFrame);
    MV_SetCallBack(DeviceHandle, &video::CallbackCounters::pictureCallback, &counters_, mv::CallBackPicture);

    bool known = false;
    const QString model = video::boardCaption(MV_GetDeviceParameter(DeviceHandle, mv::ParamBoardType), &known);
    // An unknown board type leaves the title as it is.
    if (known) setWindowTitle(model);

    // A nonzero brightness in the box is pushed to the board. Zero takes the board's own value and
    // shows it with signals blocked, so that value is not saved.
    if (SpinEdit2->value() != 0) {
        MV_SetDeviceParameter(DeviceHandle, mv::ParamLuminance, SpinEdit2->value());
    } else {
        const QSignalBlocker block(SpinEdit2);
        SpinEdit2->setValue(MV_GetDeviceParameter(DeviceHandle, mv::ParamLuminance));
    }
    // The board is told where the video goes; the window paints the pictures itself.
    MV_SetDeviceParameter(DeviceHandle, mv::ParamWindow, int32_t(winId()));
    MV_SetDeviceParameter(DeviceHandle, 8, 0);
    MV_SetDeviceParameter(DeviceHandle, 9, 0);
    // Now that a handle exists, FormResize sends the picture size to the board.
    FormResize();
    {
        // The channel box goes back to 0 with signals blocked, so no ParamChannel is sent and the
        // saved channel is not overwritten.
        const QSignalBlocker block(ComboBox3);
        ComboBox3->setCurrentIndex(0);
    }
    MV_OperateDevice(DeviceHandle, mv::OperateStart);
    PaintTimer->start();
}

void TfrmVideo::Button2Click() {
    closeBoard();
    MV_GetLastError(1);
}

void TfrmVideo::paintPicture() {
    if (DeviceHandle == 0) return;
    const QImage picture = capture::latestPicture(DeviceHandle);
    // A board that went away leaves the area dark rather than frozen on its last picture.
    if (picture.isNull())
        VideoArea->clear();
    else
        VideoArea->setPixmap(QPixmap::fromImage(picture));
}

bool TfrmVideo::event(QEvent* e) {
    // The picture callback posts CountsEvent every 20 pictures. The counters are read here, on the
    // interface thread, and the event is consumed.
    if (e->type() == video::CountsEvent) {
        panels_->setPanelText(CountACell, QString::number(counters_.a));
        panels_->setPanelText(CountBCell, QString::number(counters_.b));
        return true;
    }
    return QWidget::event(e);
}

// ---- snapshots ------------------------------------------------------------------------------------

void TfrmVideo::BitBtn1Click() {
    capture();
}

void TfrmVideo::Timer1Timer() {
    // Timed captures happen only with an open board, so the timer never puts the not-open message
    // in the status bar.
    if (DeviceHandle != 0) capture();
}

void TfrmVideo::capture() {
    const QString path = video::snapshotPath(home_.videoDir(), clock_.now());
    if (DeviceCount <= 0) {
        // Capture failures go to the status bar's message cell rather than through the prompter.
        message(kNoDevice);
        return;
    }
    if (DeviceHandle == 0) {
        message(kNotOpen);
        return;
    }
    MV_ImageInfo info;
    const int32_t image = MV_CaptureSingle(DeviceHandle, 0, 0, 0, &info);
    // A capture that returns 0 is dropped without a message.
    if (image == 0) return;
    // The picture box picks BMP, JPEG or RAW, and the quality spin box value is passed with it.
    const video::SaveFormat f = video::saveFormat(ComboBox1->currentIndex());
    // The day folder is made by the save when midnight has passed since the window opened.
    if (!MV_SaveFile(QFile::encodeName(path).constData(), f.format, image, &info, 1, 0, f.jpeg, SpinEdit1->value()))
        message(QStringLiteral("图像保存失败：%1").arg(capture::lastErrorText()));
}

void TfrmVideo::message(const QString& text) {
    panels_->setPanelText(MessageCell, text);
}

// ---- size and bars --------------------------------------------------------------------------------

void TfrmVideo::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void TfrmVideo::FormResize() {
    // Uses the outer height, title bar included, and updates the size label even with no board
    // open. A 500-pixel window gives 440 x 587.
    const video::PictureSize s = video::pictureSize(frameGeometry().height());
    Label8->setText(video::sizeLabel(s));
    if (DeviceHandle == 0) return;
    // The same size goes into all three height and width pairs.
    for (const auto& [h, w] : kSizeParams) {
        MV_SetDeviceParameter(DeviceHandle, h, s.height);
        MV_SetDeviceParameter(DeviceHandle, w, s.width);
    }
    update();
}

void TfrmVideo::mouseDoubleClickEvent(QMouseEvent* e) {
    QWidget::mouseDoubleClickEvent(e);
    FormDblClick();
}

void TfrmVideo::FormDblClick() {
    // Panel2's state decides for both panels, so they always show or hide together.
    const bool show = Panel2->isHidden();
    Panel2->setVisible(show);
    Panel3->setVisible(show);
}

// ---- settings -------------------------------------------------------------------------------------

void TfrmVideo::writeKey(const char* name, int value) {
    IniFile ini(home_.iniPath());
    // Settings are written only into an existing ini file; none is created here.
    if (ini.exists()) ini.writeInteger(QString::fromLatin1(settings::section::VideoSet), QString::fromLatin1(name), value);
}

void TfrmVideo::ComboBox4Change() {
    writeKey(settings::VideoSet::SaveType.name, ComboBox4->currentIndex());
    // The choice is saved even without a board. With a board, Timer1 runs and the seconds box is
    // enabled only for the timed save mode.
    if (DeviceCount <= 0) return;
    Timer1->stop();
    SpinEdit3->setEnabled(false);
    if (video::timedCapture(ComboBox4->currentIndex())) {
        Timer1->start();
        SpinEdit3->setEnabled(true);
    }
}

void TfrmVideo::ComboBox2Change() {
    writeKey(settings::VideoSet::ViewNo.name, ComboBox2->currentIndex());
    // A new board choice reopens the board at once, with message boxes on failure.
    if (DeviceCount > 0) run(true);
}

void TfrmVideo::ComboBox3Change() {
    writeKey(settings::VideoSet::ChannelNo.name, ComboBox3->currentIndex());
    // The channel goes to the board only while one is open; otherwise it is only saved.
    if (DeviceHandle != 0) MV_SetDeviceParameter(DeviceHandle, mv::ParamChannel, ComboBox3->currentIndex());
}

void TfrmVideo::SpinEdit2Change() {
    writeKey(settings::VideoSet::Luminance.name, SpinEdit2->value());
    if (DeviceHandle != 0) MV_SetDeviceParameter(DeviceHandle, mv::ParamLuminance, SpinEdit2->value());
}

void TfrmVideo::SpinEdit3Change() {
    writeKey(settings::VideoSet::TimerNum.name, SpinEdit3->value());
    // The new interval also applies to a timer that is already running.
    Timer1->setInterval(SpinEdit3->value() * 1000);
}

void TfrmVideo::ComboBox1Change() {
    writeKey(settings::VideoSet::PictureType.name, ComboBox1->currentIndex());
}

void TfrmVideo::SpinEdit1Change() {
    writeKey(settings::VideoSet::PicQuality.name, SpinEdit1->value());
}
