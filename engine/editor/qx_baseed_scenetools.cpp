// qx_baseed_scenetools: the scene tools list and the commands that work on
// the edited scene as a whole: name, camera track (insert, delete, record
// by flying), frames, scale, mesh clean-up, octrees, baked light,
// lightmaps, the rendering of a flight into numbered images and the status.
//
// The value dialogs end their command on Cancel: most of these commands
// change the whole scene at once and cannot be undone, so a Cancel must
// not go on with the dialog's start value.
#include <cstdio>
#include <cstring>
#include <vector>

#include "qx_baseed.h"
#include "qx_baseedwork.h"
#include "qx_bitmap.h"
#include "qx_driver.h"
#include "qx_eng3d.h"
#include "qx_field.h"
#include "qx_kesread.h"
#include "qx_keyboard.h"
#include "qx_morvatinrender.h"
#include "qx_mouse.h"
#include "qx_scn3d.h"
#include "qx_screen.h"
#include "qx_str.h"
#include "qx_sys.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

enum { kEscape = 27 };

// A value dialog answered with Ok: true and the value; false on Cancel.
bool ask(const char* title, int32_t* value, int32_t minimum, int32_t maximum) {
  // Zero from the dialog counts as Ok. Commands with two questions chain the calls with ||, so a
  // Cancel on the first one ends the command before the second is shown.
  return qx_winbox_modifyclosed(title, value, minimum, maximum, -1, -1) == 0;
}

int32_t option(const char* name) { return qx_field_getnamedkeyint(qx_sys_getfield(), name, 0); }

// "Fps: " and the rate of a frame of t milliseconds (0 for a frame that
// took no time, which the forced timer can give).
void fpsline(char* line, int32_t t) {
  // The line needs room for the prefix and the number; 20 ms gives 50 frames per second. The
  // recording keeps the last line and prints it again on the console.
  qx_str_copy(line, "Fps: ");
  char number[64];
  qx_str_floattodec(number, t > 0 ? 1000.0f / static_cast<float>(t) : 0.0f);
  qx_str_append(line, number);
}

}  // namespace

// ---- The flight shared by the recording and the rendering ----

int32_t qx_baseed_scn3dsteer(qx_tscn3d* scene, int32_t* pitchvelocity, int32_t* yawvelocity, int32_t f) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  // The distance grows with the length f of the frame, so the flight covers the same ground at a
  // high or low frame rate.
  const float sp = static_cast<float>(f) * s->movespeed;
  int32_t key = qx_keyboard_inkey();
  *yawvelocity -= qx_mouse_getdeltax();
  *pitchvelocity -= qx_mouse_getdeltay();
  // The heading is read before this frame's turn is added: the move follows the old angles, and
  // the new ones count for the camera set below and for the next move.
  const int32_t pitch = s->cameraang[0], yaw = s->cameraang[1];
  // With pitch and yaw both 0 the whole step goes along z: f 16 and speed 4 give 64 / 16 = 4
  // units. The cosine of the pitch shortens the x and z parts as the view tilts.
  const float dx = qx_eng3d_getfcos(pitch) * qx_eng3d_getfsin(yaw) * sp / 16.0f;
  const float dy = qx_eng3d_getfsin(pitch) * sp / 16.0f;
  const float dz = qx_eng3d_getfcos(pitch) * qx_eng3d_getfcos(yaw) * sp / 16.0f;
  // Left flies forward and right flies backward by the same vector; with both held, left wins. The
  // y part has the opposite sign to x and z in both branches.
  if (qx_mouse_getleftbutton()) {
    s->camerapos[0] += dx;
    s->camerapos[1] -= dy;
    s->camerapos[2] += dz;
  } else if (qx_mouse_getrightbutton()) {
    s->camerapos[0] -= dx;
    s->camerapos[1] += dy;
    s->camerapos[2] -= dz;
  }
  // The step above was worked out with the old speed, so a speed key takes effect from the next
  // frame.
  qx_baseed_speedkey(key, &s->movespeed);
  *pitchvelocity = qx_baseed_damp(*pitchvelocity);
  *yawvelocity = qx_baseed_damp(*yawvelocity);
  // The damped velocity is scaled by the frame length: velocity 5 over 16 ms turns by 80 >> 4 = 5.
  // The third angle is never turned here, only passed on to the camera.
  s->cameraang[0] += (f * *pitchvelocity) >> 4;
  s->cameraang[1] += (f * *yawvelocity) >> 4;
  qx_scn3d_setcamera(scene, s->camerapos[0], s->camerapos[1], s->camerapos[2], s->cameraang[0], s->cameraang[1],
                     s->cameraang[2]);
  // The key has already been taken from the keyboard, so the calling loop must test this result
  // for Escape rather than read again.
  return key;
}

