/* The tests' "tavro app": opens an X window (so the running-app list finds it) and plays each
 * clip given on the command line through a child player, one after another, with a pause
 * between them; then it idles until it is terminated, taking a playing child with it.
 * The player is paplay (a PulseAudio client), or pw-play (a native PipeWire client) when the
 * first argument is --pw-play. With "--paint" before everything, the window is 300x200 at
 * (100, 100) and the app draws it itself, as most apps do: four quadrants (red, green, blue,
 * yellow), painted again on every Expose. With "--on-cue" (after those), each clip waits for a
 * SIGUSR1 before it plays, so a test decides when the app speaks. */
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
static volatile sig_atomic_t cues = 0;
static void onCue(int sig) {
  (void)sig;
  ++cues;
}

static void paintQuadrants(Display* display, Window window, GC gc) {
  static const unsigned long colours[4] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00};
  for (int i = 0; i < 4; ++i) {
    XSetForeground(display, gc, colours[i]);
    XFillRectangle(display, window, gc, (i % 2) * 150, (i / 2) * 100, 150, 100);
  }
  XSync(display, False);
}

/* Repaints on every Expose that has arrived; returns at once when none has. */
static void handleExposures(Display* display, Window window, GC gc) {
  int exposed = 0;
  XEvent event;
  while (XCheckWindowEvent(display, window, ExposureMask, &event)) exposed = 1;
  if (exposed) paintQuadrants(display, window, gc);
}

/* Sleeps for about ms milliseconds; a painting app keeps answering exposures meanwhile. */
static Display* paintDisplay = NULL;
static Window paintWindow = 0;
static GC paintGC = NULL;

static void pause_ms(long ms) {
  while (!quitting && ms > 0) {
    const long step = paintDisplay != NULL && ms > 5 ? 5 : ms;
    struct timespec t = {step / 1000, (step % 1000) * 1000000L};
    while (!quitting && nanosleep(&t, &t) != 0) {
    }
    if (paintDisplay != NULL) handleExposures(paintDisplay, paintWindow, paintGC);
    ms -= step;
  }
}

int main(int argc, char** argv) {
  struct sigaction sa = {0};
  sa.sa_handler = onTerm;
  sigaction(SIGTERM, &sa, NULL);
  sigaction(SIGINT, &sa, NULL);
  struct sigaction cue = {0};
  cue.sa_handler = onCue;
  sigaction(SIGUSR1, &cue, NULL);

  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "tavro app: no X display\n");
    return 1;
  }
  const int paint = argc > 1 && strcmp(argv[1], "--paint") == 0;
  Window window;
  GC gc = NULL;
  if (paint) {
    XSetWindowAttributes attributes;
    memset(&attributes, 0, sizeof attributes);
    attributes.background_pixmap = None; /* nothing painted by the server */
    attributes.event_mask = ExposureMask;
    window = XCreateWindow(display, DefaultRootWindow(display), 100, 100, 300, 200, 0,
                           CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWEventMask,
                           &attributes);
    gc = XCreateGC(display, window, 0, NULL);
    --argc;
    ++argv;
  } else {
    window = XCreateSimpleWindow(display, DefaultRootWindow(display), 10, 10, 200, 120, 0, 0,
                                 WhitePixel(display, DefaultScreen(display)));
  }
  XStoreName(display, window, "Quillory tavro test");
  XClassHint hint = {"quillory-tavro-test", "quillory-tavro-test"};
  XSetClassHint(display, window, &hint);
  long pid = (long)getpid();
  XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, (unsigned char*)&pid, 1);
  XMapWindow(display, window);
  XSync(display, False);
  if (paint) {
    /* The first exposure comes with the map. */
    XEvent event;
    XWindowEvent(display, window, ExposureMask, &event);
    paintQuadrants(display, window, gc);
  }
  printf("ready\n");
  fflush(stdout);
  if (paint) {
    paintDisplay = display;
    paintWindow = window;
    paintGC = gc;
  }

  int first = 1;
  const char* player = "paplay";
  const char* latency = "--latency-msec=30";
  if (argc > 1 && strcmp(argv[1], "--pw-play") == 0) {
    first = 2;
    player = "pw-play";
    latency = "--latency=30ms";
  }
  int onCueOnly = 0;
  if (first < argc && strcmp(argv[first], "--on-cue") == 0) {
    onCueOnly = 1;
    ++first;
  }
  int played = 0;
  for (int i = first; i < argc && !quitting; ++i) {
    while (onCueOnly && !quitting && cues <= played) pause_ms(10);
    if (quitting) break;
    ++played;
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
