/* Preloaded into a desktop build (any version, unchanged) to time its start-up from outside:
 * at the first SDL_GL_SwapWindow, which puts the first frame on screen, it writes how long
 * it has been since NIMBO_T0_NS (CLOCK_MONOTONIC nanoseconds, taken by the launcher just
 * before it started the program) to the file named by NIMBO_SWAP_OUT; with NIMBO_SWAP_EXIT
 * set the program ends at its second swap. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*) = 0;
  static int swaps = 0;
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  real(window);
  if (swaps++ == 0) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const char* t0 = getenv("NIMBO_T0_NS");
    const char* out = getenv("NIMBO_SWAP_OUT");
    if (t0 && out) {
      double ms = ((double)ts.tv_sec * 1e9 + (double)ts.tv_nsec - strtod(t0, 0)) / 1e6;
      FILE* f = fopen(out, "w");
      if (f) {
        fprintf(f, "%.2f\n", ms);
        fclose(f);
      }
    }
  }
  /* The program reports its own marks after the first swap returns: end at the second. */
  if (swaps == 2 && getenv("NIMBO_SWAP_EXIT")) {
    fflush(stderr);
    _exit(0);
  }
}
