// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "model/settings.h"

namespace korax {
namespace {

TEST(CrestMapping, FactorsInDbAndSettingsBothWays) {
    const struct {
        double db;
        std::optional<int> crest;
    } cases[] = {{3, 0}, {9, 6}, {12, 9}, {6, std::nullopt}, {0, std::nullopt}, {12.5, std::nullopt}};
    // Only exact matches count: 12.5 is not rounded to 12, and 6 dB gives nothing although 6 is a
    // setting.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.db);
        EXPECT_EQ(crest_setting_for_db(c.db), c.crest);
        // The way back exists only for a factor that has a setting.
        if (c.crest) {
            EXPECT_EQ(crest_factor_db(*c.crest), c.db);
        }
    }
}

}  // namespace
}  // namespace korax
