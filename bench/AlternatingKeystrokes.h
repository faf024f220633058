// The keystroke benchmarks of the run forms share these loop bodies:
// - typeAndDeleteEachIteration: a letter, then its deletion, in turn, one key per benchmark iteration, so the field
//   stays short and every sample handles a text of the same length;
// - typeAndDeleteInBareField: the same in a line edit outside any form, the field's own share of a keystroke;
// - editSignalEachIteration: the field's edit signal with the text it holds, one per iteration: what the form does
//   for a keystroke without the field's own edit.
//   for the body of a keystroke benchmark: typeAndDeleteEachIteration(state, field);
#pragma once

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace pallinor::bench {

inline void typeAndDeleteEachIteration(benchmark::State& state, QWidget* field) {
    bool typing = true;
    for (auto _ : state) {
        QTest::keyClick(field, typing ? Qt::Key_A : Qt::Key_Backspace);
        typing = !typing;
    }
}

inline void typeAndDeleteInBareField(benchmark::State& state) {
    QLineEdit field;
    field.show();
    typeAndDeleteEachIteration(state, &field);
}

inline void editSignalEachIteration(benchmark::State& state, QLineEdit* field) {
    const QString shown = field->text();
    for (auto _ : state) {
        emit field->textEdited(shown);
    }
}

} // namespace pallinor::bench
