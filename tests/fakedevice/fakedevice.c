/* Preloaded into the programs of a test, this stands in for a framebuffer and an
 * input device that the machine does not have. A device path is opened as a file
 * of the test's instead, and the device's ioctls on it are answered here:
 *
 *   TOVEL_FAKE_FB=/dev/fb0=/tmp/t/fb     the framebuffer and the file of its pixels
 *   TOVEL_FAKE_FB_MODE=240x320x16        its size and bits per pixel (16 or 32)
 *   TOVEL_FAKE_INPUT=/dev/input/event0=/tmp/t/keys   an input device and a FIFO
 *                                                    the test writes input_events to
 *
 * The pixel file must already be as large as the frame. While a framebuffer is
 * faked, the machine has no console either (/dev/tty0, /dev/tty, /dev/console do
 * not open), so that nothing switches a real one into graphics mode. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/fb.h>
#include <linux/input.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

enum { maxFds = 1024 };
/* notFake has to stay 0: the table below starts zeroed, so descriptors that no wrapper opened,
   such as standard input or a socket, count as real. */
enum { notFake = 0, fakeFb = 1, fakeInput = 2 };

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
/* Indexed by descriptor number. Numbers of 1024 and above are never recorded and so are treated as
   real. */
static unsigned char kindOfFd[maxFds];

/* The file standing in for `path` under the variable `name`, or NULL. */
static const char *stand_in(const char *name, const char *path, char *buffer, size_t size)
{
    const char *spec = getenv(name);
    if (!spec || !path)
        return NULL;
    const char *equals = strchr(spec, '=');
    /* The lengths are compared as well because strncmp alone would accept "/dev/fb01" for a spec
       of "/dev/fb0". The match is textual: another spelling of the same device is not recognised. */
    if (!equals || (size_t)(equals - spec) != strlen(path) ||
        strncmp(spec, path, (size_t)(equals - spec)) != 0)
        return NULL;
    /* The result lives in the caller's buffer and lasts only as long as that does. */
    snprintf(buffer, size, "%s", equals + 1);
    return buffer;
}

/* The path to open for `path`, and what it is. */
static const char *resolve(const char *path, int *kind, char *buffer, size_t size)
{
    const char *file;
    *kind = notFake;
    /* The kind stays notFake here, and the real function is given a path whose folder should not
       exist, so it fails with ENOENT by itself, even with O_CREAT. */
    if (path && getenv("TOVEL_FAKE_FB") &&
        (strcmp(path, "/dev/tty0") == 0 || strcmp(path, "/dev/tty") == 0 ||
         strcmp(path, "/dev/console") == 0))
        return "/nonexistent/console";
    if ((file = stand_in("TOVEL_FAKE_FB", path, buffer, size))) {
        *kind = fakeFb;
        return file;
    }
    if ((file = stand_in("TOVEL_FAKE_INPUT", path, buffer, size))) {
        *kind = fakeInput;
        return file;
    }
    /* An unmatched path, a null one included, goes on unchanged, and the real function reports
       whatever is wrong with it. */
    return path;
}

/* Returns its descriptor so that it can wrap the real open call. Ordinary opens are recorded too,
   as notFake. A failed open passes its -1 through without touching the table. */
static int remember(int fd, int kind)
{
    if (fd >= 0 && fd < maxFds) {
        pthread_mutex_lock(&lock);
        kindOfFd[fd] = (unsigned char)kind;
        pthread_mutex_unlock(&lock);
    }
    return fd;
}

/* A descriptor outside the table, -1 included, counts as real, so the C library sets the error for
   it. */
static int kind_of(int fd)
{
    int kind = notFake;
    if (fd >= 0 && fd < maxFds) {
        pthread_mutex_lock(&lock);
        kind = kindOfFd[fd];
        pthread_mutex_unlock(&lock);
    }
    return kind;
}

/* RTLD_NEXT finds the definition after this library's own; calling the function by its plain name
   would enter the wrapper again. */
#define REAL(name, type) ((type)dlsym(RTLD_NEXT, name))

/* Every entry of the C library that opens a path by name, as the compiler may
 * pick any of them. */