// Resamples n flight frames into one camera key per time slot, positions by spline and angles by
// linear mixing. Times must not decrease; pos and ang each hold three arrays of n entries, one per
// axis. The last time sets the number of keys: times 0, 3 and 8 give keys 0 to 7.
void qx_baseed_scn3dtrack(qx_tscn3d* scene, int32_t n, const int32_t* time, const float* const* pos,
                          int32_t* const* ang) {
  if (!scene || n < 1) return;
  const int32_t keys = time[n - 1];
  // A flight that ended within slot 0 has no key to write, and the spline arrays would be empty.
  if (keys < 1) return;
  std::vector<float> spline[3];
  for (int i = 0; i < 3; ++i) {
    spline[i].assign(static_cast<size_t>(keys), 0.0f);
    qx_eng3d_getspline(n, time, pos[i], keys, spline[i].data());
  }
  int32_t k = 0;
  for (int32_t j = 0; j < keys; ++j) {
    int32_t a[3];
    // Slots before the first frame's time hold its angles. The last frame holds its own too, which
    // also keeps the k + 1 reads below inside the arrays.
    if (time[k] > j || k == n - 1) {
      for (int i = 0; i < 3; ++i) a[i] = ang[i][k];
    } else {
      // This call gets pointers to the stored angles and may change them, which is why ang is not
      // const. It has to run before either angle is used in the mix.
      for (int i = 0; i < 3; ++i) qx_eng3d_prepinterpolang(&ang[i][k], &ang[i][k + 1]);
      const int32_t span = time[k + 1] - time[k];
      if (span == 0) {
        // Two frames in one 8 ms slot: the later one stands for the slot.
        for (int i = 0; i < 3; ++i) a[i] = ang[i][k + 1];
      } else {
        // Between frames at slots 4 and 8, slot 6 has weight 2 / 4 = 0.5, so angles 100 and 200
        // give 150.
        const float w = static_cast<float>(j - time[k]) / static_cast<float>(span);
        for (int i = 0; i < 3; ++i)
          a[i] = static_cast<int32_t>(static_cast<float>(ang[i][k + 1]) * w +
                                      static_cast<float>(ang[i][k]) * (1.0f - w));
      }
      // Stepping after the mix lets the slot at the next frame's time take that frame's angles
      // with weight 1. The following slot then starts from the new pair.
      if (time[k + 1] <= j) ++k;
    }
    qx_scn3d_insertcameraanimangle(scene, j, spline[0][static_cast<size_t>(j)], spline[1][static_cast<size_t>(j)],
                                   spline[2][static_cast<size_t>(j)], a[0], a[1], a[2]);
  }
}

// ---- Whole-scene commands ----

void qx_baseed_scn3dsetname(qx_tscn3d* scene) {
  if (!scene) return;
  char name[512];
  qx_str_copy(name, qx_scn3d_getname(scene));
  // The answer is not tested: the buffer starts as the present name, so leaving it untouched sets
  // the same name again.
  qx_winbox_stringmodify("Scn3d name", name, -1, -1);
  qx_scn3d_setname(scene, name);
}

void qx_baseed_scn3dinsertcamera(qx_tscn3d* scene) {
  if (!scene) return;
  char path[512] = "";
  qx_winbox_fileselect("Select scene", "scn", path, -1, -1);
  // The path starts empty and is still empty when no file was chosen.
  if (!path[0]) return;
  if (qx_tscn3d* loaded = QX_KES_READSAID(qx_scn3d_load, path)) {
    qx_scn3d_check(loaded);
    // The other scene's camera keys go in at the present end of the track, behind the existing
    // ones. The loaded scene exists only for this call and is freed right after.
    qx_scn3d_insertcameraanim(scene, qx_scn3d_getnbcameraanim(scene), loaded);
    qx_scn3d_free(loaded);
  }
  qx_scn3d_check(scene);
}

void qx_baseed_scn3ddeletecamera(qx_tscn3d* scene) {
  if (scene) qx_scn3d_freecameraanim(scene);
}

