// qx_stringarray: named lists of texts with lookup ignoring case, duplicate
// chains sharing one stored text, and a user value, id and pointer per entry.
#pragma once

#include <cstdint>

struct qx_tstringarray;

qx_tstringarray* qx_stringarray_new();
void qx_stringarray_free(qx_tstringarray* array);
int32_t qx_stringarray_insertstring(qx_tstringarray* array, const char* text);
void qx_stringarray_replacestring(qx_tstringarray* array, int32_t index, const char* text);
void qx_stringarray_deletestring(qx_tstringarray* array, int32_t index);
int32_t qx_stringarray_getnbstring(qx_tstringarray* array);
int32_t qx_stringarray_getstringindex(qx_tstringarray* array, const char* text);
int32_t qx_stringarray_getnextstringindex(qx_tstringarray* array, int32_t index);
char* qx_stringarray_getstring(qx_tstringarray* array, int32_t index);
int32_t qx_stringarray_getuservalue(qx_tstringarray* array, int32_t index);
int32_t qx_stringarray_setuservalue(qx_tstringarray* array, int32_t index, int32_t value);
int32_t qx_stringarray_getuserid(qx_tstringarray* array, int32_t index);
int32_t qx_stringarray_setuserid(qx_tstringarray* array, int32_t index, int32_t id);
qx_tstringarray* qx_stringarray_loadchunck(int32_t handle, int32_t limit, int32_t position);
void qx_stringarray_savechunck(qx_tstringarray* array, int32_t handle);
