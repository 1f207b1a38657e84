/* Starts a program under an X server and times what its window shows.
 *
 * The whole screen is read every few milliseconds and hashed; a step's time
 * runs from its action (the start, a key, a click) to the last change of the
 * screen before it stays quiet. The steps come as arguments before "--" and
 * the program's command line after it:
 *
 *   start             first_pixel (first change), first_page (settled) and
 *                     first_text (when the largest window's page area,
 *                     between its bars, first showed what it shows settled:
 *                     the page that stays was on screen, whatever the bars
 *                     or a passing window did after)
 *   key:NAME[:LABEL]  a key press (an X keysym name); prints LABEL
 *   quiet:NAME        a key press, waited for but not printed
 *   click:FX:FY:LABEL[:BUTTON] a click (button 1 unless given) at a fraction
 *                     of the largest window (negative FX or FY: pixels back
 *                     from its right or bottom edge)
 *   turns:N:NAME      N presses, each timed: page_turn_median, page_turn_max
 *   memory            peak_kb, the program's peak resident memory
 *
 * Output: "NAME MILLISECONDS" lines (-1 when the screen never changed).
 * Build: cc -O2 -o watch watch.c -lX11 -lXext -lXtst */

#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static Display* display;
static Window root;
static XImage* image;
static XShmSegmentInfo segment;
static pid_t child;

static double now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static uint64_t hash_rows(int top, int bottom)
{
    if (top < 0)
        top = 0;
    if (bottom > image->height)
        bottom = image->height;
    uint64_t hash = 1469598103934665603ull;
    for (int y = top; y < bottom; ++y) {
        const uint64_t* words = (const uint64_t*)(image->data + (size_t)y * image->bytes_per_line);
        for (size_t i = 0; i < (size_t)image->bytes_per_line / 8; ++i)
            hash = (hash ^ words[i]) * 1099511628211ull;
    }
    return hash;
}

/* Rows of the largest window kept out of its page area: the tool bar above,
 * the status line below. */
enum { BarTop = 40, BarBottom = 16 };
static int largest_window(int* x, int* y, int* width, int* height, Window* window);

/* The whole screen's hash; `page`, when given, gets that of the largest
 * window's rows between its bars. */
static uint64_t screen_hash_with_page(uint64_t* page)
{
    XShmGetImage(display, root, image, 0, 0, AllPlanes);
    if (page) {
        int x = 0, y = 0, w = 0, h = 0;
        Window window;
        *page = largest_window(&x, &y, &w, &h, &window) ? hash_rows(y + BarTop, y + h - BarBottom) : 0;
    }
    return hash_rows(0, image->height);
}

static uint64_t screen_hash(void)
{
    return screen_hash_with_page(NULL);
}

/* Waits for the screen to differ from `before` (up to `first_timeout` ms)
 * and then to stay unchanged for `quiet` ms; gives the time of the first and
 * of the last change, relative to `start`. */
static void settle_page(uint64_t before, double start, double first_timeout, double quiet, double* first, double* last,
    double* page_last)
{
    enum { Kept = 4096 };
    static uint64_t pages[Kept];
    static double times[Kept];
    int kept = 0;
    uint64_t current = before;
    double changed = -1;
    *first = -1;
    if (page_last)
        *page_last = -1;
    for (;;) {
        uint64_t page = 0;
        uint64_t hash = screen_hash_with_page(page_last ? &page : NULL);
        double t = now_ms();
        if (page_last && (kept == 0 || page != pages[kept - 1]) && kept < Kept) {
            pages[kept] = page;
            times[kept++] = t - start;
        }
        if (hash != current) {
            current = hash;
            changed = t;
            if (*first < 0)
                *first = t - start;
        }
        if (changed < 0 && t - start > first_timeout)
            break;
        if (changed >= 0 && t - changed > quiet)
            break;
        int status;
        if (child > 0 && waitpid(child, &status, WNOHANG) == child) {
            child = 0;
            break;
        }
        usleep(2000);
    }
    *last = changed < 0 ? -1 : changed - start;
    if (page_last && kept > 0) {
        for (int i = 0; i < kept; ++i) {
            if (pages[i] == pages[kept - 1]) {
                *page_last = times[i];
                break;
            }
        }
    }
}

static void settle(uint64_t before, double start, double first_timeout, double quiet, double* first, double* last)
{
    settle_page(before, start, first_timeout, quiet, first, last, NULL);
}

static void press(const char* name)
{
    KeySym symbol = XStringToKeysym(name);
    KeyCode code = XKeysymToKeycode(display, symbol);
    int shift = 0;
    if (code && XkbKeycodeToKeysym(display, code, 0, 0) != symbol)
        shift = 1;
    if (shift)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), True, 0);
    XTestFakeKeyEvent(display, code, True, 0);
    XTestFakeKeyEvent(display, code, False, 0);
    if (shift)
        XTestFakeKeyEvent(display, XKeysymToKeycode(display, XK_Shift_L), False, 0);
    XFlush(display);
}

static int largest_window(int* x, int* y, int* width, int* height, Window* window)
{
    Window parent, root_return, *children;
    unsigned int count;
    long best = 0;
    if (!XQueryTree(display, root, &root_return, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(display, children[i], &a) || a.map_state != IsViewable)
            continue;
        if ((long)a.width * a.height > best) {
            best = (long)a.width * a.height;
            *x = a.x;
            *y = a.y;
            *width = a.width;
            *height = a.height;
            *window = children[i];
        }
    }
    XFree(children);
    return best > 0;
}

