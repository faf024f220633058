// What the environment screens' tests do as a user does: type into a field (textEdited follows each key), clear
// it by keys, and click a row of a list.
#pragma once

#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>

namespace pallinor::test {

inline void type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->end(false);
    QTest::keyClicks(field, text);
}

inline void clearByKeys(QLineEdit* field) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
}

inline void clickRow(QAbstractItemView* list, int row) {
    const QModelIndex index = list->model()->index(row, 0);
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
}

} // namespace pallinor::test
