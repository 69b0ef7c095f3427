/* Preloaded into the program on a virtual display in the sanitizer build: libVLC unloads its
   plugins, and the libraries they pulled in, before the program ends, and the leak check then can
   neither name their allocation stacks nor see what their data still holds. Kept loaded, it can. */
#include <stddef.h>

int dlclose(void *handle)
{
    (void)handle;
    return 0;
}
