/* Preloaded into the program's runs of the sanitizer build: libraries opened at run time (the GL
 * driver, the mixer's decoders) stay mapped at exit, so LeakSanitizer can name the library a leak
 * comes from and lsan.supp's library entries apply to it, and its exit scan never meets the
 * thread-local block of an unloaded library. Our own code is never unloaded,
 * so nothing of ours is hidden. */
int dlclose(void* handle)
{
	(void)handle;
	return 0;
}
