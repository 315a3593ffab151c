#pragma once
// The capture-board calls the video window makes, over V4L2 devices or a simulated board.
//
// Integers are 32-bit; a handle or an image reference of 0 means failure. Calls that the window treats as
// having no result still answer 1 for done and 0 for refused, with MV_GetLastError telling why.
//
// Threads: every call may come from any thread. Frames are taken on a thread of the board's own; the
// callbacks run there, so they must only count and post (no MV_ call from inside a callback). After
// MV_CloseDevice returns, no callback of that handle runs any more.
//
// Which boards exist: ORAVIK_CAPTURE=sim (one simulated board), sim:N (N of them), v4l2 (the
// /dev/video* devices that capture) or none; without the variable, whatever capture::selectBackend was
// given (the desk passes its setting), else v4l2. ORAVIK_CAPTURE_DEVICES=path:path lists the V4L2
// devices instead of /dev/video*.

#include <QImage>
#include <QString>
#include <cstdint>

// Called with the user value given to MV_SetCallBack; the answer is ignored (the window returns true).
using MV_CallBack = bool (*)(void* user);

// Filled by MV_CaptureSingle; handed back to MV_SaveFile.
struct MV_ImageInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerLine = 0; // of the raw form: width * 3, RGB, no padding
    int32_t bitsPerPixel = 0; // 24
    uint32_t sequence = 0;    // frame number since the board was started
};

// Parameter numbers the window uses.
namespace mv {
inline constexpr int ParamBoardType = 0;
inline constexpr int ParamWindow = 7;
inline constexpr int ParamHeightA = 10, ParamWidthA = 11;
inline constexpr int ParamChannel = 14;
inline constexpr int ParamLuminance = 15;
inline constexpr int ParamHeightB = 28, ParamWidthB = 29;
inline constexpr int ParamHeight = 30, ParamWidth = 31;

inline constexpr int CallBackFrame = 0;   // each frame taken by the board
inline constexpr int CallBackPicture = 1; // each picture made ready for display

inline constexpr int OperateStart = 1;
inline constexpr int OperateStop = 0;

inline constexpr int FormatRaw = 0, FormatBmp = 1, FormatJpeg = 2;

// MV_GetLastError codes.
enum Error : int32_t {
    ErrNone = 0,
    ErrNoDevice = 1,     // no board of that index
    ErrOpen = 2,         // the board would not open or start
    ErrHandle = 3,       // no open board has that handle
    ErrLost = 4,         // the board went away while running
    ErrNoFrame = 5,      // no picture taken yet (board not started, or nothing arrived in time)
    ErrImage = 6,        // no captured image has that reference
    ErrSave = 7,         // the picture file could not be written
    ErrParameter = 8,    // the board refused the parameter
    ErrArgument = 9,     // a null pointer or a value out of range
};
} // namespace mv

int32_t MV_GetDeviceNumber();
// reserved: 0. The handle, 0 when the board cannot be opened.
int32_t MV_OpenDevice(int32_t index, int32_t reserved);
int32_t MV_CloseDevice(int32_t handle);
int32_t MV_SetCallBack(int32_t handle, MV_CallBack callback, void* user, int32_t kind);
// The value of a parameter; 0 when the handle is unknown (MV_GetLastError then says so).
int32_t MV_GetDeviceParameter(int32_t handle, int32_t parameter);
int32_t MV_SetDeviceParameter(int32_t handle, int32_t parameter, int32_t value);
// operation 1 starts taking frames, 0 stops.
int32_t MV_OperateDevice(int32_t handle, int32_t operation);
// Takes the newest picture (waiting up to a second for the first one). The reserved arguments are 0.
// An image reference, 0 when there is none; the image stays until MV_SaveFile takes it (the last few
// references are kept, older ones are dropped).
int32_t MV_CaptureSingle(int32_t handle, int32_t reserved1, int32_t reserved2, int32_t reserved3,
                         MV_ImageInfo* info);
// Saves the image as path + ".bmp", ".jpg" or ".raw" by format (1, 2, 0), creating the folder when
// missing. quality 0 to 99 for JPEG. The reference is used up whether or not the file was written.
// 1 when the file was written, else 0.
int32_t MV_SaveFile(const char* path, int32_t format, int32_t image, const MV_ImageInfo* info,
                    int32_t reserved1, int32_t reserved2, int32_t jpeg, int32_t quality);
// The code of the last failure (mv::Error); clear != 0 resets it to ErrNone.
int32_t MV_GetLastError(int32_t clear);

namespace capture {

// The boards to offer when ORAVIK_CAPTURE is not set: "sim", "sim:N", "v4l2" or "none". Takes effect
// while no board is open.
void selectBackend(const QString& name);
// The backend in force ("sim:1", "v4l2", "none").
QString backend();
// A readable text of the last failure, for logs.
QString lastErrorText();
// The newest picture of an open board, scaled to the picture size set by parameters 30/31; null when
// none, or when the board went away. The window paints this itself: a Qt window has no drawing handle to give a board.
QImage latestPicture(int32_t handle);
// Simulated boards only: the board of that index behaves as if unplugged (true) or back (false).
void simUnplug(int index, bool unplugged);
} // namespace capture
