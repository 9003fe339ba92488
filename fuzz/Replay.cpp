// Runs every saved input of one fuzz target through its entry function, as
// an ordinary test: the corpus (fuzz/corpus/<target>/) and the inputs that
// once found a fault (fuzz/regressions/<target>/). A fault shows as a
// sanitizer report or a broken property naming the input being run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<std::filesystem::path> InputsIn(const std::filesystem::path &folder)
{
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_directory(folder))
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            if (entry.is_regular_file() && entry.path().filename().string()[0] != '.')
                inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

std::vector<uint8_t> ReadInput(const std::filesystem::path &path)
{
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

void Replay(const std::vector<std::filesystem::path> &inputs)
{
    for (const std::filesystem::path &input : inputs) {
        // Names the input in the log before it runs: a sanitizer report ends
        // the process without a test failure message.
        std::fprintf(stderr, "replaying %s\n", input.c_str());
        std::vector<uint8_t> bytes = ReadInput(input);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
}

const std::filesystem::path kFuzzFolder = VELTRA_FUZZ_DIR;

} // namespace

TEST(FuzzReplay, EveryCorpusInputRuns)
{
    std::vector<std::filesystem::path> inputs = InputsIn(kFuzzFolder / "corpus" / VELTRA_FUZZ_TARGET);
    ASSERT_FALSE(inputs.empty()) << "no corpus for " << VELTRA_FUZZ_TARGET;
    Replay(inputs);
}

TEST(FuzzReplay, EveryRegressionInputRuns)
{
    Replay(InputsIn(kFuzzFolder / "regressions" / VELTRA_FUZZ_TARGET));
}
