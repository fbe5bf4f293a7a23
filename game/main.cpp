// The program's entry point. The start-up sequence (window, data files, game
// loop) is not built yet; until it is, say so plainly instead of pretending.
#include <cstdio>

int main(int argc, char** argv)
{
	(void)argc;
	(void)argv;
	std::fprintf(stderr, "quillby: the game cannot start yet: its start-up and game loop are not built\n");
	return 1;
}
