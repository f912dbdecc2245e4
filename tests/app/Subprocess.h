#pragma once
// Runs a program with an argument vector (never through a shell), feeding it standard
// input and collecting standard output, standard error and the exit status.
#include <string>
#include <vector>

namespace test {

struct ProcessResult {
    int status = -1;  ///< exit status, or 128 + signal
    std::string out, err;
};

ProcessResult RunProcess(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& extraEnv = {});

}  // namespace test
