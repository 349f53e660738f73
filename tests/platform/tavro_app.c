/* The tests' "tavro app": opens an X window (so the running-app list finds it) and plays each
 * clip given on the command line through a child player, one after another, with a pause
 * between them; then it idles until it is terminated, taking a playing child with it.
 * The player is paplay (a PulseAudio client), or pw-play (a native PipeWire client) when the
 * first argument is --pw-play. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static volatile sig_atomic_t quitting = 0;
static void onTerm(int sig) {
  (void)sig;
  quitting = 1;
}

static void pause_ms(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  while (!quitting && nanosleep(&t, &t) != 0) {
  }
}

int main(int argc, char** argv) {
  struct sigaction sa = {0};
  sa.sa_handler = onTerm;
  sigaction(SIGTERM, &sa, NULL);
  sigaction(SIGINT, &sa, NULL);

  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "tavro app: no X display\n");
    return 1;
  }
  Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 120, 0,
                                      0, WhitePixel(display, DefaultScreen(display)));
  XStoreName(display, window, "Quillory tavro test");
  XClassHint hint = {"quillory-tavro-test", "quillory-tavro-test"};
  XSetClassHint(display, window, &hint);
  long pid = (long)getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, (unsigned char*)&pid, 1);
  XMapWindow(display, window);
  XSync(display, False);
  printf("ready\n");
  fflush(stdout);

  int first = 1;
  const char* player = "paplay";
  const char* latency = "--latency-msec=30";
  if (argc > 1 && strcmp(argv[1], "--pw-play") == 0) {
    first = 2;
    player = "pw-play";
    latency = "--latency=30ms";
  }
  for (int i = first; i < argc && !quitting; ++i) {
    pid_t child = fork();
    if (child == 0) {
      execlp(player, player, latency, argv[i], (char*)NULL);
      _exit(127);
    }
    int status = 0;
    while (!quitting && waitpid(child, &status, WNOHANG) == 0) pause_ms(20);
    if (quitting) {
      kill(child, SIGTERM);
      waitpid(child, &status, 0);
    }
    pause_ms(700);
  }
  while (!quitting) pause_ms(50);
  XCloseDisplay(display);
  return 0;
}
