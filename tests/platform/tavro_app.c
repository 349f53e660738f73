/* The tests' "tavro app": opens an X window (so the running-app list finds it) and plays each
 * clip given on the command line through a child paplay, one after another, with a pause
 * between them; then it idles until it is terminated, taking a playing child with it. */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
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

  for (int i = 1; i < argc && !quitting; ++i) {
    pid_t child = fork();
    if (child == 0) {
      execlp("paplay", "paplay", "--latency-msec=30", argv[i], (char*)NULL);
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
