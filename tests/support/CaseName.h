// CaseName: names each row of a parameterised test after the row's own `name` field, so a failing row
// reads as the behaviour it guards ("truncated_at_end_of_input") instead of a number.
//   INSTANTIATE_TEST_SUITE_P(Table, MyTest, ::testing::ValuesIn(rows), pallinor::test::CaseName());
// PrintTo prints such a row as its name, so CTest lists "Table/MyTest.Case/name" instead of the row's bytes;
// bring it in beside the rows with `using pallinor::test::PrintTo;`.
#pragma once

#include <cctype>
#include <string>

#include <gtest/gtest.h>

namespace pallinor::test {

struct CaseName {
    template<class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        std::string name = row.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    }
};

} // namespace pallinor::test
