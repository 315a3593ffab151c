/*
 * Changes the employee code or the card number of the register list's current row, after checks
 * and a confirmation through the Prompter. A code change only posts the row and updates the
 * register's code lists. A card change runs in one transaction: it posts the row, rewrites the
 * card column in each table of kCardTables in order while showing progress, logs the change and
 * commits. If any step fails, the list is reloaded at its old row. The code lists change only
 * after success.
 */
#include "personnel/core/CardChanges.h"

#include "common/Clock.h"
#include "common/Prompter.h"
#include "desk/db/Sql.h"
#include "personnel/core/EmployeeRegister.h"
#include "personnel/core/PersonnelDb.h"

namespace {
const QString kWarn = QStringLiteral("警告");
const QString kTable = QStringLiteral("MH_CardReg");

const CardChanges::CardTable kCardTables[] = {
    {"MH_AttResRec", "Card_Cord", "正在修改原始刷卡数据表......"},
    {"MH_ShiRec", "Card_Code", "正在修改排班记录表......"},
    {"MH_ShiftLog", "Card_Code", "正在修改排班规律记录表......"},
    {"MH_AttResDay", "Card_Code", "正在修改考勤日报记录表......"},
    {"MH_AttResMon", "Card_Code", "正在修改考勤月报记录表......"},
    {"MH_AttResRep", "Card_Code", "正在修改考勤明细记录表......"},
};
} // namespace

// count must not be null; it receives the number of entries in the returned array.
const CardChanges::CardTable* CardChanges::cardTables(int* count) {
    *count = int(std::size(kCardTables));
    return kCardTables;
}

CardChanges::CardChanges(EmployeeRegister& reg, Prompter& prompter, Clock& clock)
    : reg_(reg), prompter_(prompter), clock_(clock) {}

CardChanges::Outcome CardChanges::changeCode(const QString& boxText) {
    Dataset& d = reg_.list();
    // With no open list or no row there is nothing to change, and no message is shown.
    if (!d.isOpen() || d.isEmpty()) return Outcome::Failed;
    const QString name = d.text(QStringLiteral("Empl_Name")).trimmed();
    const QString old = d.text(QStringLiteral("Empl_Code")).trimmed();
    // An empty result of fitting the box text to the column is refused with a message.
    const QString code = personneldb::fit(kTable, QStringLiteral("Empl_Code"), boxText);
    if (code.isEmpty()) {
        prompter_.info(QStringLiteral("请输入[") + name + QStringLiteral("]的新工号！"));
        return Outcome::Refused;
    }
    if (code == old) return Outcome::Unchanged;
    // A code already in the register is refused before the question is asked.
    if (reg_.hasEmplCode(code)) {
        prompter_.info(QStringLiteral("该工号已经存在，请重新输入新的工号再修改！"));
        return Outcome::Refused;
    }
    if (prompter_.ask(QStringLiteral("你真的要将员工[") + name + QStringLiteral("]的工号“") + old +
                          QStringLiteral("”修改为：“") + code + QStringLiteral("”吗？"),
                      kWarn, Prompter::Buttons::OkCancel) != Prompter::Answer::Ok)
        return Outcome::Declined;
    // A failed setField or post is cancelled, so the list drops the pending edit.
    if (!(d.setField(QStringLiteral("Empl_Code"), code) && d.post())) {
        d.cancel();
        prompter_.info(QStringLiteral("工号修改失败！"));
        return Outcome::Failed;
    }
    // The lists change only once the row holds the new code.
    reg_.dropCodes(old, QString());
    reg_.addCodes(code, QString());
    prompter_.info(QStringLiteral("工号修改成功！"));
    return Outcome::Changed;
}

CardChanges::Outcome CardChanges::changeCard(const QString& boxText) {
    Dataset& d = reg_.list();
    if (!d.isOpen() || d.isEmpty()) return Outcome::Failed;
    const QString name = d.text(QStringLiteral("Empl_Name")).trimmed();
    const QString code = d.text(QStringLiteral("Empl_Code")).trimmed();
    const QString old = d.text(QStringLiteral("Card_Code")).trimmed();
    const QString card = personneldb::fit(kTable, QStringLiteral("Card_Code"), boxText);
    if (card.isEmpty()) {
        prompter_.info(QStringLiteral("请在“卡号”后面输入[") + name + QStringLiteral("]的新卡号！"));
        return Outcome::Refused;
    }
    if (card == old) return Outcome::Unchanged;
    if (reg_.hasCardCode(card)) {
        prompter_.info(QStringLiteral("该卡号已经存在，请重新输入新的卡号再修改！"));
        return Outcome::Refused;
    }
    if (prompter_.ask(QStringLiteral("你真的要将员工[") + name + QStringLiteral("]的卡号“") + old +
                          QStringLiteral("”修改为：“") + card + QStringLiteral("”吗？"),
                      kWarn, Prompter::Buttons::OkCancel) != Prompter::Answer::Ok)
        return Outcome::Declined;

    const QSqlDatabase db = reg_.database();
    // Remembered so that, after the refresh below, the list returns to the same row.
    const int at = d.recNo();
    bool ok = false;
    {
        personneldb::Transaction tx(db);
        QString error;
        // ok links every step: the first failure skips the remaining tables, the log and the
        // commit.
        ok = tx.started() && d.setField(QStringLiteral("Card_Code"), card) && d.post();
        for (const CardTable& t : kCardTables) {
            if (!ok) break;
            show(QString::fromUtf8(t.progress));
            // Rewrites every row with the old number. For example, old "0012" and new "0099" give:
            // Update MH_ShiRec set Card_Code='0099' where Card_Code='0012'. Binds come in the
            // order new, then old.
            ok = personneldb::exec(db,
                                   QStringLiteral("Update %1 set %2=? where %2=?")
                                       .arg(QLatin1String(t.table), QLatin1String(t.column)),
                                   {card, old}, &error);
        }
        // Hides the progress label after the loop, whether or not the loop failed.
        show(QString());
        // Code and name are fitted to MH_ChangeCardRec's own columns, separately from the
        // register.
        ok = ok && personneldb::exec(db,
                                     QStringLiteral("insert into MH_ChangeCardRec (Empl_Code,Empl_Name,"
                                                    "Old_Card_Code,New_Card_Code,Change_Date) values (?,?,?,?,?)"),
                                     {personneldb::fit(QStringLiteral("MH_ChangeCardRec"), QStringLiteral("Empl_Code"), code),
                                      personneldb::fit(QStringLiteral("MH_ChangeCardRec"), QStringLiteral("Empl_Name"), name),
                                      old, card, sql::dateTimeText(clock_.now())},
                                     &error);
        ok = ok && tx.commit();
    }
    if (!ok) {
        // Rolled back: the list shows the stored row again.
        d.cancel();
        // Reloads the stored rows, since the posted change did not last.
        d.refresh();
        d.setRecNo(at);
        prompter_.info(QStringLiteral("卡号修改失败！"));
        return Outcome::Failed;
    }
    // The card lists follow only after the commit.
    reg_.dropCodes(QString(), old);
    reg_.addCodes(QString(), card);
    prompter_.info(QStringLiteral("卡号修改成功！"));
    return Outcome::Changed;
}
