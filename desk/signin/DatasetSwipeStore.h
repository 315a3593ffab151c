#pragma once
// The swipe table as the sign-in's store, through a dataset on it: the row is appended through the
// dataset, so a grid showing it has the row at once; a refused row is dropped from the dataset again.

#include "desk/signin/SignInService.h"

class Dataset;

class DatasetSwipeStore : public SwipeStore {
public:
    explicit DatasetSwipeStore(Dataset& ds) : ds_(ds) {}
    bool append(const SignInRecord& record, QString* error) override;

private:
    Dataset& ds_;
};
