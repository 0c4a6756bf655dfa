// qx_driver_ops: the one list of driver operations, and the records they
// name. Part of the back-end contract: the driver front (qx_driver.h) and the
// back ends (qx_lowdriver.h) both expand it.
//
// Append-only: an operation's position is its index in the back-end table,
// in the hook table of qx_plugin (hook name "qx_driver_<name>cb") and in the
// operation-name table. The list is expanded by qx_driver.h (front functions
// and the back-end table), qx_driver.cpp (forwarding bodies, names) and
// qx_plugin.cpp (hook names), so none of them can drift from another.
//
// QX_DRIVER_OPS(X) calls X(ret, name, params, args, form, ...) once per
// operation, where form says how the front handles it:
//   PLAIN    hook with arguments in parameter words 0, 1, ..., else back end
//   NAMEIN   the same, argument 0 a file name converted to the file-system
//            form (into a 512-byte copy) before the hook or back end sees it
//   NAMEOUT  the same, argument 0 an out name converted back from the
//            file-system form after the hook or back end has written it
//   CUSTOM   a back-end slot and a front of the same signature, written by
//            hand in qx_driver.cpp
//   SLOT     a back-end slot; the front, with its own signature, is declared
//            by hand in qx_driver.h (start and stop)
//   FRONT    no back-end slot; the front does all the work, hook first (the
//            display, input and timer operations are written once in the
//            front over the back end's display, event and clock slots of
//            qx_lowdriver.h, so every back end shares their rules)
//
// QX_DRIVER_OPLIST(X, Y) does the same with Y as the last argument, so that
// a list of one-argument entries can be made from it (QX_DRIVER_GFUNCS).
//
// Argument words: an int32_t or uint32_t goes in as an int, a float as a
// float, any pointer as a pointer. int32_t*, float* and void** arguments are
// in-and-out words: the pointee goes in and the word comes back after a hook.
#pragma once

#include <cstdint>

// ---- Records the operations name ----

struct qx_tkesclass;
struct qx_tsound;
struct qx_tdriverconnection;
struct qx_tpluginhosttable;

// A sound's samples as the sound device reads them when it starts a sound:
// the back end knows the sound record only through this description, which
// the sound module lends (see the service table of qx_lowdriver.h).
struct qx_tsounddata {
  const void* samples;  // size bytes of signed 16-bit little-endian PCM, stereo frames left then right
  int32_t size;         // bytes of samples
  int32_t frequency;    // samples per second per channel
  int32_t stereo;       // 0 mono, 1 stereo
};

// A driver thread (pause, resume, close); its fields belong to the back end.
struct qx_tdriverthread;
// The function a driver thread runs; it receives the thread's number.
typedef void (*qx_tdriverthreadfunction)(int32_t number);

// The four words the program entry received, handed to driver start.
struct qx_twindowparams {
  void* instance;           // program instance (unused on this platform)
  void* previousinstance;   // kept, unused
  const char* commandline;  // kept, unused: the command line is a start argument
  int32_t show;             // kept, unused
  const char* title;        // the window's title; null or empty: the program's path
};

// Parameters of the vertex transform kernels. Arrays hold three floats per
// point (x, y, z). The morph kernel reads source as the destination,
// destination as the first source, projected as the second source, and
// factor as its weight.
struct qx_tdrivertransform {
  float* source;       // points or normals
  float* destination;  // transformed points; blending kernels also read them
  float* projected;    // screen x, screen y, depth
  const float* matrix; // 3 x 3, rows
  int32_t count;       // number of points
  float tx, ty, tz;    // translation added after the rotation
  float cx, cy;        // screen centre added to projected x and y
  float nearlimit;     // smallest depth used for the projection
  float factor;        // projection factor k: s = 1 / (k * z)
  float weight;        // blend weight
};

// Transfer states of a network connection, as qx_driver_networkgetstatus
// answers them; the command protocol reports the same values.
enum : int32_t {
  QX_NET_IDLE = 0,
  QX_NET_FAILED = 3,
  QX_NET_RECEIVING = 5,
  QX_NET_RECEIVED = 6,
  QX_NET_SENDING = 7,
  QX_NET_SENT = 8,
};

