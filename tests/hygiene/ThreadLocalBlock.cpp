// A library with thread-local storage of its own, opened at run time: the
// dynamic linker gives each thread its block with malloc on first use, as it
// does for some of the libraries behind Mesa's driver.
thread_local int counter;

extern "C" __attribute__((visibility("default"))) int *ThreadLocalCounter()
{
    return &counter;
}