void qx_baseed_scn3drecordcamera(qx_tscn3d* scene) {
  if (!scene) return;
  // The old track is dropped before the flight, and there is no way back to it: even an immediate
  // Escape replaces it with what was flown.
  qx_scn3d_freecameraanim(scene);
  qx_morvatin_installeng3d(0x40);
  qx_scn3d_install(scene);
  qx_driver_settimer();
  // This points at the live state that the steering changes, so the position and angles stored
  // below are those the frame was drawn with.
  const qx_tbaseedstate* s = qx_baseed_getstate();
  // Per frame: the time in 8 ms units, the position and the angles.
  std::vector<int32_t> time, ang[3];
  std::vector<float> pos[3];
  int32_t t = 0, f = 0, pitch = 0, yaw = 0;
  char line[128];
  for (;;) {
    f = qx_driver_gettimer();
    t += f;
    int32_t key = qx_baseed_scn3dsteer(scene, &pitch, &yaw, f);
    qx_eng3d_begin3d();
    qx_scn3d_display(scene);
    qx_eng3d_end3d();
    // The total is kept in milliseconds and only the stored copy is shifted, so remainders are not
    // lost: four frames of 10 ms end in slot 40 >> 3 = 5, where shifting each frame would give 4.
    time.push_back(t >> 3);
    for (int i = 0; i < 3; ++i) {
      pos[i].push_back(s->camerapos[i]);
      ang[i].push_back(s->cameraang[i]);
    }
    fpsline(line, f);
    qx_winbox_printfont(line, 2, 2, 0, qx_winbox_getcolor4());
    qx_eng3d_flush();
    qx_eng3d_clearscreen();
    // Escape is tested after the frame is stored, so the arrays hold at least one frame when the
    // track is built.
    if (key == kEscape) break;
  }
  qx_driver_resettimer();
  qx_scn3d_uninstall(scene);
  qx_eng3d_uninstall();
  qx_winbox_printconsol(line);
  // The pointers are taken only after the loop, because each push_back may move an array's
  // storage.
  const float* p[3] = {pos[0].data(), pos[1].data(), pos[2].data()};
  int32_t* a[3] = {ang[0].data(), ang[1].data(), ang[2].data()};
  qx_baseed_scn3dtrack(scene, static_cast<int32_t>(time.size()), time.data(), p, a);
  qx_scn3d_check(scene);
}

void qx_baseed_scn3dkillframe(qx_tscn3d* scene) {
  if (!scene) return;
  const int32_t length = qx_scn3d_getnbmaxanim(scene);
  // Without frames, the range 0 to length - 1 offered by the dialogs would be empty.
  if (length < 1) return;
  int32_t first = 0, last = length - 1;
  if (!ask("First frame", &first, 0, length - 1) || !ask("Last frame", &last, 0, length - 1)) return;
  // Both ends are included: first 2 and last 5 delete 4 frames starting at 2. A last frame before
  // the first deletes nothing.
  if (last >= first) qx_scn3d_deleteanim(scene, first, last - first + 1);
}

void qx_baseed_scn3dscale(qx_tscn3d* scene) {
  if (!scene) return;
  int32_t factor = 100;
  // The factor is a percentage, 50 giving 0.5; 100 would change nothing and is skipped.
  if (!ask("Scale factor", &factor, 0, 400) || factor == 100) return;
  qx_scn3d_scale(scene, static_cast<float>(factor) / 100.0f);
}

void qx_baseed_scn3dweld(qx_tscn3d* scene) {
  if (!scene) return;
  qx_scn3d_weld(scene);
  // The normals are rebuilt from the mesh as the welding leaves it, so this has to come second.
  qx_scn3d_rebuildnormal(scene);
  qx_scn3d_check(scene);
}

void qx_baseed_scn3doptimizeface(qx_tscn3d* scene) {
  if (!scene) return;
  int32_t faces = 1000;
  // The lowest value accepted, 1, leaves the mesh alone just like Cancel.
  if (!ask("Number of faces", &faces, 1, 2147483647) || faces == 1) return;
  qx_scn3d_optimizeface(scene, faces);
}

void qx_baseed_scn3dinsertoctree(qx_tscn3d* scene) {
  if (scene) qx_scn3d_insertoctree(scene);
}
void qx_baseed_scn3ddeleteoctree(qx_tscn3d* scene) {
  if (scene) qx_scn3d_deleteoctree(scene);
}

