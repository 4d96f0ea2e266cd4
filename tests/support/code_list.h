/*
 * Flattens a set of codes into one list of integers, grouped by code length and closed by -1.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zyn::test {

struct Code {
    std::string digits;
    std::vector<int32_t> meaning;  // {value} or {run, level}
};

// The ZynVlcSourceTable of codes given in any order.
inline std::vector<int32_t> codeList(const std::vector<int32_t>& widths, const std::vector<Code>& codes) {
    // Widths {8} with codes 1 for 5 and 01 for 6 give 0, 1, 8, then 1, 1, 5, then 1, 1, 6, then
    // -1.
    std::vector<int32_t> list = {0, int32_t(widths.size())};
    for (const int32_t width : widths) list.push_back(width);
    // Ends only when all codes are listed, so none may have empty digits.
    for (size_t length = 1, listed = 0; listed < codes.size(); ++length) {
        const size_t count = list.size();
        list.push_back(0);
        for (const Code& code : codes) {
            if (code.digits.size() != length) continue;
            list.push_back(int32_t(std::stoull(code.digits, nullptr, 2)));
            list.insert(list.end(), code.meaning.begin(), code.meaning.end());
            ++list[count];
            ++listed;
        }
    }
    list.push_back(-1);
    return list;
}

}  // namespace zyn::test