/* Without a window manager nobody gives the program the keyboard focus. */
static void focus_program(void)
{
    int x, y, w, h;
    Window window;
    if (largest_window(&x, &y, &w, &h, &window)) {
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XSync(display, False);
    }
}

static void click(double fx, double fy, int button)
{
    int x = 0, y = 0, w = 0, h = 0;
    Window window;
    if (!largest_window(&x, &y, &w, &h, &window))
        return;
    int px = fx < 0 ? x + w + (int)fx : x + (int)(fx * (w - 1));
    int py = fy < 0 ? y + h + (int)fy : y + (int)(fy * (h - 1));
    XTestFakeMotionEvent(display, -1, px, py, 0);
    XTestFakeButtonEvent(display, button, True, 0);
    XTestFakeButtonEvent(display, button, False, 0);
    XFlush(display);
}

static long peak_kb(void)
{
    char path[64], line[256];
    long kb = -1;
    snprintf(path, sizeof path, "/proc/%d/status", (int)child);
    FILE* f = fopen(path, "r");
    if (!f)
        return -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmHWM:", 6) == 0)
            kb = atol(line + 6);
    fclose(f);
    return kb;
}

static int compare(const void* a, const void* b)
{
    double x = *(const double*)a, y = *(const double*)b;
    return x < y ? -1 : x > y;
}

int main(int argc, char** argv)
{
    int split = 1;
    while (split < argc && strcmp(argv[split], "--") != 0)
        ++split;
    if (split >= argc - 1) {
        fprintf(stderr, "usage: watch STEP... -- PROGRAM [ARG...]\n");
        return 2;
    }
    display = XOpenDisplay(NULL);
    if (!display || !XShmQueryExtension(display)) {
        fprintf(stderr, "watch: no X display with MIT-SHM\n");
        return 2;
    }
    root = DefaultRootWindow(display);
    int screen = DefaultScreen(display);
    image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap, NULL,
        &segment, DisplayWidth(display, screen), DisplayHeight(display, screen));
    segment.shmid = shmget(IPC_PRIVATE, (size_t)image->bytes_per_line * image->height, IPC_CREAT | 0600);
    segment.shmaddr = image->data = shmat(segment.shmid, NULL, 0);
    segment.readOnly = False;
    XShmAttach(display, &segment);
    shmctl(segment.shmid, IPC_RMID, NULL);

    double first, last;
    for (int i = 1; i < split; ++i) {
        char step[256];
        snprintf(step, sizeof step, "%s", argv[i]);
        char* fields[5] = { 0 };
        int n = 0;
        for (char* p = strtok(step, ":"); p && n < 5; p = strtok(NULL, ":"))
            fields[n++] = p;
        if (n == 0)
            continue;
        uint64_t before = screen_hash();
        if (strcmp(fields[0], "start") == 0) {
            double start = now_ms();
            child = fork();
            if (child == 0) {
                /* The program's output is not ours to pass on: a program
                   that outlives the watcher would keep the reader of our
                   output waiting for the end. Its own group, so that its
                   helpers go with it. */
                int null = open("/dev/null", O_WRONLY);
                if (null >= 0) {
                    dup2(null, STDOUT_FILENO);
                    close(null);
                }
                setpgid(0, 0);
                execvp(argv[split + 1], argv + split + 1);
                _exit(127);
            }
            double text = -1;
            settle_page(before, start, 20000, 2500, &first, &last, &text);
            printf("first_pixel %.1f\nfirst_page %.1f\nfirst_text %.1f\n", first, last, last < 0 ? -1 : text);
            focus_program();
        } else if ((strcmp(fields[0], "key") == 0 || strcmp(fields[0], "quiet") == 0) && n >= 2) {
            double start = now_ms();
            press(fields[1]);
            settle(before, start, 5000, 1000, &first, &last);
            if (fields[0][0] == 'k')
                printf("%s %.1f\n", n >= 3 ? fields[2] : fields[1], last);
        } else if (strcmp(fields[0], "click") == 0 && n >= 3) {
            double start = now_ms();
            click(atof(fields[1]), atof(fields[2]), n >= 5 ? atoi(fields[4]) : 1);
            settle(before, start, 5000, 1000, &first, &last);
            printf("%s %.1f\n", n >= 4 ? fields[3] : "click", last);
        } else if (strcmp(fields[0], "turns") == 0 && n >= 3) {
            int count = atoi(fields[1]);
            double* times = calloc((size_t)count, sizeof *times);
            for (int t = 0; t < count; ++t) {
                double start = now_ms();
                press(fields[2]);
                settle(before, start, 3000, 300, &first, &last);
                times[t] = last;
                before = screen_hash();
            }
            qsort(times, (size_t)count, sizeof *times, compare);
            printf("page_turn_median %.1f\npage_turn_max %.1f\n", times[count / 2], times[count - 1]);
            free(times);
        } else if (strcmp(fields[0], "memory") == 0) {
            printf("peak_kb %ld\n", child > 0 ? peak_kb() : -1L);
        }
        fflush(stdout);
    }
    if (child > 0) {
        kill(child, SIGTERM);
        for (int i = 0; i < 500 && waitpid(child, NULL, WNOHANG) == 0; ++i)
            usleep(10000);
        if (waitpid(child, NULL, WNOHANG) == 0) {
            kill(child, SIGKILL);
            waitpid(child, NULL, 0);
        }
        /* Whatever it started and left behind. */
        kill(-child, SIGKILL);
    }
    XShmDetach(display, &segment);
    shmdt(segment.shmaddr);
    XCloseDisplay(display);
    return 0;
}