void qx_baseed_scn3daddambient(qx_tscn3d* scene) {
  if (!scene) return;
  int32_t a = 256, r = 256, g = 256, b = 256;
  qx_winbox_selectcolor(&a, &r, &g, &b);
  qx_scn3d_addambient(scene, r, g, b);
  qx_scn3d_check(scene);
}

void qx_baseed_scn3dmulambient(qx_tscn3d* scene) {
  if (!scene) return;
  int32_t a = 256, r = 256, g = 256, b = 256;
  qx_winbox_selectcolor(&a, &r, &g, &b);
  // A channel of 255 becomes the factor 1.0 and 51 becomes 0.2. The alpha chosen in the dialog is
  // not used.
  qx_scn3d_mulambient(scene, static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                      static_cast<float>(b) / 255.0f);
  qx_scn3d_check(scene);
}

void qx_baseed_scn3daddomni(qx_tscn3d* scene) {
  if (!scene) return;
  int32_t range = 4096;
  // The range is asked before the scene is touched, so a Cancel leaves its counts and camera as
  // they were.
  if (!ask("Light range", &range, 1, 655350)) return;
  int32_t a = 255, r = 255, g = 255, b = 255;
  qx_winbox_selectcolor(&a, &r, &g, &b);
  // Every object at its first frame, and the transformed points equal to
  // the world points, so that the light lands where the scene's camera is.
  qx_scn3d_setcameracount(scene, 0);
  qx_scn3d_setquaterncount(scene, 0);
  qx_scn3d_setmorphcount(scene, 0);
  float x = 0, y = 0, z = 0;
  // The camera is read after the counts are reset and before it is moved to the origin: earlier it
  // could belong to another frame, later it would read as zero.
  qx_scn3d_getcamera(scene, &x, &y, &z);
  qx_scn3d_setcamera(scene, 0, 0, 0, 0, 0, 0);
  qx_scn3d_transform3d(scene);
  // The setting chooses between the plain light and the ray traced one; only the ray traced light
  // is smoothed afterwards.
  if (option("importer_lightraytracing") == 0) {
    qx_scn3d_addomni(scene, r, g, b, x, y, z, static_cast<float>(range));
  } else {
    qx_scn3d_addomniraytrace(scene, r, g, b, x, y, z, static_cast<float>(range));
    qx_scn3d_smoothlight(scene);
  }
  qx_scn3d_check(scene);
}

void qx_baseed_scn3dsmoothlight(qx_tscn3d* scene) {
  if (!scene) return;
  qx_scn3d_smoothlight(scene);
  qx_scn3d_check(scene);
}
void qx_baseed_scn3dclearlight(qx_tscn3d* scene) {
  if (scene) qx_scn3d_clearlight(scene);
}

void qx_baseed_scn3dtrianglify(qx_tscn3d* scene) {
  if (!scene) return;
  qx_scn3d_trianglify(scene);
  qx_scn3d_rebuildnormal(scene);
  qx_scn3d_check(scene);
}

void qx_baseed_scn3dngonify(qx_tscn3d* scene) {
  if (!scene) return;
  qx_scn3d_ngonify(scene, 2);
  qx_scn3d_rebuildnormal(scene);
  qx_scn3d_check(scene);
}

void qx_baseed_scn3dcalculatelightmap(qx_tscn3d* scene) {
  if (!scene) return;
  qx_scn3d_addlightmap(scene, static_cast<float>(option("importer_lightmapsize")),
                       option("importer_lightmapintensity"));
}
void qx_baseed_scn3dconvertaddlightmap(qx_tscn3d* scene) {
  if (scene) qx_scn3d_convertaddlightmap(scene);
}
void qx_baseed_scn3dconvertmullightmap(qx_tscn3d* scene) {
  if (scene) qx_scn3d_convertmullightmap(scene);
}

void qx_baseed_scn3drendername(char* out, const char* path, int32_t number) {
  // The chosen name ends in four digits and ".lmd": those eight characters
  // give way to each image's number (a shorter name gives way whole).
  char base[512];
  qx_str_copy(base, path);
  const int32_t length = qx_str_getsize(base);
  // "shot0000.lmd" keeps "shot", so number 7 gives "shot0007.lmd"; "a.lmd" has only five
  // characters, keeps nothing and gives "0007.lmd".
  base[length - (length < 8 ? length : 8)] = 0;
  // The caller's buffer must hold 600 bytes. The number is padded to four digits but not cut to
  // them, so the render loop stops at 9999.
  std::snprintf(out, 600, "%s%04d.lmd", base, number);
}

