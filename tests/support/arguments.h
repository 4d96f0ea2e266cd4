// Tools for the tables of argument checks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

#include "zynvc/types.h"

namespace zyn::test {

// Memory that passes for any pointer argument, with room on both sides, and fails the test if it has been written.
class Untouched {
public:
    ~Untouched() { EXPECT_EQ(std::count(bytes_.begin(), bytes_.end(), kFiller), kSize) << "a refused call wrote"; }

    template <class Value>
    operator Value*() {
        return reinterpret_cast<Value*>(bytes_.data() + kSize / 2);
    }

private:
    static constexpr uint8_t kFiller = 1;
    static constexpr int kSize = 1 << 14;
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(kSize, kFiller);
};

// Calls `function` with each non-null pointer among `arguments` null in turn, and expects zynStatusNullPointer.
// Pass null for a pointer that is optional.
template <class... Parameters>
void expectNullsRefused(ZynStatus (*function)(Parameters...), std::tuple<std::type_identity_t<Parameters>...> arguments,
                        int line = __builtin_LINE()) {
    const auto refusesNull = [&]<size_t Index>(std::integral_constant<size_t, Index>) {
        if constexpr (std::is_pointer_v<std::tuple_element_t<Index, std::tuple<Parameters...>>>) {
            auto spoiled = arguments;
            if (!std::exchange(std::get<Index>(spoiled), nullptr)) return;
            EXPECT_EQ(std::apply(function, spoiled), zynStatusNullPointer) << "argument " << Index << ", line " << line;
        }
    };
    [&]<size_t... Index>(std::index_sequence<Index...>) { (refusesNull(std::integral_constant<size_t, Index>{}), ...); }
    (std::index_sequence_for<Parameters...>{});
}

// The same for functions that test every pointer before they look at anything else: the other arguments are zero.
template <class... Parameters>
void expectNullsRefused(ZynStatus (*function)(Parameters...), int line = __builtin_LINE()) {
    Untouched memory;
    const auto argument = [&]<class Parameter>(std::type_identity<Parameter>) -> Parameter {
        if constexpr (std::is_pointer_v<Parameter>)
            return memory;
        else
            return {};
    };
    expectNullsRefused(function, std::tuple{argument(std::type_identity<Parameters>{})...}, line);
}

}  // namespace zyn::test
