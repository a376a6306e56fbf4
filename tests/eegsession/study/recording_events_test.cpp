// Which events of a recording make conditions: every trial_type but the
// markers, the signal dropped, what MNE-Python rejects (BAD_...) and n/a.
#include <gtest/gtest.h>

#include "study/recording_events.h"

namespace {

TEST(RecordingEvents, ConditionsAreTheOtherTrialTypes) {
    const struct {
        const char* trialType;
        bool condition;
    } table[] = {{"eyes closed", true}, {"TAV", false},        {"dropped", false},  {"BAD_padding", false},
                 {"BAD_muscle", false}, {"n/a", false},        {"BAD", true},       {"Dropped", true},
                 {"TAV2", true},        {"not BAD_x", true},   {"N/A", true},       {"arithmetic", true}};
    for (const auto& row : table) EXPECT_EQ(isCondition(row.trialType), row.condition) << row.trialType;
}

}  // namespace
