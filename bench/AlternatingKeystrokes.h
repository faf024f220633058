// typeAndDeleteEachIteration: a letter, then its deletion, in turn, one key per benchmark iteration, so the field
// stays short and every sample handles a text of the same length.
//   for the body of a keystroke benchmark: typeAndDeleteEachIteration(state, field);
#pragma once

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

} // namespace pallinor::bench
