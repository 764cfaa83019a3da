// Names of the cases of parameterised tests, from their descriptions.
#pragma once

#include <gtest/gtest.h>

#include <string>

// A test name from a case's description: letters and digits kept, each run of
// anything else one underscore, none at either end.
std::string TestNameFrom(const char* what);

// Names each case after its `what`, as the last argument of
// INSTANTIATE_TEST_SUITE_P.
struct NamedByWhat {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const
    {
        return TestNameFrom(info.param.what);
    }
};
