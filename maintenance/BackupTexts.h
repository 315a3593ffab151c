/*
 * Holds the fixed UTF-8 texts that the manual backup, the restore and the daily copy show as
 * captions, questions, progress lines and messages. Each is a char array that callers turn into a
 * QString with QString::fromUtf8, and the ones with %1 get their value through QString::arg.
 */
#pragma once
// The texts of the backup dialog, its questions and its messages, as the dialog shows them.

namespace maintenance::text {

inline constexpr char Caption[] = "数据库备份";
inline constexpr char Advice[] = "注意：除非特别需要，否则建议您不要改变系统默认的目标目录和文件名";
inline constexpr char Ready[] = "准备备份————————";

inline constexpr char Title[] = "提示";
inline constexpr char WarningTitle[] = "警告";

// Backup.
inline constexpr char OverwriteAsk[] = "文件【%1】已经存在，要覆盖吗？";
inline constexpr char BadTarget[] = "备份文件名不是一个合法的文件！";
inline constexpr char NoFolder[] = "备份目录不存在，备份失败！";
inline constexpr char BackupAsk[] = "你真的要备份数据库到【%1】文件吗？";
inline constexpr char BackingUp[] = "正在备份数据库，请稍等......";
inline constexpr char NoSource[] = "原文件不存在！备份失败！";
inline constexpr char CopyDone[] = "备份成功地完成！";
inline constexpr char CopyFailed[] = "备份失败！";
inline constexpr char BackingUpSettings[] = "正在备份系统配置文件，请稍等......";
inline constexpr char AllDone[] = "数据备份完成！";

// Targets that would overwrite what the desk is using, and why a copy failed.
inline constexpr char TargetIsLive[] = "备份文件不能是系统正在使用的数据库文件，请换一个文件名！";
inline constexpr char TargetInHome[] =
    "备份文件不能放在系统所在的目录中（备份时会覆盖系统正在使用的配置文件Oravik.ini），请换一个目录！";
inline constexpr char TargetIsSettings[] = "备份文件名不能是Oravik.ini（它会被配置文件的备份覆盖），请换一个文件名！";
inline constexpr char TargetFull[] = "备份目录所在的磁盘已满，备份失败！原有的备份文件没有改动。";
inline constexpr char TargetReadOnly[] = "备份目录不能写入，备份失败！原有的备份文件没有改动。";
// %1 takes the copy's detail, for any error other than a full or read-only target.
inline constexpr char CopyFailedWhy[] = "备份失败：%1";
inline constexpr char SettingsFailedWhy[] = "数据库已备份，但系统配置文件备份失败：%1";

// Restore.
inline constexpr char DialogTitle[] = "数据备份文件选择";
// Descriptions and wildcard patterns alternate, separated by |.
inline constexpr char DialogFilter[] = "Access文件(.mdb)|*.mdb|备份文件(.bak)|*.bak|所有文件(*.*)|*.*";
inline constexpr char RestoreAsk1[] = "如果还原成功，则系统会自动退出，重新启动后才能使用！！！继续吗？";
inline constexpr char RestoreAsk2[] = "还原后数据库内容将全部用备份文件数据替代！继续吗？";
inline constexpr char Restoring[] = "现正在还原数据库！请稍等......";
inline constexpr char RestoreFailed[] = "数据库还原失败！";
inline constexpr char RestoreDone[] = "数据库成功地还原完成！";
inline constexpr char RestoreRestart[] = "数据库成功地恢复！您必须重新启动本系统才能使用！！！";

// Also shown when the choice is one of the database's -wal, -shm or -journal files.
inline constexpr char RestoreIsLive[] = "所选文件就是系统正在使用的数据库文件，不能还原！";
inline constexpr char RestoreNotOurs[] = "所选文件不是本系统的数据库文件，不能还原！";
inline constexpr char RestoreDamaged[] = "所选备份文件已损坏（完整性检查未通过），不能还原！";
inline constexpr char RestoreBusy[] = "数据库正被其他程序使用，暂时不能还原！";
// %1 takes the reason from whichever copy, check or rename failed.
inline constexpr char RestoreFailedWhy[] = "数据库还原失败：%1。原数据库没有改动。";

// The daily copy, for the status bar.
inline constexpr char AutoDone[] = "自动备份完成：%1";
inline constexpr char AutoFailed[] = "自动备份失败：%1";

} // namespace maintenance::text
