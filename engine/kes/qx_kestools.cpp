// qx_kestools: the error report of script bindings.
#include "qx_kestools.h"

#include "qx_kes.h"
#include "qx_str.h"
#include "qx_winbox.h"

void qx_kestools_reporterror(const char* file, int32_t line) {
  // With no script running the position query leaves these as they are:
  // an empty class name and line 0.
  char name[512] = {0};
  int32_t kesline = 0;
  qx_kes_getcurrentclass(name, nullptr, nullptr, &kesline);
  char text[512];
  qx_winbox_printconsol("Kes execution error detected:");
  qx_str_copy(text, "  Error KES namespace:\"");
  qx_str_append(text, name);
  qx_str_append(text, "\"");
  qx_winbox_printconsol(text);
  qx_str_copy(text, "  Error KES line:");
  qx_str_appenddec(text, kesline);
  qx_winbox_printconsol(text);
  qx_str_copy(text, "  Error C file:\"");
  qx_str_append(text, file ? file : "");
  qx_str_append(text, "\"");
  qx_winbox_printconsol(text);
  qx_str_copy(text, "  Error C line:");
  qx_str_appenddec(text, line);
  qx_winbox_printconsol(text);
  qx_kes_setbreakpoint();
}
