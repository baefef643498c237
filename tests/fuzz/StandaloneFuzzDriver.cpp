// Runs a fuzz target without libFuzzer: first every file of the corpus folders given (the seeds
// from real traffic and the regression inputs of past findings), then a fixed number of seeded
// random inputs. Half of those are seeds with a few bytes changed, inserted or cut, so that the
// random part starts from real exchanges; the rest are random bytes of random lengths, biased
// towards the bytes that matter to text protocols.
//   fuzz_target RUNS [CORPUS_FOLDER...]
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace
{
using Bytes = std::vector<std::uint8_t>;

const std::uint8_t kInteresting[] = {0, '\n', '\r', '>', ' ', 'Z', 2, 0xff};

std::uint8_t PickByte(std::mt19937& generator)
{
    const unsigned pick = generator();
    return (pick % 4 == 0) ? kInteresting[(pick >> 8) % sizeof kInteresting]
                           : static_cast<std::uint8_t>(pick >> 16);
}

// Every regular file of the folders, in name order so that every run replays the same inputs.
// A folder that cannot be read ends the run: a corpus that silently went missing would make
// the replay pass without testing anything.
std::vector<Bytes> ReadCorpus(char** folders, int count)
{
    std::vector<std::filesystem::path> paths;
    for (int i = 0; i < count; ++i)
    {
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folders[i], error))
            if (entry.is_regular_file())
                paths.push_back(entry.path());
        if (error)
        {
            std::fprintf(stderr, "cannot read the corpus folder %s: %s\n", folders[i],
                         error.message().c_str());
            std::exit(2);
        }
    }
    std::sort(paths.begin(), paths.end());
    std::vector<Bytes> corpus;
    for (const auto& path : paths)
    {
        std::ifstream in(path, std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return corpus;
}

void Mutate(Bytes& input, std::mt19937& generator)
{
    const int edits = 1 + static_cast<int>(generator() % 4);
    for (int edit = 0; edit < edits; ++edit)
    {
        const std::size_t at = input.empty() ? 0 : generator() % (input.size() + 1);
        switch (generator() % 3)
        {
        case 0:
            if (at < input.size())
                input[at] = PickByte(generator);
            break;
        case 1:
            input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), PickByte(generator));
            break;
        default:
            input.resize(at);
            break;
        }
    }
}

void FillRandom(Bytes& input, std::mt19937& generator)
{
    input.resize(generator() % 700);
    for (auto& byte : input)
        byte = PickByte(generator);
}
} // namespace

int main(int argc, char** argv)
{
    const long runs = argc > 1 ? std::atol(argv[1]) : 10000;
    const std::vector<Bytes> corpus = ReadCorpus(argv + std::min(argc, 2), std::max(argc - 2, 0));
    for (const auto& input : corpus)
        LLVMFuzzerTestOneInput(input.data(), input.size());

    std::mt19937 generator(12345);
    Bytes input;
    for (long run = 0; run < runs; ++run)
    {
        if (!corpus.empty() && run % 2 == 0)
        {
            input = corpus[generator() % corpus.size()];
            Mutate(input, generator);
        }
        else
        {
            FillRandom(input, generator);
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu corpus inputs and %ld generated inputs ran\n", corpus.size(), runs);
    return 0;
}
