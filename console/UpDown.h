#pragma once
// A pair of arrow buttons that steps the whole number in the line edit it is tied to, within a range.
// The position is the edit's number when it holds one in range, so typing into the edit counts.

#include <QWidget>

class QLineEdit;
class QToolButton;

class UpDown : public QWidget {
    Q_OBJECT
public:
    explicit UpDown(QWidget* parent = nullptr);

    void setRange(int minimum, int maximum);
    void setAssociate(QLineEdit* edit);
    int position() const;
    void setPosition(int position);
    void step(int by);

private:
    QLineEdit* edit_ = nullptr;
    QToolButton* up_;
    QToolButton* down_;
    int min_ = 0;
    int max_ = 100;
    int pos_ = 0;
};
