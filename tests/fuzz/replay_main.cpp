// The main of the replay build of a fuzz target: every file of the directories (and every file) named on the
// command line goes through the target once, in name order. A missing directory holds nothing; a run that
// finds no input at all fails, so that a corpus that went missing is not a silent pass.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QUILLBY_REPLAY_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QUILLBY_REPLAY_SANITIZED 1
#endif
#endif

namespace
{

// The data the replay may hold, as a machine of modest memory would have it: an input that makes the engine
// take more is refused an allocation and ends the replay, instead of passing after taking gigabytes. The
// sanitizers map their shadow memory as data, so their builds are left without the bound.
void bound_memory()
{
#ifndef QUILLBY_REPLAY_SANITIZED
	const rlimit bound{rlim_t(512) << 20, rlim_t(512) << 20};
	setrlimit(RLIMIT_DATA, &bound);
#endif
}

} // namespace

int main(int argc, char** argv)
{
	namespace fs = std::filesystem;
	std::vector<fs::path> inputs;
	for (int n = 1; n < argc; ++n) {
		const fs::path p(argv[n]);
		if (fs::is_directory(p)) {
			for (const fs::directory_entry& e : fs::directory_iterator(p)) {
				if (e.is_regular_file() && e.path().filename().string()[0] != '.') {
					inputs.push_back(fs::absolute(e.path()));
				}
			}
		} else if (fs::is_regular_file(p)) {
			inputs.push_back(fs::absolute(p));
		}
	}
	std::sort(inputs.begin(), inputs.end());
	if (inputs.empty()) {
		std::cerr << "no inputs to replay\n";
		return 1;
	}
	bound_memory();
	LLVMFuzzerInitialize(&argc, &argv);
	for (const fs::path& p : inputs) {
		std::ifstream in(p, std::ios::binary);
		const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		std::cerr << "REPLAY " << p.string() << " (" << bytes.size() << " bytes)\n";
		LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
	}
	std::cout << "replayed " << inputs.size() << " inputs\n";
	return 0;
}
