/*
 * Converts the resident page count from statm text into bytes with the system page size, and
 * measures the largest rise of later samples over the first.
 */
#include "ResidentSize.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

uint64_t ResidentPagesFromStatm(const std::string &statm)
{
    std::istringstream fields(statm);
    uint64_t size = 0, resident = 0;
    // Text lacking two numbers yields 0, so an unreadable file reports 0 bytes.
    if (!(fields >> size >> resident))
        return 0;
    return resident;
}

uint64_t ResidentBytes()
{
    std::ifstream file("/proc/self/statm");
    std::string text;
    std::getline(file, text);
    return ResidentPagesFromStatm(text) * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

uint64_t GrowthAfterFirst(const std::vector<uint64_t> &samples)
{
    if (samples.size() < 2)
        return 0;
    uint64_t highest = *std::max_element(samples.begin() + 1, samples.end());
    return highest > samples.front() ? highest - samples.front() : 0;
}
