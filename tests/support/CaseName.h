#pragma once
// A table's cases carry a `name`, and the table lists them by it: `ctest -N` shows words, the
// same in every build.
#include <gtest/gtest.h>

#include <string>

namespace sky::test {

struct CaseName {
    template <class P> std::string operator()(const ::testing::TestParamInfo<P>& info) const { return info.param.name; }
};

}  // namespace sky::test