// ---- Input events ----
// Every input event of a back end (or of a replayed script) enters the
// driver front through one funnel (qx_driver_postevent) into the front's
// queue; the keyboard, mouse and joystick modules read the events of each
// frame from there. Recordings and test input scripts write the same fields
// as text, one event a line (qx_driver_recordinput).
enum : int32_t {
  QX_INPUT_KEYDOWN = 1,     // a: set-1 scan code 0..127, b: 1 for an extended (E0) key
  QX_INPUT_KEYUP = 2,       // a, b: as for KEYDOWN
  QX_INPUT_CHAR = 3,        // a: the typed character's code
  QX_INPUT_WHEEL = 4,       // a: wheel steps, positive away from the user
  QX_INPUT_BUTTONDOWN = 5,  // a: QX_INPUT_LEFT, QX_INPUT_RIGHT or QX_INPUT_MIDDLE
  QX_INPUT_BUTTONUP = 6,    // a: as for BUTTONDOWN
  QX_INPUT_MOTION = 7,      // a, b: relative motion in x and y, device units, y downwards
  QX_INPUT_ACTIVATE = 8,    // the program came to the foreground
  QX_INPUT_DEACTIVATE = 9,  // the program went to the background (focus lost, minimised)
  QX_INPUT_CLOSE = 10,      // the window's close button
  QX_INPUT_PADADD = 11,     // a: pad slot 0..3 connected
  QX_INPUT_PADREMOVE = 12,  // a: pad slot 0..3 disconnected
  QX_INPUT_PADBUTTON = 13,  // a: slot, b: QX_PAD_* button, c: 1 down, 0 up
  QX_INPUT_PADAXIS = 14,    // a: slot, b: QX_PAD_* axis, c: sticks -32768..32767 (y up), triggers 0..255
  QX_INPUT_POSITION = 15,   // a, b: where the pointer is, screen pixels (a window's absolute pointer)
  QX_INPUT_KINDS = 16,      // one past the last kind
};
// Mouse buttons of BUTTONDOWN and BUTTONUP.
enum : int32_t { QX_INPUT_LEFT = 0, QX_INPUT_RIGHT = 1, QX_INPUT_MIDDLE = 2 };
// Pad buttons (the bit numbers of the pad's button word) and axes.
enum : int32_t {
  QX_PAD_UP = 0, QX_PAD_DOWN = 1, QX_PAD_LEFT = 2, QX_PAD_RIGHT = 3, QX_PAD_START = 4, QX_PAD_BACK = 5,
  QX_PAD_LEFTTHUMB = 6, QX_PAD_RIGHTTHUMB = 7, QX_PAD_LEFTSHOULDER = 8, QX_PAD_RIGHTSHOULDER = 9,
  QX_PAD_A = 12, QX_PAD_B = 13, QX_PAD_X = 14, QX_PAD_Y = 15,
};
enum : int32_t {
  QX_PAD_LEFTX = 0, QX_PAD_LEFTY = 1, QX_PAD_RIGHTX = 2, QX_PAD_RIGHTY = 3, QX_PAD_LEFTTRIGGER = 4,
  QX_PAD_RIGHTTRIGGER = 5, QX_PAD_AXES = 6,
};
struct qx_tinputevent {
  int32_t kind;     // QX_INPUT_*
  int32_t a, b, c;  // as the kind says; unused values 0
};

// ---- The operations ----

