// SPDX-License-Identifier: GPL-3.0-or-later
// Giving an array's pages back touches nothing outside its whole pages.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "run/parallel_batch.h"

namespace korax {
namespace {

TEST(DiscardPages, OnlyTheWholePagesInsideTheRangeOnAnyNumberOfThreads) {
    constexpr std::size_t PAGE = 4096;
    for (const unsigned jobs : {1u, 4u}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        // Five megabytes and more, so that the pages go in pieces to several threads.
        std::vector<unsigned char> bytes((std::size_t{5} << 20) + 3 * PAGE, 1);
        const auto address = reinterpret_cast<std::uintptr_t>(bytes.data());
        const std::size_t first_page = (address + PAGE - 1) / PAGE * PAGE - address;
        // From the middle of a page to the middle of another.
        const std::size_t begin = first_page + PAGE / 2, end = bytes.size() - PAGE / 2 - PAGE;
        discard_pages(bytes.data() + begin, end - begin, jobs);
        std::size_t kept = 0, zeros = 0;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const bool whole_page_inside =
                i >= begin + PAGE / 2 && i < (address + end) / PAGE * PAGE - address;
            if (!whole_page_inside) kept += bytes[i] == 1 ? 1 : 0;
            zeros += bytes[i] == 0 ? 1 : 0;
        }
        const std::size_t inside = (address + end) / PAGE * PAGE - address - (begin + PAGE / 2);
        EXPECT_EQ(kept, bytes.size() - inside);
#ifndef _WIN32
        EXPECT_EQ(zeros, inside);  // given back: they read as zeros
#endif
    }
}

}  // namespace
}  // namespace korax
