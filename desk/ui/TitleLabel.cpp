#include "desk/ui/TitleLabel.h"

#include <QPainter>

namespace {
// Longer texts are cut before they are measured: no title needs more characters than this to fill a
// screen, and measuring a very long text is what would make every paint slow.
constexpr int kMeasured = 512;
} // namespace

QSize TitleLabel::sizeHint() const {
    const QFontMetrics fm(font());
    const QMargins m = contentsMargins();
    // A little slack: the advance is rounded, and a title that just fits must not be elided.
    const int frame = 2 * frameWidth() + m.left() + m.right() + 4;
    return {fm.horizontalAdvance(text().left(kMeasured)) + frame, fm.height() + m.top() + m.bottom()};
}

QSize TitleLabel::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {m.left() + m.right(), QFontMetrics(font()).height() + m.top() + m.bottom()};
}

QString TitleLabel::shownText() const {
    const int width = contentsRect().width();
    if (width != elidedWidth_ || text() != elidedFrom_) {
        elidedFrom_ = text();
        elidedWidth_ = width;
        elided_ = fontMetrics().elidedText(text().left(kMeasured), Qt::ElideRight, width);
        if (elided_ == text().left(kMeasured) && text().size() > kMeasured)
            elided_ = fontMetrics().elidedText(text().left(kMeasured) + QStringLiteral("……"), Qt::ElideRight,
                                               width);
    }
    return elided_;
}

void TitleLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(palette().color(foregroundRole()));
    p.drawText(contentsRect(), int(alignment()), shownText());
}