void qx_baseed_scn3drender(qx_tscn3d* scene) {
  if (!scene) return;
  char path[512] = "";
  qx_winbox_fileselect("Select target render", "lmd", path, -1, -1);
  if (!path[0]) return;
  int32_t start = 0, fps = 10;
  if (!ask("Start frame", &start, 1, 9999) || !ask("Frames per second", &fps, 1, 100)) return;
  char name[600];
  qx_baseed_scn3drendername(name, path, 0);
  // The name just built always ends in the eight characters of number and extension; cutting them
  // leaves the bare base as the bitmap's name.
  name[qx_str_getsize(name) - 8] = 0;
  qx_tbitmap* image = qx_bitmap_create(name, qx_screen_getsizex(), qx_screen_getsizey(), 16);
  // The image is created before the engine and timer are set up, so a failure here has nothing to
  // undo.
  if (!image) return;
  qx_morvatin_installeng3d(0);
  qx_scn3d_install(scene);
  qx_driver_settimer();
  qx_eng3d_clearscreen();
  int32_t pitch = 0, yaw = 0;
  for (int32_t c = 0, number = start;; ++c, ++number) {
    int32_t key = qx_baseed_scn3dsteer(scene, &pitch, &yaw, fps);
    // The flight and the animation advance by the same fixed step per image, however long drawing
    // and saving take: with a step of 10 the third image is drawn at count 20.
    qx_scn3d_setcount(scene, c * fps);
    qx_eng3d_begin3d();
    qx_scn3d_display(scene);
    qx_eng3d_end3d();
    qx_bitmap_crunch(image, 0);
    const void* screen = qx_screen_getbuffer();
    const int32_t bytes = qx_bitmap_getsize(image), have = qx_screen_getsize();
    // Only the smaller of the two sizes is copied, so neither the screen buffer nor the picture is
    // overrun.
    if (screen && bytes > 0)
      std::memcpy(qx_bitmap_getpicture(image), screen, static_cast<size_t>(bytes < have ? bytes : have));
    qx_bitmap_crunch(image, 1);
    qx_baseed_scn3drendername(name, path, number);
    qx_bitmap_save(image, name);
    qx_eng3d_flush();
    qx_eng3d_clearscreen();
    // The test follows the save, so at least one image is written and the frame on which Escape
    // was pressed is kept.
    if (number >= 9999 || key == kEscape) break;
  }
  qx_driver_resettimer();
  qx_scn3d_uninstall(scene);
  qx_eng3d_uninstall();
  qx_bitmap_free(image);
}

void qx_baseed_scn3dprintstatus(qx_tscn3d* scene) {
  if (!scene) return;
  qx_scn3d_printstatus(scene);
  qx_winbox_consol(-1, -1);
}

// ---- The tools list ----

namespace {

// The entry is both the text shown and the key by which the chosen command is found again.
struct tool {
  const char* entry;
  void (*command)(qx_tscn3d*);
};

// The list in the order it is shown.
#define QX_BASEED_SCN3DTOOL(entry, name) {entry, qx_baseed_##name},
// The list macro expands each pair into a row, so every name in it needs a function
// qx_baseed_<name> that takes just the scene.
const tool ktools[] = {QX_BASEED_SCN3DTOOLS(QX_BASEED_SCN3DTOOL)};
#undef QX_BASEED_SCN3DTOOL

}  // namespace

void qx_baseed_launchscn3dtools(qx_tscn3d* scene) {
  for (const tool& t : ktools) qx_winbox_addselect(0, t.entry, -1);
  int32_t value = 0;
  char chosen[512] = "";
  int32_t row = qx_winbox_listselect(&value, chosen, -1, -1, 0);
  qx_winbox_freeselect();
  if (row < 0) return;
  // All entries were added with the value 0, so the choice is recognised by its text; of two
  // entries with equal text the first would run. The commands above do nothing on a null scene, so
  // it is passed on unchecked.
  for (const tool& t : ktools)
    if (qx_str_cmpcase(chosen, t.entry) == 0) {
      t.command(scene);
      return;
    }
}
