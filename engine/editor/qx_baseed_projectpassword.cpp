// qx_baseed_projectpassword: the script password and the encryption of the
// project's script sources. The password lives in the editor's memory only
// (never in a file, never printed) and is wiped when the project is freed.
// A source carries no mark of being encrypted: encrypting twice encrypts
// twice, as the user asked.
#include <cstring>

#include "qx_baseed.h"
#include "qx_winbox.h"
#include "qx_winboxgui.h"

namespace {

void transformall(const char* text, void (*transform)(qx_ttexteditor*, const char*)) {
  qx_tbaseedstate* s = qx_baseed_getstate();
  qx_twbwindow* progress = qx_winbox_installprogress(-1, -1);
  if (progress) qx_winbox_progress(progress, text, 0, 0);
  for (int32_t i = 0; s->basic && i < s->nbbasic; ++i) {
    if (progress) qx_winbox_progress(progress, text, 0, i * 256 / s->nbbasic);
    qx_ttexteditor* d = s->basic[i].source;
    if (!d) continue;
    transform(d, s->password);
    qx_winbox_texteditorcrunch(d, 2);
  }
  if (progress) {
    qx_winbox_progress(progress, text, 0, 256);
    qx_winbox_uninstallprogress(progress);
  }
}

}  // namespace

void qx_baseed_basicsetpassword(const char* text) {
  char* password = qx_baseed_getstate()->password;
  if (!text) {
    qx_winbox_passwordmodify("Set basic password", password, -1, -1);
    password[511] = 0;
    return;
  }
  explicit_bzero(password, 512);
  std::strncpy(password, text, 511);
}

void qx_baseed_basicencryptall() { transformall("Encrypting basic...", qx_winbox_texteditorencrypt); }
void qx_baseed_basicdecryptall() { transformall("Decrypting basic...", qx_winbox_texteditordecrypt); }