#define QX_DRIVER_OPLIST(X, Y)                                                                                 \
  /* System, start and console */                                                                          \
  X(int32_t, ginstall, (qx_tkesclass * c), (c), FRONT, Y)           /* binds the operations to a class */    \
  X(int32_t, start, (int32_t value, const qx_twindowparams* wp), (value, wp), SLOT, Y) /* back-end start */ \
  X(int32_t, stop, (int32_t value), (value), SLOT, Y)                /* back-end stop */                     \
  X(void*, getexternplugin, (), (), PLAIN, Y)                        /* the stored extern plug-in value */   \
  X(void*, setexternplugin, (void* value), (value), PLAIN, Y)        /* stores it, returns it */             \
  X(int32_t, getmachinetype, (), (), PLAIN, Y)                       /* 20 */                                \
  X(const char*, getmachinename, (), (), PLAIN, Y)                   /* the back end's name */               \
  X(int32_t, gethardwareserial, (char* text), (text), PLAIN, Y)      /* machine identifier, decimal */       \
  X(int32_t, getdate, (int32_t * date, int32_t* time), (date, time), PLAIN, Y) /* packed local time */       \
  X(int32_t, isconsolemode, (), (), PLAIN, Y)                        /* 1 for a text-only driver */          \
  X(int32_t, get3dhardware, (), (), PLAIN, Y)                        /* 1 with a hardware renderer */        \
  X(float, getznearlimit, (), (), PLAIN, Y)                          /* renderer near plane */               \
  X(float, getzfarlimit, (), (), PLAIN, Y)                           /* renderer far plane */                \
  /* Display */                                                                                            \
  X(int32_t, screensetmode, (int32_t mode), (mode), FRONT, Y)        /* applies the screen's current mode */ \
  X(int32_t, screensetdefaultmode, (), (), FRONT, Y)                 /* 640 x 480 x 16 */                    \
  X(int32_t, readinput, (), (), FRONT, Y)                            /* one frame of timer and input */      \
  X(int32_t, screenflush2d, (), (), FRONT, Y)                        /* presents, then reads input */        \
  X(int32_t, screenflush3d, (), (), FRONT, Y)                        /* flips, then reads input */           \
  X(int32_t, setapplicationname, (const char* name), (name), PLAIN, Y) /* not kept */                        \
  X(int32_t, getexecutablefilename, (char* name), (name), NAMEOUT, Y) /* the application name */             \
  X(int32_t, printconsol, (const char* text), (text), PLAIN, Y)      /* console output (debug modes) */      \
  X(int32_t, inputconsol, (const char* prompt, char* text), (prompt, text), PLAIN, Y) /* reads one word */   \
  X(int32_t, messagebox, (const char* text), (text), CUSTOM, Y)      /* error box after the console print */ \
  /* Input, time and mathematics */                                                                        \
  X(int32_t, inkey, (), (), FRONT, Y)                                /* last typed character, cleared */     \
  X(int32_t, installkeyboard, (), (), FRONT, Y)                      /* keyboard hook on */                  \
  X(int32_t, uninstallkeyboard, (), (), FRONT, Y)                    /* keyboard hook off */                 \
  X(int32_t, getfasttimer, (), (), PLAIN, Y)                         /* low 32 bits of a cycle counter */    \
  X(int32_t, gettimer, (), (), FRONT, Y)                            /* frame time in ms */                  \
  X(float, getftimer, (), (), FRONT, Y)                             /* frame time in ms, float */           \
  X(int32_t, settimer, (), (), FRONT, Y)                             /* starts the frame timer */            \
  X(int32_t, resettimer, (), (), FRONT, Y)                           /* stops the frame timer */             \
  X(int32_t, sleep, (int32_t ms), (ms), PLAIN, Y)                    /* suspends the calling thread */       \
  X(float, sqrt, (float x), (x), PLAIN, Y)                           /* 0 for x not above 0 */               \
  X(float, fastsqrt, (float x), (x), PLAIN, Y)                       /* bit-shift approximation */           \
  /* System memory */                                                                                      \
  X(void*, memalloc, (uint32_t size), (size), CUSTOM, Y)             /* hook, start hook, else arena */      \
  X(int32_t, memdealloc, (void* block), (block), CUSTOM, Y)          /* likewise */                          \
  X(void*, memrealloc, (void* block, uint32_t size), (block, size), CUSTOM, Y) /* likewise */                \
  /* Files, directories and volumes */                                                                     \
  X(int32_t, convertnametofilesystem, (char* name), (name), PLAIN, Y)   /* engine name to disk name */       \
  X(int32_t, convertnamefromfilesystem, (char* name), (name), PLAIN, Y) /* disk name to engine name */       \
  X(void*, fileopen, (const char* name, int32_t mode, int32_t* size), (name, mode, size), NAMEIN, Y)         \
  X(int32_t, fileread, (void* file, void* buffer, int32_t count), (file, buffer, count), PLAIN, Y)           \
  X(int32_t, filewrite, (void* file, const void* buffer, int32_t count), (file, buffer, count), PLAIN, Y)    \
  X(int32_t, fileseek, (void* file, int32_t offset, int32_t origin), (file, offset, origin), PLAIN, Y)       \
  X(int32_t, filetell, (void* file), (file), PLAIN, Y)               /* position */                          \
  X(int32_t, fileclose, (void* file), (file), PLAIN, Y)              /* closes */                            \
  X(int32_t, filekill, (const char* name), (name), NAMEIN, Y)        /* 1 deleted, 0 not */                  \
  X(int32_t, getfirstfile, (char* name), (name), NAMEOUT, Y)         /* first plain file, "" at the end */   \
  X(int32_t, getnextfile, (char* name), (name), NAMEOUT, Y)          /* next plain file */                   \
  X(int32_t, closegetfile, (), (), PLAIN, Y)                         /* ends the file listing */             \
  X(int32_t, getfirstdirectory, (char* name), (name), NAMEOUT, Y)    /* first sub-directory */               \
  X(int32_t, getnextdirectory, (char* name), (name), NAMEOUT, Y)     /* next sub-directory */                \
  X(int32_t, closegetdirectory, (), (), PLAIN, Y)                    /* ends the directory listing */        \
  X(int32_t, getfirstvolume, (char* name), (name), NAMEOUT, Y)       /* first volume */                      \
  X(int32_t, getnextvolume, (char* name), (name), NAMEOUT, Y)        /* next volume, "" at the end */        \
  X(int32_t, closegetvolume, (), (), PLAIN, Y)                       /* ends the volume listing */           \
  X(int32_t, getcurrentdirectory, (char* name), (name), NAMEOUT, Y)  /* ends in "/" */                       \
  X(int32_t, setcurrentdirectory, (const char* name), (name), NAMEIN, Y) /* 0 or -1 */                       \
  X(int32_t, setrootdirectory, (), (), PLAIN, Y)                     /* non-zero on success */               \
  X(int32_t, setparentdirectory, (), (), PLAIN, Y)                   /* non-zero on success */               \
  X(int32_t, createdirectory, (const char* name), (name), NAMEIN, Y) /* non-zero on success */               \
  X(int32_t, deletedirectory, (const char* name), (name), NAMEIN, Y) /* non-zero on success */               \
  X(int32_t, getcurrentvolume, (char* name), (name), NAMEOUT, Y)     /* volume of the current directory */   \
  X(int32_t, setcurrentvolume, (const char* name), (name), NAMEIN, Y) /* 0 or -1 */                          \
  /* Save records (the back end reads and writes whole record files) */                                    \
  X(int32_t, memorycardload, (const char* name, void** data, int32_t* size), (name, data, size), CUSTOM, Y)  \
  X(int32_t, memorycardsave, (const char* name, const void* data, int32_t size), (name, data, size), CUSTOM, Y) \
  /* Libraries, threads and processes */                                                                   \
  X(void*, openlibrary, (const char* name), (name), NAMEIN, Y)       /* library handle or null */            \
  X(void*, getlibrary, (void* library, const char* symbol), (library, symbol), PLAIN, Y) /* address */       \
  X(int32_t, closelibrary, (void* library), (library), PLAIN, Y)     /* non-zero when released */            \
  X(int32_t, threadgetnbhandle, (), (), PLAIN, Y)                    /* 32 */                                \
  X(qx_tdriverthread*, threadcreate, (qx_tdriverthreadfunction f, int32_t number), (f, number), PLAIN, Y)    \
  X(int32_t, threadclose, (qx_tdriverthread * t), (t), PLAIN, Y)     /* released; thread ends at a pause */  \
  X(int32_t, threadpause, (qx_tdriverthread * t), (t), PLAIN, Y)     /* by the thread: waits for resume */   \
  X(int32_t, threadresume, (qx_tdriverthread * t), (t), PLAIN, Y)    /* waits for the pause, wakes it */     \
  X(int32_t, threadgetstate, (qx_tdriverthread * t), (t), PLAIN, Y)  /* 1 running, 0 paused */               \
  X(int32_t, threadswitch, (), (), PLAIN, Y)                         /* yields the time slice */             \
  X(int32_t, threadlock, (), (), PLAIN, Y)                           /* enters the driver lock */            \
  X(int32_t, threadunlock, (), (), PLAIN, Y)                         /* leaves the driver lock */            \
  X(int32_t, execute, (const char* program, const char* arguments), (program, arguments), NAMEIN, Y)         \
  X(int32_t, run, (const char* program, const char* arguments), (program, arguments), NAMEIN, Y)             \
  X(int32_t, exit, (), (), PLAIN, Y)                                 /* ends the process, code 0 or 1 */     \
  /* Sound device */                                                                                       \
  X(int32_t, issoundenabled, (), (), PLAIN, Y)                       /* 1 when the device is open */         \
  X(int32_t, soundinit, (), (), PLAIN, Y)                            /* opens the device, 0 or -1 */         \
  X(int32_t, soundreset, (), (), PLAIN, Y)                           /* stops all, closes the device */      \
  X(int32_t, soundplay, (qx_tsound * s, int32_t volume, int32_t pitch, int32_t pan, int32_t flags),       \
    (s, volume, pitch, pan, flags), PLAIN, Y)                        /* channel or -1 */                     \
  X(int32_t, soundstop, (int32_t channel), (channel), PLAIN, Y)      /* stops and frees a channel */         \
  X(int32_t, soundupdate, (int32_t channel, int32_t volume, int32_t pitch, int32_t pan),                  \
    (channel, volume, pitch, pan), PLAIN, Y)                         /* changes a playing channel */         \
  X(int32_t, soundmixer, (), (), PLAIN, Y)                           /* frees finished channels */           \
  X(int32_t, soundgetstate, (int32_t channel), (channel), PLAIN, Y)  /* 0 playing, -1 otherwise */           \
  X(int32_t, soundgetpos, (int32_t channel), (channel), PLAIN, Y)    /* play position in bytes */            \
  X(int32_t, soundinitdoublebuffer,                                                                        \
    (const void* data, int32_t frequency, int32_t stereo, int32_t size, int32_t volume, int32_t pan),     \
    (data, frequency, stereo, size, volume, pan), PLAIN, Y)          /* starts the stream channel */         \
  X(int32_t, soundwritedoublebuffer, (const void* data, int32_t volume, int32_t pan), (data, volume, pan), \
    PLAIN, Y)                                                     /* refills the free half */             \
  X(int32_t, soundresetdoublebuffer, (), (), PLAIN, Y)               /* stops the stream channel */          \
  /* Sockets */                                                                                            \
  X(int32_t, networkinstall, (), (), PLAIN, Y)                       /* starts the socket layer */           \
  X(int32_t, networkuninstall, (), (), PLAIN, Y)                     /* stops it */                          \
  X(int32_t, networkisenabled, (), (), PLAIN, Y)                     /* 1 when started */                    \
  X(qx_tdriverconnection*, networkserverconnect, (const char* address), (address), PLAIN, Y)                 \
  X(qx_tdriverconnection*, networkclientconnect, (const char* address), (address), PLAIN, Y)                 \
  X(int32_t, networkdisconnect, (qx_tdriverconnection * c), (c), PLAIN, Y)                                   \
  X(int32_t, networkread, (qx_tdriverconnection * c, int32_t* size, void* buffer, int32_t* type),         \
    (c, size, buffer, type), PLAIN, Y)                               /* 1 done, 2 pending, 3 failed */       \
  X(int32_t, networkwrite, (qx_tdriverconnection * c, int32_t size, const void* buffer, int32_t type),    \
    (c, size, buffer, type), PLAIN, Y)                               /* 1 done, 2 pending, 3 failed */       \
  X(int32_t, networkrawread, (qx_tdriverconnection * c, int32_t* size, void* buffer, int32_t* flag),      \
    (c, size, buffer, flag), PLAIN, Y)                               /* 1 done, 3 failed */                  \
  X(int32_t, networkrawwrite, (qx_tdriverconnection * c, int32_t size, const void* buffer, int32_t flag), \
    (c, size, buffer, flag), PLAIN, Y)                               /* 1 done, 3 failed */                  \
  X(int32_t, networkgetstatus, (qx_tdriverconnection * c), (c), PLAIN, Y) /* 1 when usable */                \
  /* Memory and transform kernels */                                                                       \
  X(int32_t, dspfill, (void* destination, int32_t value, int32_t count), (destination, value, count),     \
    PLAIN, Y)                                                     /* non-zero: the fill was done */       \
  X(int32_t, dspmove, (const void* source, void* destination, int32_t count), (source, destination, count), \
    PLAIN, Y)                                                     /* non-zero: the copy was done */       \
  X(int32_t, rotatepts2d, (qx_tdrivertransform * t), (t), PLAIN, Y)          /* D := M.p + t, project */     \
  X(int32_t, rotateblendpts2d, (qx_tdrivertransform * t), (t), PLAIN, Y)     /* blend, project */            \
  X(int32_t, rotatepts2dfix, (qx_tdrivertransform * t), (t), PLAIN, Y)       /* D := p + t, project */       \
  X(int32_t, rotateblendpts2dfix, (qx_tdrivertransform * t), (t), PLAIN, Y)  /* blend, project */            \
  X(int32_t, rotatepts3d, (qx_tdrivertransform * t), (t), PLAIN, Y)          /* D := M.p + t */              \
  X(int32_t, rotatepts3dfix, (qx_tdrivertransform * t), (t), PLAIN, Y)       /* D := p + t */                \
  X(int32_t, rotateblendpts3d, (qx_tdrivertransform * t), (t), PLAIN, Y)     /* D += w (M.p + t - D) */      \
  X(int32_t, rotateblendpts3dfix, (qx_tdrivertransform * t), (t), PLAIN, Y)  /* D += w (p + t - D) */        \
  X(int32_t, rotatenorm3d, (qx_tdrivertransform * t), (t), PLAIN, Y)         /* D := M.n */                  \
  X(int32_t, rotateblendnorm3d, (qx_tdrivertransform * t), (t), PLAIN, Y)    /* D += w (M.n - D) */          \
  X(int32_t, morph3d, (qx_tdrivertransform * t), (t), PLAIN, Y)              /* D := A + w (B - A) */        \
  /* Hardware 3D renderer (a plug-in provides one; the built-in one does nothing) */                       \
  X(int32_t, render3dinstall, (), (), PLAIN, Y)                                                               \
  X(int32_t, render3duninstall, (), (), PLAIN, Y)                                                             \
  X(int32_t, render3dstart, (), (), PLAIN, Y)                                                                 \
  X(int32_t, render3ddraw, (void* geometry, int32_t value), (geometry, value), PLAIN, Y)                      \
  X(int32_t, render3dstop, (), (), PLAIN, Y)                                                                  \
  X(int32_t, render3dshader, (void* shader, int32_t a, int32_t b, int32_t c), (shader, a, b, c), PLAIN, Y)    \
  X(int32_t, render3dbegin, (int32_t kind), (kind), PLAIN, Y)                                                 \
  X(int32_t, render3dvertex, (float a, float b, float c, float d, float e, float f, float g, float h),     \
    (a, b, c, d, e, f, g, h), PLAIN, Y)                                                                       \
  X(int32_t, render3dend, (), (), PLAIN, Y)                                                                   \
  X(int32_t, render3dclearscreen, (), (), PLAIN, Y)                                                           \
  X(int32_t, render3dflush, (), (), PLAIN, Y)                        /* built-in: the 3D flip */             \
  X(int32_t, render3dsetstaticcamera, (float x, float y, float z, int32_t ax, int32_t ay, int32_t az),    \
    (x, y, z, ax, ay, az), PLAIN, Y)                                                                          \
  X(int32_t, render3daddstaticlight, (float a, float b, float c, float d, int32_t e, int32_t f, int32_t g), \
    (a, b, c, d, e, f, g), PLAIN, Y)                                                                          \
  X(void*, render3dloadstaticgeom, (void* geometry), (geometry), PLAIN, Y)                                    \
  X(int32_t, render3dunloadstaticgeom, (void* handle), (handle), PLAIN, Y)                                    \
  X(int32_t, render3dstaticgeombegin, (), (), PLAIN, Y)                                                       \
  X(int32_t, render3dstaticgeomend, (), (), PLAIN, Y)                                                         \
  X(int32_t, render3ddrawstaticgeom, (void* handle), (handle), PLAIN, Y)                                      \
  X(void*, render3dloaddynamicgeom, (void* geometry), (geometry), PLAIN, Y)                                   \
  X(int32_t, render3dunloaddynamicgeom, (void* handle), (handle), PLAIN, Y)                                   \
  X(int32_t, render3ddrawdynamicgeom, (void* handle, void* matrix), (handle, matrix), PLAIN, Y)               \
  X(int32_t, render3dteststaticcol3dcylinder,                                                              \
    (void* geometry, int32_t value, float a, float b, float c, float d, float* px, float* py, float* pz,  \
     float* oa, float* ob, float* oc),                                                                     \
    (geometry, value, a, b, c, d, px, py, pz, oa, ob, oc), PLAIN, Y)                                          \
  X(int32_t, render3dteststaticcol3dsphere,                                                                \
    (void* geometry, int32_t value, float a, float b, float c, float d, float* px, float* py, float* pz,  \
     float* oa, float* ob, float* oc),                                                                     \
    (geometry, value, a, b, c, d, px, py, pz, oa, ob, oc), PLAIN, Y)                                          \
  X(int32_t, render3dloadmaterial, (int32_t count, void* materials), (count, materials), PLAIN, Y)            \
  X(int32_t, render3dunloadmaterial, (int32_t count, void* materials), (count, materials), PLAIN, Y)          \
  X(int32_t, render3dscreencapture, (void* target, int32_t a, int32_t b), (target, a, b), PLAIN, Y)           \
  X(int32_t, render3dupdatematerial, (int32_t index, void* material, int32_t a, int32_t b),                \
    (index, material, a, b), PLAIN, Y)                                                                        \
  X(int32_t, render3dscreentomaterial, (int32_t index), (index), PLAIN, Y)

#define QX_DRIVER_OPS(X) QX_DRIVER_OPLIST(X, )
