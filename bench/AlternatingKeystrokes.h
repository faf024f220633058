// The keystroke benchmarks of the run forms share these loop bodies:
// - typeAndDeleteEachIteration: a letter, then its deletion, in turn, one key per benchmark iteration, so the field
//   stays short and every sample handles a text of the same length;
// - typeAndDeleteInBareField: the same in a line edit outside any form, the field's own share of a keystroke;
// - editSignalEachIteration: the field's edit signal with the text it holds, one per iteration: what the form does
//   for a keystroke without the field's own edit.
// registerKeystrokeBenchmarks registers the three of them under the names printKeystrokeFigures reads (keystroke,
// formWorkWithoutFieldEdit, bareFieldKeystroke) for the form's field; printKeystrokeFigures prints them against the
// baseline: a keystroke's work is every check and one sync() of the form, under 2 ms
// and within 3 times the checks alone; the whole key event, the line edit's own handling included, beside it.
//   for the body of a keystroke benchmark: typeAndDeleteEachIteration(state, field);
#pragma once

#include "BaselineReporter.h"

#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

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

// The field is asked for when a benchmark runs, so the form is made only then.
inline void registerKeystrokeBenchmarks(QLineEdit* (*field)()) {
    benchmark::RegisterBenchmark("keystroke", [field](benchmark::State& state) {
        typeAndDeleteEachIteration(state, field());
    })->Unit(benchmark::kMicrosecond);
    // What the form does after the field's edit.
    benchmark::RegisterBenchmark("formWorkWithoutFieldEdit", [field](benchmark::State& state) {
        editSignalEachIteration(state, field());
    })->Unit(benchmark::kMicrosecond);
    // What the field itself costs per keystroke, outside any form.
    benchmark::RegisterBenchmark("bareFieldKeystroke", typeAndDeleteInBareField)->Unit(benchmark::kMicrosecond);
}

inline void printKeystrokeFigures(const BaselineReporter& times, const std::string& baseline, const char* check) {
    const auto keystrokeTime = times.time("keystroke");
    const auto formWork = times.time("formWorkWithoutFieldEdit");
    const auto alone = times.time(baseline);
    const auto bareField = times.time("bareFieldKeystroke");
    if (!keystrokeTime || !formWork || !alone || !bareField) {
        return;
    }
    std::printf("a keystroke's work (every %s and one sync()): %.1f us (goal: under 2000 us); / %ss alone: %.2f "
                "(goal: at most 3)\n",
                check, *formWork, check, *formWork / *alone);
    std::printf("the whole key event, the line edit's own handling included: %.1f us (%.2f times the %ss); a bare "
                "line edit's keystroke alone: %.1f us (%.2f times the %ss)\n",
                *keystrokeTime, *keystrokeTime / *alone, check, *bareField, *bareField / *alone, check);
}

} // namespace pallinor::bench
