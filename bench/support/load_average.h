#pragma once
// The machine's load averages over 1, 5 and 15 minutes, as printed beside a benchmark's figures.

#include <fstream>
#include <string>

inline std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}
