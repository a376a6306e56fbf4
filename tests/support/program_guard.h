// Ends a started program, and what it started, when the test that started it
// ends, however it ends: a failed ASSERT returns from the test before its own
// interrupt or terminate call, and would leave the recorder and its companion
// running in the scratch folder.
#pragma once

#include "process_runner.h"

namespace eegtest {

class ProgramGuard {
public:
    explicit ProgramGuard(StartedProgram& program) : program_(program) {}
    ~ProgramGuard() { endProgramAndItsChildren(program_); }
    ProgramGuard(const ProgramGuard&) = delete;
    ProgramGuard& operator=(const ProgramGuard&) = delete;

private:
    StartedProgram& program_;
};

}  // namespace eegtest
