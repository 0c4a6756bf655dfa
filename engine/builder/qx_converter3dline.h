// qx_converter3dline: what the readers and writers of qx_converter3d share:
// the lines of an exchange-text file, the conversion that ends every
// import, and the name a material slot is written under.
//
// The file is taken whole into a memory file of its own name and read line
// by line with the script compiler's raw line reader (at most 511 bytes,
// tabs as blanks, carriage returns dropped); the memory file goes when the
// reader does. A missing or empty file reads as no lines.
#pragma once

#include <cstdint>

#include "qx_bitmap.h"
#include "qx_file.h"
#include "qx_filememory.h"
#include "qx_importer3d.h"
#include "qx_kescompiler.h"
#include "qx_lowmem.h"
#include "qx_material3d.h"
#include "qx_scn3d.h"
#include "qx_str.h"
#include "qx_unwind.h"
#include "qx_winbox.h"

// The description read from file converted and freed; null for none, and
// the file named on the console when the conversion ran short of memory.
inline qx_tscn3d* qx_converter3d_convertfree(qx_timporter3d* d, const char* file) {
  const uint32_t shortages = qx_lowmem_getnbshortage();
  qx_tscn3d* scene = qx_importer3d_convert(d);
  qx_importer3d_free(d);
  if (!scene && qx_lowmem_getnbshortage() != shortages) {
    qx_winbox_printconsol("Not imported for lack of memory:");
    qx_winbox_printconsol(file ? file : "");
  }
  return scene;
}

// The name of the slot's bitmap; empty for none.
inline const char* qx_converter3d_slotname(qx_tscn3d* scene, int32_t slot) {
  qx_tbitmap* b = qx_material3d_getbitmap(qx_scn3d_getindexedmaterial3d(scene, slot));
  const char* n = b ? qx_bitmap_getname(b) : nullptr;
  return n ? n : "";
}

class qx_converter3dlines {
 public:
  explicit qx_converter3dlines(const char* file) {
    size_ = file ? qx_file_getsize(file) : 0;
    if (size_ <= 0) return;
    qx_str_copy(name_, file);
    installed_ = qx_filememory_install(name_) == 0;
    // A constructor left by a shortage runs no destructor.
    qx_tonunwind drop([&] {
      if (installed_) qx_filememory_uninstall(name_);
    });
    qx_file_open(name_, &handle_, QX_FILE_READ);
    if (handle_ < 0) size_ = 0;
  }
  ~qx_converter3dlines() {
    if (handle_ >= 0) qx_file_close(handle_);
    if (installed_) qx_filememory_uninstall(name_);
  }
  qx_converter3dlines(const qx_converter3dlines&) = delete;
  qx_converter3dlines& operator=(const qx_converter3dlines&) = delete;

  // Whether the file was there with something in it.
  bool found() const { return size_ > 0; }
  // The next line into out (512 bytes); false at the end.
  bool next(char* out) {
    out[0] = 0;
    if (size_ <= 0 || position_ >= size_) return false;
    const int32_t before = position_;
    if (qx_kes_readrawline(handle_, size_, out, &position_) < 0) return false;
    // A reader that consumed nothing would read the same line for ever.
    return position_ > before;
  }

 private:
  char name_[512] = {};
  int32_t size_ = 0;
  int32_t handle_ = -1;
  int32_t position_ = 0;
  bool installed_ = false;
};
