#include "desk/signin/DatasetSwipeStore.h"

#include "desk/db/Dataset.h"

bool DatasetSwipeStore::append(const SignInRecord& r, QString* error) {
    // A view whose last query failed is closed; the sign-in still needs somewhere to put its row.
    if (!ds_.isOpen() && !ds_.open()) {
        if (error) *error = ds_.error();
        return false;
    }
    if (!ds_.append()) {
        if (error) *error = ds_.error();
        return false;
    }
    const std::pair<const char*, QVariant> fields[] = {
        {"Card_Cord", r.Card_Cord},
        {"Empl_Name", r.Empl_Name},
        {"Dept_Name", r.Dept_Name},
        {"Brush_Date", r.Brush_Date},
        {"ADFlag", r.ADFlag},
        {"RE_Flag", r.RE_Flag},
        {"RE_Content", r.RE_Content},
        {"Brush_Hour", r.Brush_Hour},
        {"Brush_Minute", r.Brush_Minute},
        {"Brush_Second", r.Brush_Second},
        {"Clock_Address", r.Clock_Address},
    };
    for (const auto& [name, value] : fields) {
        if (!ds_.setField(QString::fromLatin1(name), value)) {
            if (error) *error = ds_.error();
            ds_.cancel();
            return false;
        }
    }
    if (ds_.post()) return true;
    if (error) *error = ds_.error();
    // The refused row leaves the grid again.
    ds_.cancel();
    return false;
}
