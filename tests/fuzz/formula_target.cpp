// Fuzz target: a formula text compiled and, when it compiles, executed against an empty callable. The
// formula errors and type errors it reports are normal ends.
#include <cstddef>
#include <cstdint>

#include "formula/formula.hpp"
#include "tests/fuzz/fuzz_support.hpp"
#include "zml/zml_value.hpp"

namespace
{

void compile_and_run(void* context)
{
	const game_logic::formula f(zml::value(*static_cast<const std::string*>(context)));
	f.execute();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	fuzz::end_data_errors_by_unwinding();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	std::string text = fuzz::text_of(data, size);
	fuzz::runs_through(compile_and_run, &text);
	return 0;
}