#define OPEN_AT(symbol)                                                                            \
    int symbol(int dirfd, const char *path, int flags, ...)                                        \
    {                                                                                              \
        mode_t mode = 0;                                                                           \
        if (flags & (O_CREAT | __O_TMPFILE)) {                                                     \
            va_list args;                                                                          \
            va_start(args, flags);                                                                 \
            mode = va_arg(args, mode_t);                                                           \
            va_end(args);                                                                          \
        }                                                                                          \
        char buffer[4096];                                                                         \
        int kind;                                                                                  \
        const char *file = resolve(path, &kind, buffer, sizeof buffer);                            \
        return remember(                                                                           \
            REAL(#symbol, int (*)(int, const char *, int, ...))(dirfd, file, flags, mode), kind);  \
    }
/* The mode argument exists only when a file may be created, and reading it otherwise is undefined.
   __O_TMPFILE is tested rather than O_TMPFILE because the latter contains the O_DIRECTORY bit and
   would match plain folder opens. */
#define OPEN(symbol)                                                                               \
    int symbol(const char *path, int flags, ...)                                                   \
    {                                                                                              \
        mode_t mode = 0;                                                                           \
        if (flags & (O_CREAT | __O_TMPFILE)) {                                                     \
            va_list args;                                                                          \
            va_start(args, flags);                                                                 \
            mode = va_arg(args, mode_t);                                                           \
            va_end(args);                                                                          \
        }                                                                                          \
        char buffer[4096];                                                                         \
        int kind;                                                                                  \
        const char *file = resolve(path, &kind, buffer, sizeof buffer);                            \
        return remember(REAL(#symbol, int (*)(const char *, int, ...))(file, flags, mode), kind);  \
    }
/* The fortified entries take exactly two arguments and never a mode, so no argument list is read. */
#define OPEN_CHECKED(symbol)                                                                       \
    int symbol(const char *path, int flags)                                                        \
    {                                                                                              \
        char buffer[4096];                                                                         \
        int kind;                                                                                  \
        const char *file = resolve(path, &kind, buffer, sizeof buffer);                            \
        return remember(REAL(#symbol, int (*)(const char *, int))(file, flags), kind);             \
    }

OPEN(open)
OPEN(open64)
OPEN_AT(openat)
OPEN_AT(openat64)
OPEN_CHECKED(__open_2)
OPEN_CHECKED(__open64_2)

int access(const char *path, int mode)
{
    char buffer[4096];
    int kind;
    /* resolve() needs somewhere to put the kind, but no descriptor results, so it is dropped. A
       check before opening thus agrees with what open() will do. */
    return REAL("access", int (*)(const char *, int))(resolve(path, &kind, buffer, sizeof buffer),
                                                      mode);
}

int faccessat(int dirfd, const char *path, int mode, int flags)
{
    char buffer[4096];
    int kind;
    return REAL("faccessat", int (*)(int, const char *, int, int))(
        dirfd, resolve(path, &kind, buffer, sizeof buffer), mode, flags);
}

int close(int fd)
{
    /* Cleared before the real close: once the number is free, another thread may get it from
       open(), and clearing afterwards would wipe that thread's new record. */
    remember(fd, notFake);
    return REAL("close", int (*)(int))(fd);
}

/* Fails when the variable is missing, has fewer than three numbers or names another depth. The
   outputs may then be partly written and must not be used. */
static int fb_mode(unsigned *width, unsigned *height, unsigned *bits)
{
    const char *mode = getenv("TOVEL_FAKE_FB_MODE");
    if (!mode || sscanf(mode, "%ux%ux%u", width, height, bits) != 3 || (*bits != 16 && *bits != 32))
        return -1;
    return 0;
}

static int framebuffer_ioctl(unsigned long request, void *argument)
{
    unsigned width, height, bits;
    if (fb_mode(&width, &height, &bits) != 0) {
        errno = EINVAL;
        return -1;
    }
    switch (request) {
    case FBIOGET_VSCREENINFO: {
        struct fb_var_screeninfo *var = argument;
        memset(var, 0, sizeof *var);
        /* The virtual size equals the visible one, so there is no second page to pan to. */
        var->xres = var->xres_virtual = width;
        var->yres = var->yres_virtual = height;
        var->bits_per_pixel = bits;
        /* Each bitfield is offset, length and bit order. At 16 bits red takes bits 11 to 15, green
           5 to 10 and blue 0 to 4. */
        if (bits == 16) {
            var->red = (struct fb_bitfield){11, 5, 0};
            var->green = (struct fb_bitfield){5, 6, 0};
            var->blue = (struct fb_bitfield){0, 5, 0};
        } else {
            var->red = (struct fb_bitfield){16, 8, 0};
            var->green = (struct fb_bitfield){8, 8, 0};
            var->blue = (struct fb_bitfield){0, 8, 0};
        }
        /* A 2.8" panel. */
        var->width = 43;
        /* Both sizes are in millimetres: 43 by 57 gives a diagonal of about 71 mm, or 2.8 inches. */
        var->height = 57;
        return 0;
    }
    case FBIOGET_FSCREENINFO: {
        struct fb_fix_screeninfo *fix = argument;
        memset(fix, 0, sizeof *fix);
        snprintf(fix->id, sizeof fix->id, "tovel-test");
        /* Rows have no padding: 240 pixels of 16 bits make 480 bytes, and 320 rows make 153600,
           the size the pixel file needs. */
        fix->line_length = width * bits / 8;
        fix->smem_len = fix->line_length * height;
        fix->type = FB_TYPE_PACKED_PIXELS;
        fix->visual = FB_VISUAL_TRUECOLOR;
        return 0;
    }
    /* Accepted without effect: a mode set here is not kept, and the next query again answers from
       the environment. */
    case FBIOPUT_VSCREENINFO:
    case FBIOPAN_DISPLAY:
    case FBIOBLANK:
        return 0;
    default:
        errno = ENOTTY;
        return -1;
    }
}

/* An input device of keys alone, none of them held. */
static int input_ioctl(unsigned long request, void *argument)
{
    if (_IOC_TYPE(request) != 'E') {
        errno = ENOTTY;
        return -1;
    }
    /* The request number itself carries the length of the caller's buffer, which bounds the writes
       below. */
    const unsigned size = _IOC_SIZE(request);
    if (request == EVIOCGRAB || _IOC_NR(request) == _IOC_NR(EVIOCSREP))
        return 0;
    if (!(_IOC_DIR(request) & _IOC_READ)) {
        errno = EINVAL;
        return -1;
    }
    /* Zeroing first makes each query not handled below answer "nothing": no held keys and no
       further abilities. */
    memset(argument, 0, size);
    /* Only the number part is compared, since the full request varies with the caller's buffer
       length. The result counts the closing zero byte: 19 for this name. */
    if (_IOC_NR(request) == _IOC_NR(EVIOCGNAME(0))) {
        snprintf(argument, size, "tovel test buttons");
        return (int)strlen(argument) + 1;
    }
    /* Asks which event types exist. EV_KEY is 1, so the second bit of the first byte is set. */
    if (_IOC_NR(request) == _IOC_NR(EVIOCGBIT(0, 0))) {
        unsigned char *bits = argument;
        if (size > EV_KEY / 8)
            bits[EV_KEY / 8] |= 1u << (EV_KEY % 8);
        return (int)size;
    }
    /* KEY_MAX is 767, so up to 95 bytes are filled and key codes 0 to 759 are claimed. */
    if (_IOC_NR(request) == _IOC_NR(EVIOCGBIT(EV_KEY, 0))) {
        memset(argument, 0xff, size < KEY_MAX / 8 ? size : KEY_MAX / 8);
        return (int)size;
    }
    return _IOC_NR(request) >= _IOC_NR(EVIOCGBIT(0, 0)) ? (int)size : 0;
}

/* The third argument is carried as a pointer whatever it means; EVIOCGRAB passes an integer there,
   which input_ioctl() does not dereference. */
int ioctl(int fd, unsigned long request, ...)
{
    va_list args;
    va_start(args, request);
    void *argument = va_arg(args, void *);
    va_end(args);
    switch (kind_of(fd)) {
    case fakeFb:
        return framebuffer_ioctl(request, argument);
    case fakeInput:
        return input_ioctl(request, argument);
    default:
        return REAL("ioctl", int (*)(int, unsigned long, ...))(fd, request, argument);
    }
}
