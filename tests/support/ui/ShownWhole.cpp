/*
 * Checks a control in stages and returns at the first failure: it exists, it is visible, its whole
 * rectangle is uncovered, and its text fits. The text stage depends on the type: labels are
 * measured from their text, buttons from their size hint, and other widgets pass once their
 * rectangle is fully shown. Each failure message carries the sizes compared.
 */
#include "support/ui/ShownWhole.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegion>
#include <QTextDocument>

namespace pallinor::test {

namespace {

QString describe(const QWidget* widget) {
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" \"") + widget->objectName() +
           QStringLiteral("\"");
}

std::string text(const QString& value) {
    return value.toStdString();
}

// Rich text is measured as the label lays it out, plain text by its advance.
int oneLineWidth(const QLabel* label) {
    // Text in a format other than plain still takes the cheap path when it does not look like
    // markup.
    if (label->textFormat() == Qt::PlainText || !Qt::mightBeRichText(label->text())) {
        return label->fontMetrics().horizontalAdvance(label->text());
    }
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setHtml(label->text());
    // QTextDocument has a margin by default, which would be counted as text width.
    document.setDocumentMargin(0);
    return static_cast<int>(document.idealWidth());
}

} // namespace

::testing::AssertionResult shownWhole(const QWidget* widget) {
    if (!widget) {
        return ::testing::AssertionFailure() << "no such control";
    }
    const std::string name = text(describe(widget));
    if (!widget->isVisible()) {
        return ::testing::AssertionFailure() << name << " is not shown";
    }
    // A label 100 by 20 whose window ends after 80 of its pixels gives 80 by 20 here and fails.
    const QRect shown = widget->visibleRegion().boundingRect();
    if (shown != widget->rect()) {
        return ::testing::AssertionFailure() << name << " shows only " << shown.width() << " by " << shown.height()
                                             << " of its " << widget->width() << " by " << widget->height();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            // Height for the full width is compared with the full height, both including the
            // label's margins.
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height()) {
                return ::testing::AssertionFailure() << name << " \"" << text(label->text()) << "\" needs " << needed
                                                     << " of height at its width, has " << label->height();
            }
        } else {
            // A single line is compared with contentsRect instead, because the measured text width
            // has no margins in it.
            const int needed = oneLineWidth(label);
            if (needed > room.width() || label->fontMetrics().height() > room.height()) {
                return ::testing::AssertionFailure()
                       << name << " \"" << text(label->text()) << "\" needs " << needed << " by "
                       << label->fontMetrics().height() << ", has " << room.width() << " by " << room.height();
            }
        }
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        // The size hint comes from the style and covers text, icon and padding together, so no
        // text is measured here.
        const QSize needed = button->sizeHint();
        if (button->width() < needed.width() || button->height() < needed.height()) {
            return ::testing::AssertionFailure()
                   << name << " \"" << text(button->text()) << "\" needs " << needed.width() << " by "
                   << needed.height() << ", has " << button->width() << " by " << button->height();
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace pallinor::test
